#pragma once
// KXValue_CL and KXVariable_CL: the change-log items of values and
// variables. A value's record is the model object's record (see
// KXSpecification_CL) followed by the value's kind as an int32; a
// variable's is the same, its values and bounds travelling as properties.
// Both consult the inner record's result: a refused or short model-object
// record fails the whole record, with the inner error kept.

#include "KXModelObject_CL.h"

class KXValue_CL : public KXSpecification_CL {
  KX_DECLARE_TYPE()

 public:
  explicit KXValue_CL(KXString const& name) : KXSpecification_CL(name) {}
  ~KXValue_CL() override;

  /// 0, or 1 with "KXValue_CL.NoObjectAtRollBack", the inner record's
  /// error, or a short read (the kind unchanged then).
  [[nodiscard]] int Rollback(KXStreamCursor& stream, R<KXObject> const& object) override;
  /// 0, or 1 with "KXValue_CL.NoObjectToSave" or a failed write.
  [[nodiscard]] int Save(R<KXObject> const& object, KXStream& stream) override;

 protected:
  /// The record of both items; the keys name the item that failed.
  int SaveValue(R<KXObject> const& object, KXStream& stream, char const* source, char const* noObject);
  int RollbackValue(KXStreamCursor& stream, R<KXObject> const& object, char const* source, char const* noObject);
};

class KXVariable_CL : public KXValue_CL {
  KX_DECLARE_TYPE()

 public:
  explicit KXVariable_CL(KXString const& name) : KXValue_CL(name) {}
  ~KXVariable_CL() override;

  /// As KXValue_CL, with "KXVariable_CL.NoObjectAtRollBack".
  [[nodiscard]] int Rollback(KXStreamCursor& stream, R<KXObject> const& object) override;
  /// As KXValue_CL, with "KXVariable_CL.NoObjectToSave".
  [[nodiscard]] int Save(R<KXObject> const& object, KXStream& stream) override;
};

/// The record of a formula: the value's record followed by the text (a
/// string), so that undo of a change of the text or of a deletion brings
/// the formula back.
class KXExpression_CL : public KXValue_CL {
  KX_DECLARE_TYPE()

 public:
  explicit KXExpression_CL(KXString const& name) : KXValue_CL(name) {}
  ~KXExpression_CL() override;

  /// 0, or 1 with "KXExpression_CL.NoObjectAtRollBack", the inner error or
  /// a short read (the text unchanged then).
  [[nodiscard]] int Rollback(KXStreamCursor& stream, R<KXObject> const& object) override;
  /// 0, or 1 with "KXExpression_CL.NoObjectToSave" or a failed write (a
  /// text over 65,535 units cannot be written).
  [[nodiscard]] int Save(R<KXObject> const& object, KXStream& stream) override;
};

