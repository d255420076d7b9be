#include "KXVariable.h"

#include <charconv>

#include "KXTruncToInt32.h"
#include "KXValue_CL.h"
#include "KXXmlDom.h"

namespace {

/// The shortest decimal text that reads back as the same double.
KXString Shortest(double value) {
  char buffer[32];
  std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value);
  char16_t units[32];
  KXInteger n = 0;
  for (char const* c = buffer; c != end.ptr; ++c) units[n++] = static_cast<char16_t>(*c);
  return KXString(units, n);
}

}  // namespace

KX_DEFINE_TYPE(KXVariable, KXValue)

int KXVariable::_KXVariableCounter_ = 0;

KXVariable::KXVariable() = default;
KXVariable::KXVariable(KXAttribute::Type type) : KXValue(type) {}
KXVariable::~KXVariable() = default;

void KXVariable::SetValue(double value, int) {
  switch (_type) {
    case KXAttribute::Double:
      if (GetVarD() != value) (void)SetvarD(value);
      break;
    case KXAttribute::Integer:
      if (static_cast<double>(GetVarI()) != value) (void)SetvarI(static_cast<int>(KXTruncToInt32(value)));
      break;
    case KXAttribute::String: {
      KXString text = KXString::Format(value);
      if (GetVarStr() != text) (void)SetvarStr(text);
      break;
    }
    default:
      break;
  }
}

void KXVariable::SetValueString(KXString const& text) {
  switch (_type) {
    case KXAttribute::Double: {
      double value = text.ToDouble();
      if (GetVarD() == value) return;
      (void)SetvarD(value);
      break;
    }
    case KXAttribute::Integer: {
      int value = text.ToInt();
      if (GetVarI() == value) return;
      (void)SetvarI(value);
      break;
    }
    case KXAttribute::String:
      if (GetVarStr() == text) return;
      (void)SetvarStr(text);
      break;
    default:
      return;
  }
  Invalidate(0);
}

double KXVariable::EvalDouble() {
  switch (_type) {
    case KXAttribute::Double:
      return GetVarD();
    case KXAttribute::Integer:
      return GetVarI();
    case KXAttribute::String:
      return GetVarStr().ToDouble();
    default:
      return 0;
  }
}

KXString KXVariable::EvalString() {
  switch (_type) {
    case KXAttribute::Double:
      return KXString::Format(GetVarD());
    case KXAttribute::Integer:
      return KXString::Format(static_cast<double>(GetVarI()));
    case KXAttribute::String:
      return GetVarStr();
    default:
      return KXString();
  }
}

int KXVariable::Stream(KXXmlDom& parent) const {
  if (IsResult()) return 0;
  KXXmlDom* element = parent.children.Add();
  element->name = KXString(u"Variable");
  element->attributes.Set(KXString(u"ID"), _id);
  switch (_type) {
    case KXAttribute::Double:
      element->attributes.Set(KXString(u"type"), KXString(u"length"));
      element->attributes.Set(KXString(u"value"), Shortest(GetVarD()));
      break;
    case KXAttribute::String:
      element->attributes.Set(KXString(u"type"), KXString(u"string"));
      element->attributes.Set(KXString(u"value"), GetVarStr());
      break;
    case KXAttribute::Integer:
      element->attributes.Set(KXString(u"type"), KXString(u"integer"));
      element->attributes.Set(KXString(u"value"), KXString::Format(GetVarI()));
      break;
    default:
      break;
  }
  return 0;
}

void KXVariable::GetNewName() { _SetGeneratedLabel(_KXVariableCounter_); }
