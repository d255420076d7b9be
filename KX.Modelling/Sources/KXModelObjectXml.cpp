// The XML form of a model object: the generic writer (Stream) and reader
// (the three-argument Unstream) that every class uses unless it writes or
// reads itself.

#include <cmath>
#include <limits>

#include "KXAttWithData.h"
#include "KXContainer.h"
#include "KXDocumentSeam.h"
#include "KXElementName.h"
#include "KXError.h"
#include "KXMathFactory.h"
#include "KXSpecSemantic.h"
#include "KXModelObject.h"
#include "KXTriple.h"
#include "KXValue.h"
#include "KXVocabulary.h"
#include "KXXmlDom.h"

KXTDictionary<R<KXDocument>, KXTList<KXSpecification::MissingSpec>> KXSpecification::_missingSpecs;

namespace {

char const kSource[] = "KX.Modelling/Sources/KXSpecification";

KXString const& DuplicatedFromName() {
  static KXString const name(u"duplicatedFrom");
  return name;
}
KXString const& ChildSpecName() {
  static KXString const name(u"childSpec");
  return name;
}

// The element name of a class: its type name without the "KX" prefix; the
// whole type name when it has no such prefix, or when the rest begins with
// a digit, which no XML name may (Instanciate takes both).
KXString ElementName(KXType const& type) {
  KXString const& name = type.GetName();
  return KXIsWholeClassElementName(name) ? name : name.SubKXString(2);
}

// A class the model file names only by its type, from a module above.
bool IsOfNamedType(KXSpecificationBase const& spec, char16_t const* typeName) {
  KXType const& type = KXType::Get(KXString(typeName));
  return &type != &KXType::Null && spec.GetType().Is(type);
}

bool IsValue(KXSpecificationBase const& spec) { return spec.GetType().Is(KXValue::GetClassType()); }

// A number of the file: "NaN", "+infini" and "-infini" are the texts the
// writer gives NaN and the infinities.
double ReadNumber(KXString const& text) {
  if (text == u"NaN") return std::numeric_limits<double>::quiet_NaN();
  if (text == u"+infini") return std::numeric_limits<double>::infinity();
  if (text == u"-infini") return -std::numeric_limits<double>::infinity();
  return text.ToDouble();
}

R<KXSpecification> Lookup(KXTDictionary<KXString, R<KXSpecification>> const& objects, KXString const& id) {
  int found;
  R<KXSpecification> const* spec = objects.Get(id, found);
  return found ? *spec : R<KXSpecification>();
}

// The class an element names is a value holder (KXAttWithData or derived).
bool IsHolderElement(KXString const& elementName) {
  KXType const& type = KXType::Get(KX_ClassNamePrefix + elementName);
  return &type != &KXType::Null && type.Is(KXAttWithData::GetClassType());
}

// A model object made from the element's name that reads itself from it;
// null (nothing left behind) when no class answers or its read fails.
R<KXSpecification> ReadNested(KXXmlDom const& element, KXTDictionary<KXString, R<KXSpecification>>& objects,
                              int& failed) {
  failed = 0;
  R<KXSpecification> spec = KXSpecification::Instanciate(element.name);
  if (!spec) return spec;
  if (spec->Unstream(element, objects)) {
    delete spec.Get();
    failed = 1;
    return R<KXSpecification>();
  }
  return spec;
}

}  // namespace

// ---------------------------------------------------------------- writing

int KXSpecification::Stream(KXXmlDom& parent) const {
  if (_isResult) return 0;
  int found;
  KXTDictionary<KXString, KXAttribute> const* attributes = _dataModel.Get(GetType().GetName(), found);
  KXXmlDom* element = parent.children.Add();
  element->name = ElementName(GetType());
  if (GetType().Is(KXSpecSemantic::GetClassType())) {
    KXString const type = static_cast<KXSpecSemantic const*>(this)->GetFirstType();
    if (!type.IsEmpty()) element->attributes.Set(KX_type, type);
  }
  element->attributes.Set(KX_ID, GetID());
  if (!_label.IsEmpty()) element->attributes.Set(KX_label, _label);
  R<KXSpecificationBase> from = GetDuplicatedFrom();
  if (from) element->attributes.Set(DuplicatedFromName(), from->GetID());

  KXSpecificationIteratorData<KXString> strings = _GetAllString();
  while (strings.Next()) {
    KXString name, value;
    if (strings.Get(name, value)) return 1;
    element->attributes.Set(name, value);
  }
  KXSpecificationIteratorData<double> doubles = _GetAllDouble();
  while (doubles.Next()) {
    KXString name;
    double value;
    if (doubles.Get(name, value)) return 1;
    element->attributes.Set(name, KXString::FormatExact(value, 10));
  }
  // Integers are written exactly: through the float form, integers above
  // 2^24 and colours would lose their low bits.
  KXSpecificationIteratorData<int> integers = _GetAllInteger();
  while (integers.Next()) {
    KXString name;
    int value;
    if (integers.Get(name, value)) return 1;
    element->attributes.Set(name, KXString::Format(value));
  }

  bool const plainValueIDs = IsOfNamedType(*this, u"KXModifDouble");
  KXSpecificationIteratorSpec specs = _GetAllSpecification(0);
  while (specs.Next()) {
    KXString name;
    R<KXSpecification> spec;
    if (specs.Get(name, spec)) return 1;
    if (!spec || spec->IsResult()) continue;
    if (IsValue(*spec)) {
      bool const plain = plainValueIDs || name == KX_activated_;
      element->attributes.Set(name, plain ? spec->GetID() : KX_Att + spec->GetID());
      continue;
    }
    if (spec->GetType().Is(KXTriple::GetClassType())) {
      KXTriple const* triple = static_cast<KXTriple const*>(spec.Get());
      element->attributes.Set(name, KXString::FormatExact(triple->Getx(), 10) + u"," +
                                        KXString::FormatExact(triple->Gety(), 10) + u"," +
                                        KXString::FormatExact(triple->Getz(), 10));
      continue;
    }
    bool aggregated = spec->GetType().Is(KXAttWithData::GetClassType());
    if (!aggregated) {
      KXAttribute const* attribute = attributes->Get(name, found);
      aggregated = found && attribute->aggregated;
    }
    if (!aggregated || spec->GetFather(KXContainer::GetClassType())) {
      element->attributes.Set(name, spec->GetID());
      continue;
    }
    // The child element is found again after the nested write: the
    // element's children may move as they grow.
    KXInteger const at = element->children.count;
    element->children.Add()->name = name;
    (void)spec->Stream(element->children[at]);
  }

  int const streamChild = StreamChild();
  KXSpecificationIteratorSpecList lists = _GetAllSpecList(0);
  while (lists.Next()) {
    KXString name;
    KXTList<R<KXSpecification>> const& members = lists.Get(name);
    if (members.count == 0) continue;
    KXAttribute const* attribute = attributes->Get(name, found);
    if (!found && streamChild) {
      for (R<KXSpecification> const& member : members) (void)member->Stream(*element);
      continue;
    }
    KXInteger const at = element->children.count;
    element->children.Add()->name = name;
    if (found && attribute->aggregated) {
      for (R<KXSpecification> const& member : members) (void)member->Stream(element->children[at]);
      continue;
    }
    for (R<KXSpecification> const& member : members) {
      if (member->IsResult()) continue;
      KXXmlDom* entry = element->children[at].children.Add();
      entry->name = KX_Specification;
      entry->attributes.Set(KX_ID, member->GetID());
    }
  }
  return 0;
}

// ---------------------------------------------------------------- reading

namespace {

// A reference whose ID is not known yet while its element is read.
struct Deferred {
  KXString name;
  KXString id;
};

}  // namespace

int KXSpecification::Unstream(KXXmlDom const& element, KXTDictionary<KXString, KXAttribute> const& attributes,
                              KXTDictionary<KXString, R<KXSpecification>>& objects) {
  // Grows with the element: a file may defer as many references as it has
  // attributes.
  KXTList<Deferred> deferred;
  R<KXSpecification> const me(this);

  for (KXInteger i = 0; i < element.attributes.GetCount(); ++i) {
    KXString const name = element.attributes.KeyAt(i);
    KXString const text = element.attributes.ValueAt(i);
    if (text.IsEmpty()) continue;
    if (name == KX_label) {
      SetLabel(text);
      continue;
    }
    if (name == KX_ID) {
      SetID(text);
      continue;
    }
    if (name == DuplicatedFromName()) {
      R<KXSpecification> from = Lookup(objects, text);
      if (!from) KXError::SetNonSystemError(kSource, __LINE__, "Unstream.ChildSpecNotFound") << text;
      SetDuplicatedFrom(R<KXSpecificationBase>(from), 1);
      continue;
    }
    if (name == ChildSpecName()) {
      R<KXSpecification> child = Lookup(objects, text);
      if (!child) {
        KXError::SetNonSystemError(kSource, __LINE__, "Unstream.ChildSpecNotFound") << text;
        return 1;
      }
      if (_SetSpec(name, child, 0)) return 1;
      continue;
    }
    if (name == KX_activated_) {
      R<KXSpecification> value = Lookup(objects, text);
      if (!value || !IsValue(*value)) deferred.Add(Deferred{name, text});
      if (_SetSpec(name, value, 0)) return 1;
      continue;
    }
    int found;
    KXAttribute const* attribute = attributes.Get(name, found);
    if (!found) continue;
    switch (attribute->type) {
      case KXAttribute::Specification: {
        R<KXSpecification> spec = Lookup(objects, text);
        if (!spec) {
          deferred.Add(Deferred{name, text});
        } else if (_SetSpec(name, spec, 0)) {
          return 1;
        }
        break;
      }
      case KXAttribute::Double: {
        if (text.BeginWith(KX_Att)) {
          KXString const valueName = text.SubKXString(1);
          R<KXSpecification> value(KXMathFactory::GetConstant(valueName).Get());
          if (!value) value = Lookup(objects, valueName);
          if (!value) {
            KXError::SetNonSystemError(kSource, __LINE__, "ParseSpecDouble.VariableDoesntExist") << valueName;
            return 1;
          }
          if (_SetSpec(name, value, 0)) return 1;
        } else if (attribute->doubleByVariable) {
          _SetDoubleVar(name, ReadNumber(text), 0);
        } else if (_SetDouble(name, ReadNumber(text), 0)) {
          return 1;
        }
        break;
      }
      case KXAttribute::Integer:
      case KXAttribute::String: {
        if (text.BeginWith(KX_Att)) {
          R<KXSpecification> value = Lookup(objects, text.SubKXString(1));
          if (!value) {
            KXError::SetNonSystemError(kSource, __LINE__, "Unstream.VariableDoesntExist") << text.SubKXString(1);
            return 1;
          }
          if (_SetSpec(name, value, 0)) return 1;
        } else if (attribute->type == KXAttribute::Integer) {
          if (_SetInteger(name, text.ToInt(), 0)) return 1;
        } else if (_SetString(name, text, 1)) {
          return 1;
        }
        break;
      }
      case KXAttribute::Triple: {
        R<KXTriple> triple;
        if (ParseTriple(text, objects, triple)) return 1;
        if (_SetSpec(name, R<KXSpecification>(triple.Get()), 0)) return 1;
        break;
      }
      default:
        break;
    }
  }

  for (KXInteger i = 0; i < element.children.GetCount(); ++i) {
    KXXmlDom const& child = element.children[i];
    int found;
    KXAttribute const* attribute = attributes.Get(child.name, found);
    if (!found) continue;
    // A single value defined through a value holder: the writer nests the
    // holder's element whatever the attribute's kind, so it is read back
    // whatever the kind too.
    if (attribute->cardinality == 1 && child.children.GetCount() == 1 && IsHolderElement(child.children[0].name)) {
      int failed;
      R<KXSpecification> holder = ReadNested(child.children[0], objects, failed);
      if (failed) return 1;
      if (!holder) continue;
      holder->SetIsAggregatedBy(R<KXObject>(this));
      if (_SetSpec(child.name, holder, 0)) return 1;
      continue;
    }
    switch (attribute->type) {
      case KXAttribute::Specification: {
        for (KXInteger j = 0; j < child.children.GetCount(); ++j) {
          KXXmlDom const& inner = child.children[j];
          R<KXSpecification> member;
          if (attribute->aggregated) {
            int failed;
            member = ReadNested(inner, objects, failed);
            if (failed) return 1;
          } else {
            member = Lookup(objects, inner.GetAttribute(KX_ID));
          }
          if (!member) {
            KXError::SetNonSystemError(kSource, __LINE__, "Unstream.SpecNull") << inner.GetAttribute(KX_ID);
            return 1;
          }
          if (attribute->aggregated) {
            member->SetIsAggregatedBy(R<KXObject>(this));
            if (attribute->cardinality == 1 ? _SetSpec(child.name, member, 0) : _AddSpec(child.name, member))
              return 1;
          } else if (_AddSpec(child.name, member)) {
            return 1;
          }
        }
        break;
      }
      case KXAttribute::Double:
      case KXAttribute::Integer: {
        if (attribute->cardinality != 1 || child.children.GetCount() != 1) {
          KXError::SetNonSystemError(kSource, __LINE__, "Unstream.NotImplemented") << child.name;
          return 1;
        }
        KXXmlDom const& inner = child.children[0];
        int failed;
        R<KXSpecification> value = ReadNested(inner, objects, failed);
        if (failed) return 1;
        if (!value) {
          KXError::SetNonSystemError(kSource, __LINE__, "Unstream.SpecNull") << inner.GetAttribute(KX_ID);
          return 1;
        }
        if (_SetSpec(child.name, value, 0)) return 1;
        break;
      }
      case KXAttribute::String: {
        if (child.children.GetCount() == 0) break;
        if (attribute->behavior == 1) return 1;
        bool const byText = child.children[0].GetAttribute(KX_ID).IsEmpty();
        for (KXInteger j = 0; j < child.children.GetCount(); ++j) {
          KXXmlDom const& inner = child.children[j];
          if (_AddString(child.name, byText ? inner.text : inner.GetAttribute(KX_ID))) return 1;
        }
        break;
      }
      default:
        break;
    }
  }

  if (deferred.count) {
    R<KXDocument> const document = KXDocumentSeam::Current();
    for (Deferred const& pair : deferred) {
      R<KXSpecification> alternative;
      if (SearchAlternativeSpec(pair.name, pair.id, alternative)) {
        int found;
        KXTList<MissingSpec>& missing = *_missingSpecs.GetCreate(document, found);
        MissingSpec* entry = missing.Add();
        entry->spec = me;
        entry->property = pair.name;
        entry->id = pair.id;
        continue;
      }
      if (alternative && _SetSpec(pair.name, alternative, 0)) return 1;
    }
  }
  return Migrate(element);
}
