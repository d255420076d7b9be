#pragma once
// KXAttribute: the data-model schema's description of one property of a
// class: its value kind, whether it holds one value or a list, whether the
// holder owns (aggregates) the model objects it refers to, its default text
// and its allowed values, and, for numbers given by a unit word, the
// quantity. The schema reader fills one per property and class; catalogues
// describe the metadata of their elements with the same record. A plain,
// copyable record.

#include "KXString.h"
#include "KXTList.h"

class KXAttribute {
 public:
  /// The kinds of attributes, which are also the kinds of values.
  enum Type : KXInteger { None = 0, Specification = 1, Double = 2, Integer = 3, String = 4, Triple = 5 };
  /// The quantity of a number given by a unit word.
  enum Unit : KXInteger { NoUnit = 0, Length = 1, AngleOrTime = 2, Price = 4, Surface = 5 };

  /// Kind none, one value, not aggregated, behavior 0, no default or values.
  KXAttribute() = default;

  /// Sets the kind (and for unit words the unit) from a type word:
  /// "Specification", "Double", "Integer", "String", "Triple" (unit kept),
  /// "Length", "Angle", "Time", "Price", "Surface" (kind double). 0, or 1
  /// with "SetType.iTypeWrong" (the word) for any other word, the record
  /// unchanged.
  [[nodiscard]] int SetType(KXString const& word);

  Type type = None;
  /// 1 for a double the schema declares "DoubleSpec": the model reader sets
  /// it through a variable.
  KXInteger doubleByVariable = 0;
  /// 1 for one value, -1 for a list.
  KXInteger cardinality = 1;
  /// 1 when the holder owns the model objects it refers to.
  KXInteger aggregated = 0;
  /// 0 by default, 1 "Neutral", 2 "Out" (a list of results).
  KXInteger behavior = 0;
  /// Carried with the record; nothing here fills or reads it.
  KXString secondText;
  KXString defaultText;
  KXTList<KXString> values;
  Unit unit = NoUnit;
};
