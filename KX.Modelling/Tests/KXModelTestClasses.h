#pragma once
// Small data-model classes for the model's tests, with their property
// descriptors declared by hand, and a change-log item that counts how many
// times each object is saved.

#include <map>

#include "KXChangeLog.h"
#include "KXFactories.h"
#include "KXLinkBase.h"
#include "KXMathFactory.h"
#include "KXVariable.h"
#include "KXModelObject.h"
#include "KXModelObjectIntrospector.h"
#include "KXValue.h"

/// A part with one property of each kind and four lists. "count" (type 1,
/// default 7), "width" (type 4, default 2.5), "title" (type -1, default
/// "part"), "shape" (type 1); lists "Parts" (type 1), "Refs" (type -1),
/// "Tags" and "Codes".
class KXTestPart : public KXSpecification {
  KX_DECLARE_TYPE()

 public:
  KXSpecificationProperty<int>::KXInstance count;
  KXSpecificationProperty<double>::KXInstance width;
  KXSpecificationProperty<KXString>::KXInstance title;
  SpecProperty::KXInstance shape;
  SpecListProperty::KXInstance Parts;
  SpecListProperty::KXInstance Refs;
  KXSpecificationPropertyList<KXString>::KXInstance Tags;
  KXSpecificationPropertyList<int>::KXInstance Codes;

  int GetcountDefault() const { return 7; }
  double GetwidthDefault() const { return 2.5; }
  KXString GettitleDefault() const { return KXString(u"part"); }
  R<KXSpecification> GetshapeDefault() const { return R<KXSpecification>(); }

  static KXSpecificationProperty<int> const countProperty;
  static KXSpecificationProperty<double> const widthProperty;
  static KXSpecificationProperty<KXString> const titleProperty;
  static SpecProperty const shapeProperty;
  static SpecListProperty const PartsProperty;
  static SpecListProperty const RefsProperty;
  static KXSpecificationPropertyList<KXString> const TagsProperty;
  static KXSpecificationPropertyList<int> const CodesProperty;
};

/// A class with its own "width" (default 9) and "title" (default "other")
/// and a "Parts" list, for the "childSpec" chain.
class KXTestOther : public KXSpecification {
  KX_DECLARE_TYPE()

 public:
  KXSpecificationProperty<double>::KXInstance width;
  KXSpecificationProperty<KXString>::KXInstance title;
  SpecListProperty::KXInstance Parts;

  double GetwidthDefault() const { return 9; }
  KXString GettitleDefault() const { return KXString(u"other"); }

  static KXSpecificationProperty<double> const widthProperty;
  static KXSpecificationProperty<KXString> const titleProperty;
  static SpecListProperty const PartsProperty;
};

/// A value that answers a number and a text set by the test, and can be
/// switched off.
class KXTestValue : public KXValue {
  KX_DECLARE_TYPE()

 public:
  explicit KXTestValue(double number = 0, KXString text = KXString()) : number(number), text(text) {}
  KXString EvalString() override { return text; }
  double EvalDouble() override { return number; }
  int IsSpecActivated() const override { return active; }

  double number;
  KXString text;
  int active = 1;
};

/// A link to a target set by the test.
class KXTestLink : public KXLinkBase {
  KX_DECLARE_TYPE()

 public:
  explicit KXTestLink(R<KXSpecification> const& target = R<KXSpecification>()) {
    if (target) (void)_SetTarget(target, 0);
  }
  void SetTarget(R<KXSpecification> const& target) { (void)_SetTarget(target, 0); }
  R<KXLinkBase> GetLink(R<KXDocument> const&) const override { return R<KXLinkBase>(this); }
  int UpdateLink(int& changed) override {
    changed = 0;
    return 0;
  }
  /// The type of the last invalidation received.
  int lastType = 0;
  void Invalidate(int type) override {
    lastType = type;
    KXLinkBase::Invalidate(type);
  }
  int updates = 0;
  int Update() override {
    ++updates;
    return KXLinkBase::Update();
  }
};

/// A variable of kind double holding what it is given.
class KXTestVariable : public KXVariable {
  KX_DECLARE_TYPE()

 public:
  explicit KXTestVariable(KXAttribute::Type type) : KXVariable(type) {}
  void SetValue(double value, int) override {
    number = value;
    Invalidate(1);
  }
  KXString EvalString() override { return KXString(); }
  double EvalDouble() override { return number; }
  double number = 0;
};

/// A math factory that makes test variables.
class KXTestMathFactory : public KXMathFactory {
  KX_DECLARE_TYPE()

 public:
  R<KXVariable> CreateVariable(KXString const& name, KXAttribute::Type type) override {
    auto* variable = new KXTestVariable(type);
    if (!name.IsEmpty()) variable->SetID(name);
    Specifications.AddValue(*this, R<KXSpecificationBase>(variable), 1);
    return R<KXVariable>(variable);
  }
};

/// The count and the propagate flag of the father's entry in the child's
/// father table: 0 and -99 when it has none.
inline int KXTestFatherCount(KXSpecificationBase const& child, KXSpecificationBase const& father) {
  int found;
  auto const* info = child.GetFatherTable().Get(R<KXSpecificationBase>(&father), found);
  return found ? info->count : 0;
}
inline int KXTestFatherPropagate(KXSpecificationBase const& child, KXSpecificationBase const& father) {
  int found;
  auto const* info = child.GetFatherTable().Get(R<KXSpecificationBase>(&father), found);
  return found ? info->propagate : -99;
}

/// Registers the test classes (and the value holders) with the introspector, once.
void KXTestRegisterModel();

/// Counts the change-log saves of each object while a change log is current.
class KXTestSaveCounter {
 public:
  KXTestSaveCounter();
  ~KXTestSaveCounter();
  /// Saves of the object since the counter began.
  int Saves(KXObject const* object) const;
  int Total() const;

  static std::map<KXObject const*, int>* current;

 private:
  std::map<KXObject const*, int> _counts;
  std::map<KXObject const*, int>* _previous;
};
