#pragma once
// KXExpression: a value whose content is a formula. It evaluates to a number
// or a string and may name other values (variables, the named constants,
// values along a path in brackets), attributes of a catalogue element bound
// to it ("[(spec:ce)->...]") and options of a component ("[(objectOptions)->
// ...]"). The text is parsed once into a tree of evaluator nodes, kept until
// the text changes; the expression is a father of every value the tree
// names, so a change of one invalidates it.
//
// The grammar is the file format of formulas and is kept as it is: no
// blanks (a blank belongs to its token), ranges split at the rightmost
// operator outside groups and quotes, lowest level first ("?:", then
// comparisons and logic, then "+ -", then "* /", then "%", which binds
// tighter than "*"), number literals of single precision, function
// arguments stored last first (pow(2,3) is 9), no short-circuit; a range
// that matches nothing is a string constant of its own text.
//
// Outside text is bounded: a formula longer than kMaxLength units or nested
// deeper than kMaxDepth parse levels is not parsed, and evaluates with
// result kind 1 and "Parse.TooComplex". A formula that reaches itself
// through the values it names fails with "Eval.Cycle".

#include "KXString.h"
#include "KXTHashtable.h"
#include "KXValue.h"

class KXEvaluator;
class KXIOptions;
class KXXmlDom;

/// The text of a formula with its scanning queries; positions are UTF-16
/// unit indexes, ranges inclusive.
class KXStringExpression : public KXString {
 public:
  KXStringExpression() = default;
  explicit KXStringExpression(KXString const& text)
      : KXString(text), _length(static_cast<int>(text.Length())) {}
  virtual ~KXStringExpression();

  /// The number of units (counted once).
  int Size() const { return _length; }

  /// "(" at start closed by the ")" at end (quoted sections not looked
  /// into).
  int isBraced(int start, int end) const;
  /// The same with "[" and "]".
  int isHooked(int start, int end) const;
  /// A double quote at start and at end and none between.
  int isQuoted(int start, int end) const;
  /// Digits, at most one decimal point (not alone), and a sign only at the
  /// text's first unit.
  int isNumber(int start, int end) const;
  /// The start of the rightmost of the "@"-separated symbols that lies
  /// outside parentheses, brackets and quotes (at one position the first of
  /// the list wins); which and length receive its index and length. A
  /// result below start: none.
  int findSymbol(int start, int end, char16_t const* symbols, int* which, int* length) const;

 private:
  int _length = 0;
};

class KXExpression : public KXValue {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXExpression)

 public:
  static constexpr int kMaxLength = 16384;
  static constexpr int kMaxDepth = 256;

  KXExpression() : KXExpression(KXAttribute::None, KXString()) {}
  /// A new, out-of-date expression of the kind with the text, not parsed.
  KXExpression(KXAttribute::Type type, KXString const& text);
  ~KXExpression() override;

  KXString const& GetExpression() const { return _text; }
  /// Cleans, takes the text and invalidates the expression.
  void SetExpression(KXString const& text);
  /// Parses when there is no tree and brings the named values up to date,
  /// both with the change log on (the father relations they make are
  /// logged: while the log is off the model refuses them), then builds
  /// without logging. 0, or 1 with
  /// "Update.ChildrenIsNull", "Eval.Cycle" or a value's failure.
  [[nodiscard]] int Update() override;
  /// Nothing to build: 0.
  [[nodiscard]] int Build() override;
  /// Updates, parses when there is still no tree, evaluates; a string
  /// result is read as a number.
  double EvalDouble() override;
  /// Updates and evaluates; a number is formatted.
  KXString EvalString() override;
  /// Binds every catalogue-attribute node to the model object.
  void SetSpecification(R<KXSpecification> const& spec);
  /// Gives the variation type and options provider to every option node
  /// whose name is the variation type's identifier.
  void SetOption(R<KXSpecification> const& variationType, R<KXIOptions> const& options);
  /// Deletes the tree and leaves the fathers' tables of the named values.
  void Clean();
  /// A new expression of the same kind and text, nothing else copied.
  R<KXSpecification> Duplicate(DuplicationTable& table) const override;
  /// Appends an "Expression" element with "ID", "type" and "value" (the
  /// text); a result writes nothing. 0.
  [[nodiscard]] int Stream(KXXmlDom& parent) const override;
  void GetNewName() override;

  /// Puts back the text an undo record held: the tree is dropped and the
  /// named values forgotten without touching father tables, which the
  /// values' own records restore.
  void _RestoreExpression(KXString const& text);

  // The parser (used by itself).
  KXEvaluator* rEval(int start, int end);
  /// The index of the function whose call spans the range, or -1.
  int isFunction(int start, int end) const;
  /// The value the range names (a named constant, or a value of the
  /// document by ID, a link followed); found receives the object named.
  R<KXValue> isVariable(int start, int end, R<KXSpecification>& found) const;

  /// True while the expression updates or evaluates itself.
  bool IsEvaluating() const { return _evaluating; }

  static int _KXExpressionCounter_;

 private:
  void _Parse();
  void _Reference(R<KXSpecification> const& named, R<KXValue> const& value);
  /// The tree of the range: a group, a reference, a constant, a name, a
  /// call, an operation, else a constant of the range's own text.
  KXEvaluator* _Parse(int start, int end);
  /// The node of a "[...]" reference; null when the expression has no
  /// document to look the name up in.
  KXEvaluator* _ParseReference(int start, int end);
  /// The node of a function call spanning the range; done is false (and
  /// the answer null) when the range is no call and parsing goes on.
  KXEvaluator* _ParseCall(int start, int end, bool& done);
  /// The node of the loosest operator of the range; null when it has none.
  KXEvaluator* _ParseOperation(int start, int end);
  /// The operator of the code between the ranges left and right of at.
  KXEvaluator* _ParseBinary(int code, int start, int at, int length, int end);

  KXEvaluator* _root = nullptr;
  KXStringExpression _text;
  KXTHashtable<R<KXValue>> _values;
  /// Every model object the expression declared itself a father of.
  KXTList<R<KXSpecification>> _children;
  int _depth = 0;
  bool _tooComplex = false;
  bool _evaluating = false;
};
