#pragma once
// KXValue: a model object that yields a number or a string on demand. Any
// typed property can be defined by a value instead of holding its own data;
// the property then reads the value's evaluation (integer properties
// truncate it) and its owner becomes a father of the value, so a change of
// the value invalidates the owner. The kind (2 double, 3 integer, 4 string)
// is a plain field, not a property.

#include "KXAttribute.h"
#include "KXModelObject.h"

class KXValue : public KXSpecification {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXValue)

 public:
  /// Kind 0.
  KXValue() = default;
  explicit KXValue(KXAttribute::Type type) : _type(type) {}
  ~KXValue() override;

  virtual KXString EvalString() = 0;
  virtual double EvalDouble() = 0;

  KXAttribute::Type GetAttributeType() const { return _type; }

  /// Gives the value a generated label: the counter grows by one, and the
  /// label is the locale text of section "Specification" under the class's
  /// type name, ".", and the counter, made free of the current document's
  /// IDs (the counter grows past each taken one).
  void _SetGeneratedLabel(int& counter);

  /// The kind; changed only by an undo record.
  KXAttribute::Type _type = KXAttribute::None;
};
