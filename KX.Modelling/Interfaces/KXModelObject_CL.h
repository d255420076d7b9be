#pragma once
// KXSpecification_CL: the change-log item of every model class without one
// of its own, and the base of the items that append fields of their own.
// Its record holds the object's whole state: identity, every registered
// property and list, ownership and fathers, with references to other
// objects as change-log IDs, so that a rollback replaces the state and
// reconnects objects deleted and made again meanwhile.
//
// The record (little-endian; strings as a 16-bit count of UTF-16 units and
// the units; change-log IDs as int32, -1 for none):
//   int32 magic 0x00180381, int32 version 2, int32 result flag, label, ID,
//   int32 spare, declarative object's ID,
//   strings: count, then (name, value) pairs,
//   doubles: count, then (name, IEEE double) pairs,
//   properties defined by model objects: count, then (name, ID) pairs,
//   integers: count, then (name, int32) pairs,
//   integer lists, string lists, model-object lists: count, then (name,
//     member count, members) groups,
//   duplicated-from ID, aggregating owner's ID,
//   fathers: count, then (ID, count, propagate) triples.
// The record never leaves the process; doubles are kept whole.

#include "KXChangeLog.h"
#include "KXModelObject.h"

class KXStream;
class KXStreamCursor;

class KXSpecification_CL : public KXChangeLogItem {
  KX_DECLARE_TYPE()

 public:
  static constexpr int kMagic = 0x00180381;
  static constexpr int kVersion = 2;

  explicit KXSpecification_CL(KXString const& name) : KXChangeLogItem(name) {}
  ~KXSpecification_CL() override;

  /// Reads one record and puts the object back into the saved state, under
  /// the forced invalidation type 1. 0, or 1 with the reason (a bad magic,
  /// version or count, a short read, a failing set); the steps before a
  /// failure keep their effect.
  [[nodiscard]] int Rollback(KXStreamCursor& stream, R<KXObject> const& object) override;
  /// A new, out-of-date object of the item's class: 0, or 1 with
  /// "KXSpecification_CL.NotAbleToInstanciateObjectFromClassName".
  [[nodiscard]] int Instanciate(KXObject*& object) override;
  /// Writes the record: 0, or 1 as soon as a write fails.
  [[nodiscard]] int Save(R<KXObject> const& object, KXStream& stream) override;

  /// The object's change-log ID; a design object the log does not know yet
  /// is registered first. -1 for none.
  static KXInteger LogGetID(R<KXSpecification> const& spec);

  // The clearing steps of a rollback: on the instances directly, without
  // saving and without deleting any object. 0, or 1 when the introspector
  // has no table of the kind for the class.
  [[nodiscard]] static int _UndefineAllString(R<KXSpecification>& spec);
  [[nodiscard]] static int _UndefineAllDouble(R<KXSpecification>& spec);
  [[nodiscard]] static int _UndefineAllInteger(R<KXSpecification>& spec);
  [[nodiscard]] static int _UndefineAllSpecification(R<KXSpecification>& spec);
  [[nodiscard]] static int _UndefineAllIntegerList(R<KXSpecification>& spec);
  [[nodiscard]] static int _UndefineAllStringList(R<KXSpecification>& spec);
  [[nodiscard]] static int _UndefineAllSpecificationList(R<KXSpecification>& spec);
};

/// Makes the item for a class name; registered as "KXSpecification_CL".
KXChangeLogItem* KXCreateSpecificationItem(KXString const& className);
