#pragma once
// The nodes of a parsed formula. Eval writes a number or a text and answers
// the result kind: 2 a number, 3 an integer value (in number too), 4 a
// string, 0 no value, 1 failed with an error recorded. A node owns its
// children.

#include "KXIOptions.h"
#include "KXModelObject.h"
#include "KXValue.h"

class KXEvaluator {
 public:
  virtual int Eval(double* number, KXString& text) = 0;
  /// Binds catalogue-attribute nodes to the model object.
  virtual void SetSpecification(R<KXSpecification> const&) {}
  /// Gives option nodes the variation type and the options provider.
  virtual void SetOption(R<KXSpecification> const&, R<KXIOptions> const&) {}
  virtual ~KXEvaluator();
  /// True for a constant: a node whose value nothing can change.
  virtual bool IsConstant() const { return false; }
  /// True for an operator or call whose operands are all constants.
  virtual bool HasOnlyConstants() const { return false; }
};

/// A number (kind 2) or string (kind 4) constant.
class EvCs : public KXEvaluator {
 public:
  explicit EvCs(double number) : _kind(KXAttribute::Double), _number(number) {}
  explicit EvCs(KXString const& text) : _kind(KXAttribute::String), _text(text) {}
  int Eval(double* number, KXString& text) override;
  bool IsConstant() const override { return true; }
  /// The node, or a constant of its value when every operand is a constant
  /// (the node is deleted then): the value cannot change, so it is worked
  /// out once.
  static KXEvaluator* Fold(KXEvaluator* node);

 private:
  int _kind;
  double _number = 0;
  KXString _text;
};

/// An operator; the third operand only for the conditional.
class EvOp : public KXEvaluator {
 public:
  enum Code {
    Plus = 0, Minus = 1, Times = 2, Divide = 3, Conditional = 4, Equal = 5, Greater = 6, GreaterEqual = 7,
    Less = 8, LessEqual = 9, And = 10, Or = 11, Modulo = 12, NotEqual = 13
  };
  EvOp(int code, KXEvaluator* left, KXEvaluator* right, KXEvaluator* third = nullptr)
      : _code(code), _left(left), _right(right), _third(third) {}
  ~EvOp() override;
  int Eval(double* number, KXString& text) override;
  bool HasOnlyConstants() const override;
  void SetSpecification(R<KXSpecification> const& spec) override;
  void SetOption(R<KXSpecification> const& variationType, R<KXIOptions> const& options) override;

 private:
  int _code;
  KXEvaluator* _left;
  KXEvaluator* _right;
  KXEvaluator* _third;
};

/// A function call: slot 0 holds the last argument written.
class EvFn : public KXEvaluator {
 public:
  static constexpr int kSlots = 4;
  EvFn(int function, int count, KXEvaluator* const (&arguments)[kSlots]);
  ~EvFn() override;
  int Eval(double* number, KXString& text) override;
  bool HasOnlyConstants() const override;
  void SetSpecification(R<KXSpecification> const& spec) override;
  void SetOption(R<KXSpecification> const& variationType, R<KXIOptions> const& options) override;

 private:
  KXEvaluator* _arguments[kSlots];
  int _function;
  int _count;
};

/// A value named by the formula.
class KXEvVa : public KXEvaluator {
 public:
  explicit KXEvVa(R<KXSpecification> const& value) : _value(value) {}
  int Eval(double* number, KXString& text) override;

 private:
  R<KXSpecification> _value;
};

/// An attribute of the model object bound to the formula, along a path of
/// roles ("a->b->attribute"); "ID" is the object's identifier.
class KXEvCEAtt : public KXEvaluator {
 public:
  explicit KXEvCEAtt(KXString const& path) : _path(path) {}
  int Eval(double* number, KXString& text) override;
  void SetSpecification(R<KXSpecification> const& spec) override { _spec = spec; }

 private:
  R<KXSpecification> _spec;
  KXString _path;
};

/// An option of a component, read through the options provider given with
/// the variation type whose identifier is the option's name.
class KXEvOption : public KXEvaluator {
 public:
  explicit KXEvOption(KXString const& name) : _name(name) {}
  int Eval(double* number, KXString& text) override;
  void SetOption(R<KXSpecification> const& variationType, R<KXIOptions> const& options) override;

 private:
  KXString _name;
  R<KXSpecification> _variationType;
  R<KXIOptions> _options;
};

// The functions: each takes the evaluated arguments (slot order) and gives
// the result; each answers 2.
int KXabs(double* arguments, double& result);
int KXsin(double* arguments, double& result);
int KXcos(double* arguments, double& result);
int KXtan(double* arguments, double& result);
int KXpow(double* arguments, double& result);
int KXsqrt(double* arguments, double& result);
int KXMinus(double* arguments, double& result);
