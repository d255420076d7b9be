#pragma once
// KXValuePath: a value read from a property of a model object reached along
// a path (property "path"): an ID of the value's document, roles of child
// objects, and a property name, joined by "->". Each update rebuilds it:
// every object met on the way goes into "Specifications" (so a change along
// the path invalidates the value), and the property is read by the value's
// kind. Evaluation answers the results of the last successful build.

#include "KXValue.h"

class KXValuePath : public KXValue {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXValuePath)

 public:
  KXValuePath() = default;
  explicit KXValuePath(KXAttribute::Type type) : KXValue(type) {}
  ~KXValuePath() override;

  KXString GetPath() const { return Getpath(); }

  /// Walks the path again and reads the property. 0, or 1 with
  /// "Build.ListEmpty", "Build.docNULL", "Build.specNULL" (the missing role),
  /// "Build.DoubleNotFound" (the name), "Build.IntegerNotFound",
  /// "Build.StringNotFound", or an update's failure; the results of the
  /// last successful build stay.
  [[nodiscard]] int Build() override;
  /// Kinds 2 and 3: the number read; 4: the text read as a number.
  double EvalDouble() override;
  /// Kinds 2 and 3: the number in decimal; 4: the text read.
  KXString EvalString() override;

 private:
  KXString _stringResult;
  double _numberResult = 0;
};
