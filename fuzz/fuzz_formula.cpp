// Formula text from any bytes (read as UTF-16 units, two bytes each): in a
// document with a few named values, the formula parses and evaluates, as a
// number and as a string, bound to a model object and to an options
// provider, without crashing, recursing without end or reading outside the
// text; formulas beyond the caps are refused with an error.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "KXChangeLog.h"
#include "KXConstant.h"
#include "KXDocument.h"
#include "KXError.h"
#include "KXExpression.h"
#include "KXMainThreadSection.h"
#include "KXMathFactory.h"

namespace {

void Prepare() {
  static bool const done = [] {
    if (KXSpecification::ReadDataModel()) abort();
    KXMathFactory::Initialize();
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > 2 * (KXExpression::kMaxLength + 16)) return 0;
  KXMainThreadUnsafeScope section;
  Prepare();
  KXString text(u"");
  KXInteger const n = static_cast<KXInteger>(size / 2);
  if (n > 0) {
    char16_t* units = text.Write(n);
    std::memcpy(units, data, static_cast<size_t>(n) * 2);
    for (KXInteger i = 0; i < n; ++i)
      if (units[i] == 0) units[i] = u' ';  // the text ends at its length
  }
  auto* document = new KXDocument;
  KXDocument::SetCurrentDocument(R<KXDocument>(document));
  {
    // Named values a formula may reach: "a" (a number), "s" (a text), and
    // "E", the formula itself.
    auto* a = new KXConstantD;
    a->SetID(u"a");
    (void)a->_SetDouble(KXString(u"value"), 2.5, 0);
    auto* s = new KXConstantS;
    s->SetID(u"s");
    (void)s->_SetString(KXString(u"value"), KXString(u"x"), 0);
    auto* expression = new KXExpression(KXAttribute::Double, text);
    expression->SetID(u"E");
    (void)expression->EvalDouble();
    (void)expression->EvalString();
    expression->SetSpecification(R<KXSpecification>(a));
    expression->SetOption(R<KXSpecification>(s), R<KXIOptions>());
    (void)expression->EvalDouble();
    delete expression;
    // What brackets made in the document goes with it.
    KXTList<R<KXSpecification>> left;
    for (KXInteger i = 0; i < document->GetObjects().GetCount(); ++i) left.Add(document->GetObjects().At(i));
    for (KXInteger i = left.GetCount() - 1; i >= 0; --i)
      if (KXSpecification* spec = left[i].Get()) delete spec;
  }
  KXDocument::SetCurrentDocument(R<KXDocument>());
  delete document;
  KXError::GetLastError().Clear();
  return 0;
}
