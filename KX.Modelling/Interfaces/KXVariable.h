#pragma once
// KXVariable: a settable value of kind double (2), integer (3) or string (4),
// held in "varD", "varI" or "varStr", with bounds ("lower", "upper") that
// its users read; the variable never compares a value with them. Setting a
// different value invalidates the variable and, through its fathers, every
// property and formula that uses it; an equal value changes nothing.

#include "KXValue.h"

class KXXmlDom;

class KXVariable : public KXValue {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXVariable)

 public:
  /// Kind 0: evaluates to 0 and the empty string.
  KXVariable();
  explicit KXVariable(KXAttribute::Type type);
  ~KXVariable() override;

  double GetVarD() const { return GetvarD(); }
  int GetVarI() const { return GetvarI(); }
  KXString GetVarStr() const { return GetvarStr(); }
  double GetLower() const { return Getlower(); }
  double GetUpper() const { return Getupper(); }

  /// Stores the value by the kind: 2 as it is, 3 truncated toward zero, 4 as
  /// its decimal text; nothing when it equals the current value. The int has
  /// no effect.
  virtual void SetValue(double value, int unused);
  /// Stores the text read by the kind (2 a number, 3 an integer, 4 the text)
  /// and invalidates the variable; nothing when it equals the current value.
  void SetValueString(KXString const& text);

  double EvalDouble() override;
  KXString EvalString() override;

  /// Appends a "Variable" element with "ID", "type" and "value" (doubles in
  /// the shortest text that reads back the same number); the bounds are not
  /// written, nor is a result. 0.
  [[nodiscard]] int Stream(KXXmlDom& parent) const override;
  void GetNewName() override;

  static int _KXVariableCounter_;
};
