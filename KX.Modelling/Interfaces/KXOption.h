#pragma once
// KXOption: a named option value held as a model object ("attribute" is
// the name), so that it is stored, copied and undone with the model; the
// component model's option manager keeps them in its "Options" list. The
// typed classes add "value": a string, a double, an integer or a model
// object.
//
// Smart duplication copies an option whole instead of walking into it: the
// copy has the same class, "attribute" and "value" (a model object value is
// shared, not copied).

#include "KXModelObject.h"

class KXOption : public KXSpecification {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXOption)

 public:
  KXOption() = default;
  ~KXOption() override;

  KXString GetAttribute() const { return Getattribute(); }
  /// A new option of the same class with the same "attribute" and "value",
  /// entered in the table: 0.
  [[nodiscard]] int RecSmartDuplicate(DuplicationTable& table, R<KXSpecification>& copy) const override;

 protected:
  /// A new, empty option of the object's class.
  virtual KXOption* _NewOption() const { return new KXOption; }
  /// Copies "value" into the copy (a plain option has none).
  virtual void _CopyValue(KXOption&) const {}
};

class KXOptionString : public KXOption {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXOptionString)

 public:
  KXString GetValue() const { return Getvalue(); }

 protected:
  KXOption* _NewOption() const override { return new KXOptionString; }
  void _CopyValue(KXOption& copy) const override;
};

class KXOptionDouble : public KXOption {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXOptionDouble)

 public:
  double GetValue() const { return Getvalue(); }

 protected:
  KXOption* _NewOption() const override { return new KXOptionDouble; }
  void _CopyValue(KXOption& copy) const override;
};

class KXOptionInt : public KXOption {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXOptionInt)

 public:
  int GetValue() const { return Getvalue(); }

 protected:
  KXOption* _NewOption() const override { return new KXOptionInt; }
  void _CopyValue(KXOption& copy) const override;
};

class KXOptionSpec : public KXOption {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXOptionSpec)

 public:
  /// The active model object of "value" (a link followed); empty when none.
  R<KXSpecification> GetValue() const;

 protected:
  KXOption* _NewOption() const override { return new KXOptionSpec; }
  void _CopyValue(KXOption& copy) const override;
};
