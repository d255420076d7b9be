#include "KXMathFactory.h"

#include <numbers>

#include "KXDocumentSeam.h"
#include "KXExpression.h"
#include "KXVariable.h"
#include "KXVocabulary.h"

namespace {

/// The constants by name; never destroyed, so that no start-up or shut-down
/// order between libraries matters.
KXTDictionary<KXString, R<KXValue>>& Constants() {
  static auto* table = new KXTDictionary<KXString, R<KXValue>>();
  return *table;
}

}  // namespace

KX_DEFINE_TYPE(KXMathFactory, KXContainer)

KXMathFactory::KXMathFactory() = default;
KXMathFactory::~KXMathFactory() = default;

R<KXVariable> KXMathFactory::CreateVariable(KXString const& id, KXAttribute::Type type) {
  auto* variable = new KXVariable(type);
  if (!id.IsEmpty()) variable->SetID(id);
  (void)_AddSpec(KX_Specifications, R<KXSpecification>(variable));
  return R<KXVariable>(variable);
}

R<KXExpression> KXMathFactory::CreateExpression(KXString const& id, KXAttribute::Type type, KXString const& text) {
  auto* expression = new KXExpression(type, text);
  if (!id.IsEmpty()) expression->SetID(id);
  (void)_AddSpec(KX_Specifications, R<KXSpecification>(expression));
  return R<KXExpression>(expression);
}

R<KXValue> KXMathFactory::GetConstant(KXString const& name) {
  int found;
  R<KXValue> const* value = Constants().Get(name, found);
  return found ? *value : R<KXValue>();
}

void KXMathFactory::Initialize() {
  if (Constants().GetCount() != 0) return;
  constexpr double pi = std::numbers::pi;
  struct Row {
    KXString const& name;
    double value;
  } const rows[] = {{KX_2Pi, 2 * pi}, {KX_Pi, pi},       {KX_mPi, -pi},
                    {KX_Pi_2, pi / 2}, {KX_mPi_2, -pi / 2}, {KX_Pi_4, pi / 4}};
  // Made as results even while a document is current.
  R<KXDocument> document = KXDocumentSeam::Current();
  KXDocumentSeam* seam = KXDocumentSeam::Get();
  int previous = seam && document.GetObject() ? seam->SetCreationMode(document, 1) : 0;
  for (Row const& row : rows) {
    auto* variable = new KXVariable(KXAttribute::Double);
    variable->SetLabel(row.name);
    variable->SetValue(row.value, 0);
    Constants().Set(row.name, R<KXValue>(variable));
  }
  if (seam && document.GetObject()) (void)seam->SetCreationMode(document, previous);
}
