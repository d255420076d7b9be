#pragma once
// KX3DReference: one child slot of a group, the placed object and the
// transform from its coordinates into the group's. The transform's kind is
// kept beside it so that composing transforms along a path skips identity
// steps. A plain value, copied whole.

#include "KX3DObject.h"
#include "KXTransform3.h"

class KX3DReference {
 public:
  /// Classification of the transform, kept by SetTransfo.
  enum Kind : KXInteger {
    General = 0,      // anything else
    Rigid = 4,        // the three axis rows have unit length (within 1e-6)
    Translation = 6,  // the 3x3 part is exactly the identity
    Identity = 7,     // exactly the identity
  };

  /// Null object, identity transform.
  KX3DReference() = default;
  /// That object under the identity.
  explicit KX3DReference(R<KX3DObject> const& object) : object(object) {}
  /// That object under the transform (classified by SetTransfo).
  KX3DReference(R<KX3DObject> const& object, KXTransform3 const& transform);

  /// Stores the matrix and classifies it (kind and scale). Elements 3, 7,
  /// 11 and 15 play no part.
  void SetTransfo(KXTransform3 const& transform);
  /// m = transform x m, in single precision; nothing for the identity kind.
  /// Applied from the root down a path, gives the leaf-to-root transform.
  void AddTransfo(KXTransform3& m) const;
  /// The object's sphere in the parent's coordinates: radius -1 for a null
  /// object, the object's sphere itself for the identity kind, otherwise
  /// through the transform (a negative radius stays negative).
  KXSphere GetBS() const;

  /// The placed child; not owned.
  R<KX3DObject> object;
  KXInteger transformKind = Identity;
  /// Largest length of the three axis rows; 1 for kinds 6 and 7.
  KXFloat scale = 1;
  /// Child coordinates to parent coordinates.
  KXTransform3 transform;
};
