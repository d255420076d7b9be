#pragma once
// KXSpecificationBase: the root of every element of the design model. It
// gives an element its identity (ID and label), its place in the dependency
// graph (the fathers of an element are the elements that use it, each with a
// count of declarations and a propagate flag), the invalidation flags that
// tell the update whether the element must be rebuilt, and the bookkeeping
// of ownership (aggregating owner, declarative model object, the element it
// was duplicated from).
//
// Invalidation is how a change reaches everything that depends on it: an
// element that goes from up to date (flags 0) to out of date tells the
// fathers whose propagate flag is set, which tell theirs, and so on; an
// element already out of date only gathers the new bits. Three process-wide
// switches shape it: ignoring invalidation (KXDesactiveInvalidation), a
// forced invalidation type used instead of every requested one
// (KXForceInvalidationType, which undo runs under), and broken propagation,
// which lets one element change without its fathers learning of it.
//
// Every state change of this class is saved to the current change log
// before and after it, unless the element is a build result. The father
// table keeps entries of fathers that were deleted while a rollback ran;
// they are skipped and pruned whenever the table is walked. Walks that
// follow links or recurse into fathers keep a set of what they visited, so a
// cycle in the graph ends them. Model code runs on the main thread only: the
// switches and tables here have no locks.

#include "KXObject.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTList.h"
#include "KXType.h"

class KXSpecificationBase : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// One father of an element: how many times it declared the relation and
  /// not yet removed it, and whether invalidating the element reaches it.
  struct InfoFather {
    KXInteger count = 0;
    KXInteger propagate = 0;
  };
  typedef KXTDictionary<R<KXSpecificationBase>, InfoFather> FatherTable;

  /// Invalidation bits this class gives a meaning to: a general change (what
  /// a request of 0 means), and the bit a target adds when it tells a link.
  static constexpr int kInvalidGeneral = 1;
  static constexpr int kInvalidFromTarget = 0x100000;

  /// Out of date (flags 1), not a result, without ID, label or fathers.
  KXSpecificationBase();
  ~KXSpecificationBase() override;

  // Virtual operations of every element.

  /// Deletes the element's children before the element goes. Does nothing here.
  virtual void RecursiveDeleteChildren();
  /// Rebuilds the element when it is out of date: 0, or 1 on failure.
  [[nodiscard]] virtual int Update() = 0;
  /// Builds the element's results: 0, or 1 on failure.
  [[nodiscard]] virtual int Build() = 0;
  [[nodiscard]] virtual int SmartBuild() = 0;
  /// Marks the element out of date with the bits of the type (see the file
  /// comment) and tells its fathers when it was up to date.
  virtual void Invalidate(int type);
  /// 1 when the element is active.
  virtual int IsSpecActivated() const = 0;
  /// 1 when the live fathers' counts add up to at most 1: the element is used
  /// by at most one holder and may be deleted.
  virtual int IsDeleteable() const;
  /// The bits an invalidation of the requested type sets: the type itself, 1
  /// for 0; -1 makes the invalidation do nothing.
  virtual int GetInvalidationType(int type) const;
  /// Makes a label for an element that has none. Does nothing here.
  virtual void GetNewName();

  // Identity.

  /// The ID; the first read of an element without one creates a new key and
  /// sets it (a logged change).
  KXString const& GetID() const;
  KXString const& GetName() const { return GetID(); }
  /// Saves, registers the ID in the element's document (else the current
  /// one; a refusal there is ignored), stores it, saves.
  void SetID(KXString const& id);
  /// The label; when it is empty and generate is non-zero, GetNewName first.
  KXString const& GetLabel(int generate = 0) const;
  void SetLabel(KXString const& label);

  // Ownership and history (each: save, store, save).

  void SetIsAggregatedBy(R<KXObject> const& owner);
  R<KXObject> const& GetIsAggregatedBy() const { return _aggregatedBy; }
  void SetDeclarativeSpec(R<KXObject> const& spec);
  R<KXObject> const& GetDeclarativeSpec() const { return _declarativeSpec; }
  /// The int does not change what is stored.
  void SetDuplicatedFrom(R<KXSpecificationBase> const& from, int unused);
  /// The stored reference; a link stored there is brought up to date and
  /// answers with its target (a path answers with itself).
  R<KXSpecificationBase> GetDuplicatedFrom() const;

  // Fathers: the receiver is the father, the argument the element whose
  // table changes. Nothing happens for a null or deleted child; while a
  // rollback runs RemoveFather does nothing, and SetFather only acts when the
  // receiver or the child is a result.

  /// Adds one declaration of the receiver to the child's table and sets the
  /// entry's propagate flag.
  void SetFather(R<KXSpecificationBase> const& child, int propagate);
  /// Removes one declaration; the entry goes with its last one.
  void RemoveFather(R<KXSpecificationBase> const& child);
  /// The fathers with a propagate flag, a link replaced by its own fathers.
  void GetFathers(KXTList<R<KXSpecificationBase>>& list) const;
  /// Those of the type (or derived); other links are searched through.
  void GetFathers(KXType const& type, KXTList<R<KXSpecificationBase>>& list) const;
  /// Every live father, whatever its flag; a link replaced by its live target.
  void GetAllFathers(KXTList<R<KXSpecificationBase>>& list) const;
  /// The fathers with a propagate flag, links as they are.
  void GetDirectFathers(KXTList<R<KXSpecificationBase>>& list) const;
  /// The first father with a propagate flag of the type, or the live target
  /// of such a father that is a link, when it is of the type; null when none.
  R<KXSpecificationBase> GetFather(KXType const& type) const;
  /// GetFather, else the same asked of each father, depth first.
  R<KXSpecificationBase> GetFatherRecursive(KXType const& type) const;
  /// The model object itself: this model holds no links made on demand.
  R<KXSpecificationBase> GetSpecificationAsLinkIfNeccesary(R<KXSpecificationBase> const& spec, int mode) const;
  /// The table itself, dead entries pruned first.
  FatherTable const& GetFatherTable() const;

  // Invalidation switches (process-wide).

  /// Sets the switch that turns Invalidate off; returns its previous value.
  /// The data-model schema's container of each class: class name to the
  /// name of the document container its objects go to.
  static KXTDictionary<KXString, KXString> _typeContainer;

  static int IgnoreInvalidation(int on);
  /// Every Invalidate uses this type until it is set to 0.
  static void ForceInvalidationType(int type);
  static int GetForcedInvalidationType();
  /// Detaches the element's fathers until RestablishPropagation, so that its
  /// changes reach nobody; nested calls keep the first element. 0, or 1 for a
  /// null or deleted element (nothing changes).
  [[nodiscard]] static int BreakPropagation(R<KXSpecificationBase> const& element);
  /// Ends one BreakPropagation; at the outermost one, every element made out
  /// of date meanwhile is up to date again and the fathers are put back.
  /// Returns 0.
  static int RestablishPropagation();

  // State.

  int GetInvalid() const { return _invalid; }
  void SetInvalid(int flags) { _invalid = flags; }
  int IsResult() const { return _isResult; }
  /// Saves the element to the current change log, unless it is a result.
  void SaveToChangeLog();

  /// Invalidation flags: 0 up to date, else the bits of what changed.
  KXInteger _invalid = 1;
  /// Non-zero for a build result, never saved to the change log.
  KXInteger _isResult = 0;
  /// Non-zero while a batch of changes is under way whose states before and
  /// after are saved by the batch itself: the element's own saves are skipped.
  KXInteger _savesDeferred = 0;
  KXString _label;
  KXString _id;
  /// Carried by the undo record; nothing here reads it.
  KXInteger _spare = 0;
  R<KXSpecificationBase> _duplicatedFrom;
  R<KXObject> _aggregatedBy;
  R<KXObject> _declarativeSpec;
  /// One entry per father; walked in entry order.
  mutable FatherTable _fathers;

 private:
  void _PruneFathers() const;
};

/// While it lives, Invalidate does nothing. Nests: the end puts back the
/// switch as it found it.
class KXDesactiveInvalidation {
 public:
  KXDesactiveInvalidation() : _previous(KXSpecificationBase::IgnoreInvalidation(1)) {}
  virtual ~KXDesactiveInvalidation() { KXSpecificationBase::IgnoreInvalidation(_previous); }
  KXDesactiveInvalidation(KXDesactiveInvalidation const&) = delete;
  KXDesactiveInvalidation& operator=(KXDesactiveInvalidation const&) = delete;

 private:
  int _previous;
};

/// While it lives, every Invalidate uses the type. Does not nest: the end of
/// an inner one ends the outer forcing too.
class KXForceInvalidationType {
 public:
  explicit KXForceInvalidationType(int type) { KXSpecificationBase::ForceInvalidationType(type); }
  virtual ~KXForceInvalidationType() { KXSpecificationBase::ForceInvalidationType(0); }
  KXForceInvalidationType(KXForceInvalidationType const&) = delete;
  KXForceInvalidationType& operator=(KXForceInvalidationType const&) = delete;
};
