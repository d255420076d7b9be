#include "KXValuePath.h"

#include "KXError.h"
#include "KXLinkBase.h"
#include "KXPathStart.h"
#include "KXVocabulary.h"

namespace {

char const kSource[] = "KX.Modelling/Sources/KXValuePath";

/// The object itself, or the target when it is a link (null when the link
/// has none).
R<KXSpecification> Through(R<KXSpecification> const& spec) {
  if (!spec->GetType().Is(KXLinkBase::GetClassType())) return spec;
  return static_cast<KXLinkBase*>(spec.Get())->GetTarget();
}

}  // namespace

KX_DEFINE_TYPE(KXValuePath, KXValue)

KXValuePath::~KXValuePath() = default;

int KXValuePath::Build() {
  (void)_RemoveAllSpecs(KX_Specifications);
  KXTList<KXString> names;
  R<KXSpecification> current;
  if (KXPathStart(kSource, *this, GetPath(), names, current)) return 1;
  for (KXInteger i = 0;; ++i) {
    if (current->Update()) return 1;
    (void)_AddSpec(KX_Specifications, current);
    current = Through(current);
    if (!current) {
      KXError::SetNonSystemError(kSource, __LINE__, "Build.specNULL") << names[i];
      return 1;
    }
    if (i + 2 >= names.GetCount()) break;
    R<KXSpecification> child;
    if (current->_GetSpec(names[i + 1], child) || !child) {
      KXError::SetNonSystemError(kSource, __LINE__, "Build.specNULL") << names[i + 1];
      return 1;
    }
    current = child;
  }
  KXString const& name = names[names.GetCount() - 1];
  switch (_type) {
    case KXAttribute::Double: {
      double value = 0;
      if (current->_GetDouble(name, value)) {
        KXError::SetNonSystemError(kSource, __LINE__, "Build.DoubleNotFound") << name;
        return 1;
      }
      _numberResult = value;
      break;
    }
    case KXAttribute::Integer: {
      int value = 0;
      if (current->_GetInteger(name, value)) {
        KXError::SetNonSystemError(kSource, __LINE__, "Build.IntegerNotFound");
        return 1;
      }
      _numberResult = value;
      break;
    }
    case KXAttribute::String: {
      KXString value;
      if (current->_GetString(name, value)) {
        KXError::SetNonSystemError(kSource, __LINE__, "Build.StringNotFound");
        return 1;
      }
      _stringResult = value;
      break;
    }
    default:
      break;
  }
  return 0;
}

double KXValuePath::EvalDouble() {
  switch (_type) {
    case KXAttribute::Double:
    case KXAttribute::Integer:
      return _numberResult;
    case KXAttribute::String:
      return _stringResult.ToDouble();
    default:
      return 0;
  }
}

KXString KXValuePath::EvalString() {
  switch (_type) {
    case KXAttribute::Double:
    case KXAttribute::Integer:
      return KXString::Format(_numberResult);
    case KXAttribute::String:
      return _stringResult;
    default:
      return KXString();
  }
}
