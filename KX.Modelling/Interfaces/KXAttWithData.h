#pragma once
// Value holders: small model objects that hold one value together with an
// integer telling who defined it ("definedBy": 0 no code; planning code
// writes 1 for values it computed and 2 for values the user chose, which it
// then leaves alone). A property set with a non-zero code is defined by such
// a holder, which its owner aggregates, so the holder dies with the owner's
// property. A holder is always a design object, even while the current
// document creates results.

#include "KXModelObject.h"

class KXAttWithData : public KXSpecification {
  KX_DECLARE_TYPE()

 public:
  /// "definedBy" undefined; a design object (SetIsResult(0, 0)).
  KXAttWithData();
  ~KXAttWithData() override;

  /// The code: the stored value, else the default.
  int GetDefinedBy() const;

  KX_SCHEMA_MEMBERS(KXAttWithData)
};

/// Holds a model object.
class KXAttWithDataSpec : public KXAttWithData {
  KX_DECLARE_TYPE()

 public:
  KXAttWithDataSpec() = default;
  ~KXAttWithDataSpec() override;

  /// The active holder's value (a link replaced by its active target); null
  /// when none.
  R<KXSpecification> GetValue() const;

  KX_SCHEMA_MEMBERS(KXAttWithDataSpec)
};

/// Holds a string.
class KXAttWithDataString : public KXAttWithData {
  KX_DECLARE_TYPE()

 public:
  KXAttWithDataString() = default;
  ~KXAttWithDataString() override;

  /// The stored value, else the default (also when a definer delivers none).
  KXString GetValue() const;

  KX_SCHEMA_MEMBERS(KXAttWithDataString)
};

/// Holds an integer.
class KXAttWithDataInteger : public KXAttWithData {
  KX_DECLARE_TYPE()

 public:
  KXAttWithDataInteger() = default;
  ~KXAttWithDataInteger() override;

  int GetValue() const;

  KX_SCHEMA_MEMBERS(KXAttWithDataInteger)
};

/// Holds a double.
class KXAttWithDataDouble : public KXAttWithData {
  KX_DECLARE_TYPE()

 public:
  KXAttWithDataDouble() = default;
  ~KXAttWithDataDouble() override;

  double GetValue() const;

  KX_SCHEMA_MEMBERS(KXAttWithDataDouble)
};

