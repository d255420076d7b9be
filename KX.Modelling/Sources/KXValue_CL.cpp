#include "KXValue_CL.h"

#include "KXError.h"
#include "KXExpression.h"
#include "KXStream.h"
#include "KXStreamCursor.h"
#include "KXValue.h"

namespace {

char const kValueSource[] = "KX.Modelling/Sources/KXValue_CL";
char const kVariableSource[] = "KX.Modelling/Sources/KXVariable_CL";
char const kExpressionSource[] = "KX.Modelling/Sources/KXExpression_CL";

KXExpression* AsExpression(R<KXObject> const& object) {
  KXObject* o = object.Get();
  return o && o->GetType().Is(KXExpression::GetClassType()) ? static_cast<KXExpression*>(o) : nullptr;
}

KXValue* AsValue(R<KXObject> const& object) {
  KXObject* o = object.Get();
  return o && o->GetType().Is(KXValue::GetClassType()) ? static_cast<KXValue*>(o) : nullptr;
}

}  // namespace

KX_DEFINE_TYPE(KXValue_CL, KXSpecification_CL)
KX_DEFINE_TYPE(KXVariable_CL, KXValue_CL)
KX_DEFINE_TYPE(KXExpression_CL, KXValue_CL)

KXValue_CL::~KXValue_CL() = default;
KXVariable_CL::~KXVariable_CL() = default;
KXExpression_CL::~KXExpression_CL() = default;


int KXValue_CL::SaveValue(R<KXObject> const& object, KXStream& stream, char const* source, char const* noObject) {
  KXValue* value = AsValue(object);
  if (!value) {
    KXError::SetNonSystemError(source, __LINE__, noObject);
    return 1;
  }
  if (KXSpecification_CL::Save(object, stream)) return 1;
  return stream.WriteInt(static_cast<int>(value->_type));
}

int KXValue_CL::RollbackValue(KXStreamCursor& stream, R<KXObject> const& object, char const* source,
                              char const* noObject) {
  KXValue* value = AsValue(object);
  if (!value) {
    KXError::SetNonSystemError(source, __LINE__, noObject);
    return 1;
  }
  if (KXSpecification_CL::Rollback(stream, object)) return 1;
  int kind = 0;
  if (stream.ReadInt(kind)) return 1;
  value->_type = static_cast<KXAttribute::Type>(kind);
  return 0;
}

int KXValue_CL::Save(R<KXObject> const& object, KXStream& stream) {
  return SaveValue(object, stream, kValueSource, "KXValue_CL.NoObjectToSave");
}

int KXValue_CL::Rollback(KXStreamCursor& stream, R<KXObject> const& object) {
  return RollbackValue(stream, object, kValueSource, "KXValue_CL.NoObjectAtRollBack");
}

int KXVariable_CL::Save(R<KXObject> const& object, KXStream& stream) {
  return SaveValue(object, stream, kVariableSource, "KXVariable_CL.NoObjectToSave");
}

int KXVariable_CL::Rollback(KXStreamCursor& stream, R<KXObject> const& object) {
  return RollbackValue(stream, object, kVariableSource, "KXVariable_CL.NoObjectAtRollBack");
}

int KXExpression_CL::Save(R<KXObject> const& object, KXStream& stream) {
  KXExpression* expression = AsExpression(object);
  if (!expression) {
    KXError::SetNonSystemError(kExpressionSource, __LINE__, "KXExpression_CL.NoObjectToSave");
    return 1;
  }
  if (SaveValue(object, stream, kExpressionSource, "KXExpression_CL.NoObjectToSave")) return 1;
  return stream.FastWriteString(expression->GetExpression());
}

int KXExpression_CL::Rollback(KXStreamCursor& stream, R<KXObject> const& object) {
  KXExpression* expression = AsExpression(object);
  if (!expression) {
    KXError::SetNonSystemError(kExpressionSource, __LINE__, "KXExpression_CL.NoObjectAtRollBack");
    return 1;
  }
  if (RollbackValue(stream, object, kExpressionSource, "KXExpression_CL.NoObjectAtRollBack")) return 1;
  KXString text;
  if (stream.FastReadString(text)) return 1;
  expression->_RestoreExpression(text);
  return 0;
}
