// Undo records of model objects, variables and formulas from any bytes: a
// record with a wrong magic, version or count, or one cut short, fails with an
// error; nothing crashes and no count makes the reader allocate beyond the
// input.

#include <cstdint>
#include <cstdlib>

#include "KXContainer.h"
#include "KXError.h"
#include "KXExpression.h"
#include "KXMainThreadSection.h"
#include "KXModelObjectIntrospector.h"
#include "KXModelObject_CL.h"
#include "KXStreamBufferConst.h"
#include "KXTriple.h"
#include "KXValue_CL.h"
#include "KXVariable.h"

namespace {

void RegisterOnce() {
  static bool const done = [] {
    KXSpecificationIntrospector& introspector = KXSpecificationIntrospector::Instance();
    introspector.RegisterSpecification(KXTriple::GetClassType());
    Register_KXSpecification_Callbacks(KXTriple::GetClassType());
    Register_KXTriple_Callbacks(KXTriple::GetClassType());
    introspector.RegisterSpecification(KXContainer::GetClassType());
    Register_KXSpecification_Callbacks(KXContainer::GetClassType());
    Register_KXContainer_Callbacks(KXContainer::GetClassType());
    introspector.RegisterSpecification(KXVariable::GetClassType());
    Register_KXSpecification_Callbacks(KXVariable::GetClassType());
    Register_KXValue_Callbacks(KXVariable::GetClassType());
    Register_KXVariable_Callbacks(KXVariable::GetClassType());
    introspector.RegisterSpecification(KXExpression::GetClassType());
    Register_KXSpecification_Callbacks(KXExpression::GetClassType());
    Register_KXValue_Callbacks(KXExpression::GetClassType());
    Register_KXExpression_Callbacks(KXExpression::GetClassType());
    return true;
  }();
  (void)done;
}

void RollBack(KXChangeLogItem& item, KXSpecification& spec, uint8_t const* data, size_t size) {
  KXStreamBufferConst record(data, static_cast<unsigned>(size));
  KXChangeLogDisabler rollingBack;
  if (item.Rollback(record, R<KXObject>(&spec)) && KXError::GetLastError().GetCount() == 0) abort();  // says why
  KXError::GetLastError().Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1u << 20)) return 0;
  KXMainThreadUnsafeScope section;
  RegisterOnce();
  KXSpecification_CL tripleItem{KXString(u"KXTriple")};
  KXSpecification_CL containerItem{KXString(u"KXContainer")};
  KXVariable_CL variableItem{KXString(u"KXVariable")};
  auto* triple = new KXTriple;
  auto* container = new KXContainer;
  auto* variable = new KXVariable(KXAttribute::Double);
  RollBack(tripleItem, *triple, data, size);
  RollBack(containerItem, *container, data, size);
  RollBack(variableItem, *variable, data, size);
  // Whatever kind the record gave, the variable answers without harm.
  (void)variable->EvalDouble();
  (void)variable->EvalString();
  delete variable;
  // A formula takes whatever text the record holds, and evaluates it.
  KXExpression_CL expressionItem{KXString(u"KXExpression")};
  auto* expression = new KXExpression(KXAttribute::Double, KXString(u"1+2"));
  RollBack(expressionItem, *expression, data, size);
  (void)expression->EvalDouble();
  (void)expression->EvalString();
  delete expression;
  delete container;
  delete triple;
  KXError::GetLastError().Clear();
  return 0;
}
