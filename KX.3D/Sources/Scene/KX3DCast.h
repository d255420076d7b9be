#pragma once
// Type tests of the scene graph's objects, on their class type records so
// that kinds derived in other modules are accepted too.

#include "KX3DGeometry.h"
#include "KX3DGroup.h"

/// The object as a group (or a kind of group); null otherwise.
inline KX3DGroup* KX3DAsGroup(KXObject* object) {
  return object && object->GetType().Is(KX3DGroup::GetClassType()) ? static_cast<KX3DGroup*>(object) : nullptr;
}

/// The object as a geometry (or a kind of geometry); null otherwise.
inline KX3DGeometry* KX3DAsGeometry(KXObject* object) {
  return object && object->GetType().Is(KX3DGeometry::GetClassType()) ? static_cast<KX3DGeometry*>(object)
                                                                      : nullptr;
}
