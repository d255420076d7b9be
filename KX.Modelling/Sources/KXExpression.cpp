#include "KXExpression.h"

#include <cmath>
#include <cstdint>

#include "KXCatalogSeam.h"
#include "KXChangeLog.h"
#include "KXComponentSeam.h"
#include "KXDocumentSeam.h"
#include "KXError.h"
#include "KXEvaluator.h"
#include "KXLinkBase.h"
#include "KXMathFactory.h"
#include "KXTruncToInt32.h"
#include "KXValuePath.h"
#include "KXValue_CL.h"
#include "KXVocabulary.h"
#include "KXXmlDom.h"

namespace {

char const kSource[] = "KX.Modelling/Sources/KXExpression";

// ---------------------------------------------------------------- tables

typedef int (*Handler)(double* arguments, double& result);

struct Function {
  char16_t const* name;  // with its "("
  int length;
  Handler handler;
};

Function const kFunctions[] = {{u"abs(", 4, &KXabs}, {u"sin(", 4, &KXsin},   {u"cos(", 4, &KXcos}, {u"tan(", 4, &KXtan},
                               {u"pow(", 4, &KXpow}, {u"sqrt(", 5, &KXsqrt}, {u"-(", 2, &KXMinus}};
constexpr int kFunctionCount = sizeof kFunctions / sizeof kFunctions[0];

// Level 2, in the order tried at one position, with the code of each.
char16_t const kLevel2[] = u"<=@>=@==@!=@||@&&@<@>@=@&@|";
int const kLevel2Codes[] = {EvOp::LessEqual, EvOp::GreaterEqual, EvOp::Equal, EvOp::NotEqual, EvOp::Or, EvOp::And,
                            EvOp::Less,      EvOp::Greater,      EvOp::Equal, EvOp::And,      EvOp::Or};
constexpr int kGreaterIndex = 7;

char16_t const kCatalogPrefix[] = u"(spec:ce)->";
char16_t const kOptionPrefix[] = u"(objectOptions)->";
char16_t const kMissingElse[] = u"Args!";

int Length(char16_t const* text) {
  int n = 0;
  while (text[n]) ++n;
  return n;
}

bool IsNumberKind(int kind) { return kind == KXAttribute::Double || kind == KXAttribute::Integer; }

/// The units of the range as a string.
KXString Range(KXString const& text, int start, int end) {
  if (end < start) return KXString(u"");
  return KXString(text.Get() + start, end - start + 1);
}

/// A formula that was not parsed: every evaluation fails with the reason.
class EvRefused : public KXEvaluator {
 public:
  int Eval(double* number, KXString& text) override {
    *number = 0;
    text = KXString();
    KXError::SetNonSystemError(kSource, __LINE__, "Parse.TooComplex");
    return 1;
  }
};

/// The model object itself, or the target when it is a link.
R<KXSpecification> Through(R<KXSpecification> const& spec) {
  if (!spec || !spec->GetType().Is(KXLinkBase::GetClassType())) return spec;
  return static_cast<KXLinkBase*>(spec.Get())->GetTarget();
}

}  // namespace

// ---------------------------------------------------------------- scanning

KXStringExpression::~KXStringExpression() = default;

namespace {

/// Scans down from end - 1 to start + 1 for the opener of the closer at
/// end; quoted sections are skipped. 1 when the opener at start closes it.
int Closes(char16_t const* s, int start, int end, char16_t open, char16_t close) {
  int depth = 1;
  for (int p = end - 1; p > start; --p) {
    char16_t c = s[p];
    if (c == close) {
      ++depth;
    } else if (c == open) {
      if (--depth == 0) return 0;
    } else if (c == u'"') {
      int q = p - 1;
      while (q > start && s[q] != u'"') --q;
      if (q <= start) return 0;  // an unclosed quote: the group is not whole
      p = q;
    }
  }
  return depth == 1;
}

/// The position of the opener matching the closer at p, or -1.
int Opener(char16_t const* s, int start, int p, char16_t open, char16_t close) {
  int depth = 1;
  for (int q = p - 1; q >= start; --q) {
    char16_t c = s[q];
    if (c == close) {
      ++depth;
    } else if (c == open) {
      if (--depth == 0) return q;
    } else if (c == u'"') {
      int r = q - 1;
      while (r >= start && s[r] != u'"') --r;
      if (r < start) return -1;
      q = r;
    }
  }
  return -1;
}

}  // namespace

int KXStringExpression::isBraced(int start, int end) const {
  int const n = _length;
  if (start < 0 || start >= end || end >= n) return 0;
  char16_t const* s = Get();
  return s[start] == u'(' && s[end] == u')' && Closes(s, start, end, u'(', u')');
}

int KXStringExpression::isHooked(int start, int end) const {
  int const n = _length;
  if (start < 0 || start >= end || end >= n) return 0;
  char16_t const* s = Get();
  return s[start] == u'[' && s[end] == u']' && Closes(s, start, end, u'[', u']');
}

int KXStringExpression::isQuoted(int start, int end) const {
  int const n = _length;
  if (start < 0 || start >= end || end >= n) return 0;
  char16_t const* s = Get();
  if (s[start] != u'"' || s[end] != u'"') return 0;
  for (int p = start + 1; p < end; ++p)
    if (s[p] == u'"') return 0;
  return 1;
}

int KXStringExpression::isNumber(int start, int end) const {
  int const n = _length;
  if (start < 0 || start > end || end >= n) return 0;
  char16_t const* s = Get();
  bool point = false;
  for (int p = start; p <= end; ++p) {
    char16_t c = s[p];
    if (c >= u'0' && c <= u'9') continue;
    if (c == u'.') {
      if (point || start == end) return 0;
      point = true;
      continue;
    }
    if ((c == u'+' || c == u'-') && p == 0) continue;
    return 0;
  }
  return 1;
}

int KXStringExpression::findSymbol(int start, int end, char16_t const* symbols, int* which, int* length) const {
  int const n = _length;
  if (start < 0 || end >= n || start > end) return -1;
  // The list, split at "@".
  char16_t const* list[16];
  int sizes[16];
  int count = 0;
  for (char16_t const* p = symbols; *p && count < 16;) {
    char16_t const* q = p;
    while (*q && *q != u'@') ++q;
    list[count] = p;
    sizes[count++] = static_cast<int>(q - p);
    p = *q ? q + 1 : q;
  }
  // The last units of the symbols (all below 128), for a quick test of each
  // position; the grouping units are marked too.
  uint64_t marks[2] = {0, 0};
  auto mark = [&](char16_t c) {
    if (c < 128) marks[c >> 6] |= uint64_t(1) << (c & 63);
  };
  for (int i = 0; i < count; ++i)
    if (sizes[i]) mark(list[i][sizes[i] - 1]);
  uint64_t const symbolMarks[2] = {marks[0], marks[1]};
  mark(u')');
  mark(u']');
  mark(u'"');
  char16_t const* s = Get();
  for (int p = end; p >= start; --p) {
    char16_t c = s[p];
    if (c >= 128 || !(marks[c >> 6] & (uint64_t(1) << (c & 63)))) continue;
    bool const candidate = (symbolMarks[c >> 6] >> (c & 63)) & 1;
    for (int i = 0; candidate && i < count; ++i) {
      int size = sizes[i];
      if (size == 0 || list[i][size - 1] != c || p - size + 1 < start) continue;
      bool match = true;
      for (int k = 0; k < size - 1 && match; ++k) match = s[p - size + 1 + k] == list[i][k];
      if (!match) continue;
      if (which) *which = i;
      if (length) *length = size;
      return p - size + 1;
    }
    // Groups and quoted sections are stepped over whole; an unmatched one
    // hides everything left of it.
    if (c == u')' || c == u']') {
      int q = Opener(s, start, p, c == u')' ? u'(' : u'[', c);
      if (q < 0) return -1;
      p = q;
    } else if (c == u'"') {
      int q = p - 1;
      while (q >= start && s[q] != u'"') --q;
      if (q < start) return -1;
      p = q;
    }
  }
  return -1;
}

// ---------------------------------------------------------------- functions

namespace {

int DoubleResult(double value, double& r) {
  r = value;
  return KXAttribute::Double;
}

}  // namespace

int KXabs(double* a, double& r) { return DoubleResult(std::fabs(a[0]), r); }
int KXsin(double* a, double& r) { return DoubleResult(std::sin(a[0]), r); }
int KXcos(double* a, double& r) { return DoubleResult(std::cos(a[0]), r); }
int KXtan(double* a, double& r) { return DoubleResult(std::tan(a[0]), r); }
int KXpow(double* a, double& r) { return DoubleResult(std::pow(a[0], a[1]), r); }
int KXsqrt(double* a, double& r) { return DoubleResult(std::sqrt(a[0]), r); }
int KXMinus(double* a, double& r) { return DoubleResult(-a[0], r); }

// ---------------------------------------------------------------- nodes

KXEvaluator::~KXEvaluator() = default;

int EvCs::Eval(double* number, KXString& text) {
  if (_kind == KXAttribute::String) {
    *number = 0;
    text = _text;
  } else {
    *number = _number;
    text = KXString();
  }
  return _kind;
}

KXEvaluator* EvCs::Fold(KXEvaluator* node) {
  if (!node || !node->HasOnlyConstants()) return node;
  double number = 0;
  KXString text;
  int const kind = node->Eval(&number, text);
  if (kind == KXAttribute::Double) {
    delete node;
    return new EvCs(number);
  }
  if (kind == KXAttribute::String) {
    delete node;
    return new EvCs(text);
  }
  return node;
}

bool EvOp::HasOnlyConstants() const {
  for (KXEvaluator* child : {_left, _right})
    if (!child || !child->IsConstant()) return false;
  return _code != Conditional || (_third && _third->IsConstant());
}

bool EvFn::HasOnlyConstants() const {
  if (_count < 1 || _count > kSlots) return false;
  for (int i = 0; i < _count; ++i)
    if (!_arguments[i] || !_arguments[i]->IsConstant()) return false;
  return true;
}

EvOp::~EvOp() {
  delete _left;
  delete _right;
  delete _third;
}

void EvOp::SetSpecification(R<KXSpecification> const& spec) {
  for (KXEvaluator* child : {_left, _right, _third})
    if (child) child->SetSpecification(spec);
}

void EvOp::SetOption(R<KXSpecification> const& variationType, R<KXIOptions> const& options) {
  for (KXEvaluator* child : {_left, _right, _third})
    if (child) child->SetOption(variationType, options);
}

int EvOp::Eval(double* number, KXString& text) {
  *number = 0;
  text = KXString();
  double ln = 0, rn = 0;
  KXString ls, rs;
  int const kl = _left ? _left->Eval(&ln, ls) : 0;
  int const kr = _right ? _right->Eval(&rn, rs) : 0;
  bool const lNumber = IsNumberKind(kl), rNumber = IsNumberKind(kr);
  bool const lString = kl == KXAttribute::String, rString = kr == KXAttribute::String;
  switch (_code) {
    case Plus:
      if (lNumber && rNumber) {
        *number = ln + rn;
        return KXAttribute::Double;
      }
      if (lNumber && rString) {
        *number = ln + rs.ToFloat();
        return KXAttribute::Double;
      }
      if (lString && rString) {
        text = ls + rs;
        return KXAttribute::String;
      }
      if (lString && rNumber) {
        text = ls + KXString::Format(rn);
        return KXAttribute::String;
      }
      if (lString) return KXAttribute::String;  // with an empty text
      return KXAttribute::None;
    case Equal:
    case NotEqual: {
      bool equal;
      if (lNumber && rNumber)
        equal = ln == rn;
      else if (lNumber && rString)
        equal = ln == static_cast<double>(rs.ToFloat());
      else if (lString && rString)
        equal = ls == rs;
      else if (lString && rNumber)
        equal = ls == KXString::Format(rn);
      else if (lString)
        return KXAttribute::Double;  // 0
      else
        return KXAttribute::None;
      *number = (_code == Equal) == equal ? 1 : 0;
      return KXAttribute::Double;
    }
    case Conditional: {
      if (ln == 0) {
        if (!_third) return KXAttribute::None;
        return _third->Eval(number, text);
      }
      *number = rn;
      text = rs;
      return kr;
    }
    case Minus:
      *number = ln - rn;
      break;
    case Times:
      *number = ln * rn;
      break;
    case Divide:
      *number = rn == 0 ? 0 : ln / rn;
      break;
    case Modulo: {
      // INT_MIN % -1 traps on x86-64: a divisor of -1 answers 0 as 0 does.
      KXInteger a = KXTruncToInt32(ln), b = KXTruncToInt32(rn);
      *number = b == 0 || b == -1 ? 0 : static_cast<double>(a % b);
      break;
    }
    case Greater:
      *number = ln > rn;
      break;
    case GreaterEqual:
      *number = ln >= rn;
      break;
    case Less:
      *number = ln < rn;
      break;
    case LessEqual:
      *number = ln <= rn;
      break;
    case And:
      *number = ln != 0 && rn != 0;
      break;
    case Or:
      *number = ln != 0 || rn != 0;
      break;
    default:
      return KXAttribute::None;
  }
  return KXAttribute::Double;
}

EvFn::EvFn(int function, int count, KXEvaluator* const (&arguments)[kSlots]) : _function(function), _count(count) {
  for (int i = 0; i < kSlots; ++i) _arguments[i] = arguments[i];
}

EvFn::~EvFn() {
  for (KXEvaluator* argument : _arguments) delete argument;
}

void EvFn::SetSpecification(R<KXSpecification> const& spec) {
  for (KXEvaluator* argument : _arguments)
    if (argument) argument->SetSpecification(spec);
}

void EvFn::SetOption(R<KXSpecification> const& variationType, R<KXIOptions> const& options) {
  for (KXEvaluator* argument : _arguments)
    if (argument) argument->SetOption(variationType, options);
}

int EvFn::Eval(double* number, KXString& text) {
  *number = 0;
  text = KXString();
  if (_count < 1 || _count > kSlots || _function < 0 || _function >= kFunctionCount) return KXAttribute::None;
  double values[kSlots] = {0, 0, 0, 0};
  for (int i = 0; i < kSlots; ++i) {
    if (!_arguments[i]) continue;
    KXString ignored;
    (void)_arguments[i]->Eval(&values[i], ignored);
  }
  return kFunctions[_function].handler(values, *number);
}

int KXEvVa::Eval(double* number, KXString& text) {
  KXSpecification* object = _value.Get();
  if (!object || !object->GetType().Is(KXValue::GetClassType())) return KXAttribute::None;
  if (object->GetType().Is(KXExpression::GetClassType()) && static_cast<KXExpression*>(object)->IsEvaluating()) {
    KXError::SetNonSystemError(kSource, __LINE__, "Eval.Cycle") << object->_id;
    return 1;
  }
  KXValue* value = static_cast<KXValue*>(object);
  int const kind = value->GetAttributeType();
  if (IsNumberKind(kind))
    *number = value->EvalDouble();
  else if (kind == KXAttribute::String)
    text = value->EvalString();
  return kind;
}

int KXEvCEAtt::Eval(double* number, KXString& text) {
  R<KXSpecification> reached = _spec;
  if (!reached) return KXAttribute::None;
  KXTList<KXString> parts;
  _path.Split(parts, KX_arrow);
  if (parts.GetCount() == 0) parts.Add(_path);
  if (parts.GetCount() > 1) {
    if (reached->Update()) return 1;
    reached = Through(reached);
    for (KXInteger i = 0; reached && i + 1 < parts.GetCount(); ++i) {
      R<KXSpecification> child;
      if (reached->_GetSpec(parts[i], child) || !child) {
        reached = R<KXSpecification>();
        break;
      }
      if (child->Update()) return 1;
      reached = Through(child);
    }
    if (!reached) {
      KXError::SetNonSystemError(kSource, __LINE__, "Build.specNULL") << _path;
      return 1;
    }
  }
  KXString const& name = parts[parts.GetCount() - 1];
  if (name == u"ID") {
    text = reached->_id;
    return KXAttribute::String;
  }
  KXTDictionary<KXString, KXAttribute> const* dictionary = nullptr;
  if (KXCatalogSeam* catalog = KXCatalogSeam::Get()) dictionary = catalog->GetElementAttributes(reached);
  if (!dictionary) {
    int found;
    dictionary = KXSpecification::_dataModel.Get(reached->GetType().GetName(), found);
    if (!found || dictionary->GetCount() == 0) {
      KXError::SetNonSystemError(kSource, __LINE__, "Unstream.dicoEmpty") << reached->GetType().GetName();
      return 1;
    }
  }
  int found;
  KXAttribute const* attribute = dictionary->Get(name, found);
  if (!found) return KXAttribute::None;
  switch (attribute->type) {
    case KXAttribute::Integer: {
      int value = 0;
      (void)reached->_GetInteger(name, value);
      *number = value;
      break;
    }
    case KXAttribute::String:
      (void)reached->_GetString(name, text);
      break;
    case KXAttribute::Double:
      (void)reached->_GetDouble(name, *number);
      break;
    default:
      KXError::SetNonSystemError(kSource, __LINE__, "Eval.Unsupported") << name;
      break;
  }
  return attribute->type;
}

void KXEvOption::SetOption(R<KXSpecification> const& variationType, R<KXIOptions> const& options) {
  if (variationType && variationType->_id == _name) {
    _variationType = variationType;
    _options = options;
  }
}

int KXEvOption::Eval(double* number, KXString& text) {
  KXComponentSeam* component = KXComponentSeam::Get();
  if (!_options || !_variationType || !component) return KXAttribute::None;
  KXAttribute const* definition = nullptr;
  if (component->GetAttributeDefinition(_variationType, definition) || !definition) return KXAttribute::None;
  KXString const attribute = component->GetAttribute(_variationType);
  switch (definition->type) {
    case KXAttribute::Specification: {
      R<KXSpecification> spec;
      if (_options->GetOptionSpecification(attribute, spec) == 0 && spec) text = spec->_id;
      return KXAttribute::String;
    }
    case KXAttribute::Double:
    case KXAttribute::Integer:
      (void)_options->GetOptionDouble(attribute, *number);
      return definition->type;
    case KXAttribute::String:
      KXError::SetNonSystemError(kSource, __LINE__, "Eval.NotImplemented") << attribute;
      return KXAttribute::String;
    default:
      KXError::SetNonSystemError(kSource, __LINE__, "Eval.Unsupported") << attribute;
      return definition->type;
  }
}

// ---------------------------------------------------------------- expression

KX_DEFINE_TYPE(KXExpression, KXValue)

int KXExpression::_KXExpressionCounter_ = 0;

KXExpression::KXExpression(KXAttribute::Type type, KXString const& text) : KXValue(type), _text(text) {}

KXExpression::~KXExpression() { Clean(); }

void KXExpression::Clean() {
  delete _root;
  _root = nullptr;
  for (R<KXSpecification> const& child : _children)
    if (child) RemoveFather(R<KXSpecificationBase>(child.Get()));
  _children.RemoveAll();
  _values = KXTHashtable<R<KXValue>>();
}

void KXExpression::_RestoreExpression(KXString const& text) {
  delete _root;
  _root = nullptr;
  _children.RemoveAll();
  _values = KXTHashtable<R<KXValue>>();
  _text = KXStringExpression(text);
  _invalid = 1;
}

void KXExpression::SetExpression(KXString const& text) {
  SaveToChangeLog();  // the text is not a property: the record keeps it
  Clean();
  _text = KXStringExpression(text);
  Invalidate(0);
}

void KXExpression::_Reference(R<KXSpecification> const& named, R<KXValue> const& value) {
  if (_values.Contains(value)) return;
  // An expression that names itself is no father of itself: the cycle is
  // caught when it evaluates.
  // One declaration per named object: after an undo the values' records
  // have brought the relations back already.
  auto father = [&](KXSpecification* child) {
    if (!child || child == this) return;
    int found;
    (void)child->GetFatherTable().Get(R<KXSpecificationBase>(this), found);
    if (!found) SetFather(R<KXSpecificationBase>(child), 1);
    _children.Add(R<KXSpecification>(child));
  };
  father(named.Get());
  if (value.Get() != named.Get()) father(value.Get());
  _values.Insert(value);
}

void KXExpression::_Parse() {
  Clean();
  int const n = _text.Size();
  _tooComplex = n > kMaxLength;
  _depth = 0;
  KXEvaluator* root = _tooComplex ? nullptr : rEval(0, n - 1);
  if (_tooComplex) {
    delete root;
    Clean();
    root = new EvRefused;
  }
  _root = root;
}

KXEvaluator* KXExpression::rEval(int start, int end) {
  if (_tooComplex) return nullptr;
  if (++_depth > kMaxDepth) {
    _tooComplex = true;
    --_depth;
    return nullptr;
  }
  KXEvaluator* node = _Parse(start, end);
  --_depth;
  return node;
}

int KXExpression::isFunction(int start, int end) const {
  char16_t const* s = _text.Get();
  for (int f = 0; f < kFunctionCount; ++f) {
    int const length = kFunctions[f].length;
    if (end - start + 1 < length + 1) continue;
    bool match = true;
    for (int k = 0; k < length && match; ++k) match = s[start + k] == kFunctions[f].name[k];
    if (match && _text.isBraced(start + length - 1, end)) return f;
  }
  return -1;
}

R<KXValue> KXExpression::isVariable(int start, int end, R<KXSpecification>& found) const {
  found = R<KXSpecification>();
  KXDocumentSeam* seam = KXDocumentSeam::Get();
  R<KXDocument> document = KXDocumentSeam::DocumentOf(this);
  if (!seam || !document.GetObject() || end < start) return R<KXValue>();
  KXString const name = Range(_text, start, end);
  if (R<KXValue> constant = KXMathFactory::GetConstant(name)) {
    found = R<KXSpecification>(constant.Get());
    return constant;
  }
  R<KXSpecification> object = seam->GetObject(document, name);
  if (!object) return R<KXValue>();
  found = object;
  R<KXSpecification> value = Through(object);
  if (!value || !value->GetType().Is(KXValue::GetClassType())) return R<KXValue>();
  return R<KXValue>(static_cast<KXValue*>(value.Get()));
}

KXEvaluator* KXExpression::_Parse(int start, int end) {
  // 1. A group.
  if (_text.isBraced(start, end)) return rEval(start + 1, end - 1);
  // 2. A reference.
  if (_text.isHooked(start, end))
    if (KXEvaluator* reference = _ParseReference(start, end)) return reference;
  // 3. and 4. Constants.
  if (_text.isQuoted(start, end)) return new EvCs(Range(_text, start + 1, end - 1));
  if (_text.isNumber(start, end)) return new EvCs(static_cast<double>(Range(_text, start, end).ToFloat()));
  // 5. A name.
  R<KXSpecification> found;
  if (R<KXValue> value = isVariable(start, end, found)) {
    _Reference(found, value);
    return new KXEvVa(R<KXSpecification>(value.Get()));
  }
  // 6. A call.
  bool done = false;
  KXEvaluator* call = _ParseCall(start, end, done);
  if (done) return call;
  // 7. Operators.
  if (KXEvaluator* operation = _ParseOperation(start, end)) return operation;
  // 8. What is left is a constant of its own text.
  if (_text.isNumber(start, end)) return new EvCs(static_cast<double>(Range(_text, start, end).ToFloat()));
  return new EvCs(Range(_text, start, end));
}

KXEvaluator* KXExpression::_ParseReference(int start, int end) {
  KXString const content = Range(_text, start + 1, end - 1);
  if (content.BeginWith(KXString(kCatalogPrefix))) return new KXEvCEAtt(content.SubKXString(Length(kCatalogPrefix)));
  if (content.BeginWith(KXString(kOptionPrefix))) return new KXEvOption(content.SubKXString(Length(kOptionPrefix)));
  KXDocumentSeam* seam = KXDocumentSeam::Get();
  R<KXDocument> document = KXDocumentSeam::DocumentOf(this);
  if (!seam || !document.GetObject()) return nullptr;
  R<KXSpecification> object = seam->GetObject(document, content);
  if (!object) {
    // A name the document lacks becomes a path value of the document,
    // found by its ID afterwards.
    R<KXDocument> previous = seam->GetCurrentDocument();
    seam->SetCurrentDocument(document);
    auto* path = new KXValuePath(_type);
    (void)path->_SetDataWithDefinedBy<KXString>(path->path, content, 1, 0);
    path->SetID(content);
    seam->SetCurrentDocument(previous);
    object = R<KXSpecification>(path);
  }
  // A model object that is no value evaluates to nothing.
  if (object->GetType().Is(KXValue::GetClassType()))
    _Reference(object, R<KXValue>(static_cast<KXValue*>(object.Get())));
  return new KXEvVa(object);
}

KXEvaluator* KXExpression::_ParseCall(int start, int end, bool& done) {
  done = false;
  int const function = isFunction(start, end);
  if (function < 0) return nullptr;
  // The arguments are split at their commas from the right.
  KXEvaluator* slots[EvFn::kSlots] = {nullptr, nullptr, nullptr, nullptr};
  int count = 0;
  int a = start + kFunctions[function].length, b = end - 1;
  bool call = true;
  for (;;) {
    int comma = a <= b ? _text.findSymbol(a, b, u",", nullptr, nullptr) : -1;
    if (comma < a) {
      slots[count++] = rEval(a, b);
      break;
    }
    if (count == EvFn::kSlots - 1) {  // a fifth argument: not a call
      call = false;
      break;
    }
    slots[count++] = rEval(comma + 1, b);
    b = comma - 1;
  }
  done = _tooComplex || call;
  if (call && !_tooComplex) return EvCs::Fold(new EvFn(function, count, slots));
  for (KXEvaluator* slot : slots) delete slot;
  return nullptr;
}

KXEvaluator* KXExpression::_ParseBinary(int code, int start, int at, int length, int end) {
  KXEvaluator* left = rEval(start, at - 1);
  KXEvaluator* right = rEval(at + length, end);
  return EvCs::Fold(new EvOp(code, left, right));
}

KXEvaluator* KXExpression::_ParseOperation(int start, int end) {
  char16_t const* s = _text.Get();
  // Loosest first: the conditional, the comparisons and logic, the sums,
  // the products, the modulo.
  int q = _text.findSymbol(start, end, u"?", nullptr, nullptr);
  if (q >= start) {
    int c = _text.findSymbol(q + 1, end, u":", nullptr, nullptr);
    if (c <= q) return new EvCs(KXString(kMissingElse));
    KXEvaluator* condition = rEval(start, q - 1);
    KXEvaluator* then = rEval(q + 1, c - 1);
    KXEvaluator* otherwise = rEval(c + 1, end);
    return EvCs::Fold(new EvOp(EvOp::Conditional, condition, then, otherwise));
  }
  int which = 0, length = 0;
  int p = _text.findSymbol(start, end, kLevel2, &which, &length);
  // "->" is a path, not a comparison.
  if (p >= start && !(which == kGreaterIndex && p > 0 && s[p - 1] == u'-'))
    return _ParseBinary(kLevel2Codes[which], start, p, length, end);
  p = _text.findSymbol(start, end, u"+@-", &which, &length);
  if (p >= start && !(which == 1 && p + 1 <= end && s[p + 1] == u'>')) {
    if (p == 0 && which == 1) {
      KXEvaluator* slots[EvFn::kSlots] = {rEval(1, end), nullptr, nullptr, nullptr};
      return EvCs::Fold(new EvFn(6, 1, slots));
    }
    return _ParseBinary(which == 0 ? EvOp::Plus : EvOp::Minus, start, p, 1, end);
  }
  p = _text.findSymbol(start, end, u"*@/", &which, &length);
  if (p >= start) return _ParseBinary(which == 0 ? EvOp::Times : EvOp::Divide, start, p, 1, end);
  p = _text.findSymbol(start, end, u"%", nullptr, nullptr);
  if (p >= start) return _ParseBinary(EvOp::Modulo, start, p, 1, end);
  return nullptr;
}

int KXExpression::Update() {
  if (_invalid == 0) return 0;
  if (_evaluating) {
    KXError::SetNonSystemError(kSource, __LINE__, "Eval.Cycle") << _id;
    return 1;
  }
  struct Mark {
    bool& flag;
    explicit Mark(bool& f) : flag(f) { flag = true; }
    ~Mark() { flag = false; }
  } mark(_evaluating);
  // Parsed, and the values brought up to date, with the change log on:
  // while it is off the model refuses new father relations, and neither the
  // expression nor a path value it updates would hear of a change again.
  if (!_root) _Parse();
  for (KXInteger i = 0; i < _values.GetCount(); ++i) {
    KXValue* value = _values.At(i).Get();
    if (!value) {
      KXError::SetNonSystemError(kSource, __LINE__, "Update.ChildrenIsNull") << _id;
      return 1;
    }
    if (value->Update()) return 1;
  }
  {
    KXChangeLogDisabler noLog;
    if (Build()) return 1;
  }
  _invalid = 0;
  return 0;
}

int KXExpression::Build() { return 0; }

double KXExpression::EvalDouble() {
  if (_evaluating) {
    KXError::SetNonSystemError(kSource, __LINE__, "Eval.Cycle") << _id;
    return 0;
  }
  (void)Update();
  if (!_root) _Parse();
  if (!_root) return 0;
  struct Mark {
    bool& flag;
    explicit Mark(bool& f) : flag(f) { flag = true; }
    ~Mark() { flag = false; }
  } mark(_evaluating);
  double number = 0;
  KXString text;
  int const kind = _root->Eval(&number, text);
  return kind == KXAttribute::String ? text.ToDouble() : number;
}

KXString KXExpression::EvalString() {
  if (_evaluating) {
    KXError::SetNonSystemError(kSource, __LINE__, "Eval.Cycle") << _id;
    return KXString();
  }
  (void)Update();
  if (!_root) return KXString();
  struct Mark {
    bool& flag;
    explicit Mark(bool& f) : flag(f) { flag = true; }
    ~Mark() { flag = false; }
  } mark(_evaluating);
  double number = 0;
  KXString text;
  int const kind = _root->Eval(&number, text);
  if (IsNumberKind(kind)) return KXString::Format(number);
  if (kind == KXAttribute::String) return text;
  return KXString();
}

void KXExpression::SetSpecification(R<KXSpecification> const& spec) {
  (void)Update();
  if (_root) _root->SetSpecification(spec);
}

void KXExpression::SetOption(R<KXSpecification> const& variationType, R<KXIOptions> const& options) {
  (void)Update();
  if (_root) _root->SetOption(variationType, options);
}

R<KXSpecification> KXExpression::Duplicate(DuplicationTable&) const {
  return R<KXSpecification>(new KXExpression(_type, _text));
}

int KXExpression::Stream(KXXmlDom& parent) const {
  if (IsResult()) return 0;
  KXXmlDom* element = parent.children.Add();
  element->name = KXString(u"Expression");
  element->attributes.Set(KXString(u"ID"), _id);
  switch (_type) {
    case KXAttribute::Double:
      element->attributes.Set(KXString(u"type"), KXString(u"length"));
      break;
    case KXAttribute::String:
      element->attributes.Set(KXString(u"type"), KXString(u"string"));
      break;
    case KXAttribute::Integer:
      element->attributes.Set(KXString(u"type"), KXString(u"integer"));
      break;
    default:
      break;
  }
  element->attributes.Set(KXString(u"value"), _text);
  return 0;
}

void KXExpression::GetNewName() { _SetGeneratedLabel(_KXExpressionCounter_); }
