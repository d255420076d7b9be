#include "KXAttribute.h"

#include "KXError.h"

namespace {

char const kSource[] = "KX.Modelling/Sources/KXAttribute";

struct Word {
  char16_t const* text;
  KXAttribute::Type type;
  bool setsUnit;
  KXAttribute::Unit unit;
};

// In the order in which a word is compared.
Word const kWords[] = {
    {u"Specification", KXAttribute::Specification, false, KXAttribute::NoUnit},
    {u"Double", KXAttribute::Double, false, KXAttribute::NoUnit},
    {u"Integer", KXAttribute::Integer, false, KXAttribute::NoUnit},
    {u"String", KXAttribute::String, false, KXAttribute::NoUnit},
    {u"Triple", KXAttribute::Triple, false, KXAttribute::NoUnit},
    {u"Length", KXAttribute::Double, true, KXAttribute::Length},
    {u"Angle", KXAttribute::Double, true, KXAttribute::AngleOrTime},
    {u"Time", KXAttribute::Double, true, KXAttribute::AngleOrTime},
    {u"Price", KXAttribute::Double, true, KXAttribute::Price},
    {u"Surface", KXAttribute::Double, true, KXAttribute::Surface},
};

}  // namespace

int KXAttribute::SetType(KXString const& word) {
  for (Word const& candidate : kWords) {
    if (word != candidate.text) continue;
    type = candidate.type;
    if (candidate.setsUnit) unit = candidate.unit;
    return 0;
  }
  KXError::SetNonSystemError(kSource, __LINE__, "SetType.iTypeWrong") << word;
  return 1;
}
