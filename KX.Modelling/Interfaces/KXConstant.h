#pragma once
// KXConstantI, KXConstantD, KXConstantS: values of kind integer, double and
// string that hold their number or text in the property "value". A new
// constant evaluates to the default (0, 0, the empty string) until a value
// is set. Each generates its label from the class's locale text and a
// counter shared by all documents ("Integer.1", "Integer.2", ...).

#include "KXValue.h"

class KXConstantI : public KXValue {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXConstantI)

 public:
  KXConstantI() : KXValue(KXAttribute::Integer) {}
  ~KXConstantI() override;

  int GetValue() const { return Getvalue(); }
  /// The value widened.
  double EvalDouble() override { return GetValue(); }
  /// The value in decimal.
  KXString EvalString() override { return KXString::Format(GetValue()); }
  void GetNewName() override;

  static int _KXConstantICounter_;
};

class KXConstantD : public KXValue {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXConstantD)

 public:
  KXConstantD() : KXValue(KXAttribute::Double) {}
  ~KXConstantD() override;

  double GetValue() const { return Getvalue(); }
  double EvalDouble() override { return GetValue(); }
  KXString EvalString() override { return KXString::Format(GetValue()); }
  void GetNewName() override;

  static int _KXConstantDCounter_;
};

class KXConstantS : public KXValue {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXConstantS)

 public:
  KXConstantS() : KXValue(KXAttribute::String) {}
  ~KXConstantS() override;

  KXString GetValue() const { return Getvalue(); }
  /// The text read as a number (0 when it is not one).
  double EvalDouble() override { return GetValue().ToDouble(); }
  KXString EvalString() override { return GetValue(); }
  void GetNewName() override;

  static int _KXConstantSCounter_;
};
