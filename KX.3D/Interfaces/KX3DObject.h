#pragma once
// KX3DObject: the root of the 3D scene graph. Meshes, groups, self-painting
// objects and the kernel's items all derive from it. An object carries a
// bounding sphere in its own coordinates (computed by its owner, -1 until
// then), an optional material it does not own, and three flags.
//
// The scene graph holds its objects through non-owning references: groups do
// not own their children and objects do not own their materials, so a graph
// is deleted explicitly (KX3DGroup::DeleteAll) and a deleted object makes
// every reference to it read null.

#include "KXBox.h"
#include "KXObject.h"
#include "KXSphere.h"
#include "KXType.h"

class KX3DMaterial;

class KX3DObject : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// Bits of flags.
  enum Flag : KXUInteger {
    Visible = 1,  // drawn, with what lies below it
    Pick = 2,     // admitted to ray picking
    Solid = 4,    // one-sided: picking hits front faces only
  };

  KX3DObject() = default;
  ~KX3DObject() override;

  /// Fills box in the object's own coordinates and returns 0 when the object
  /// knows its box without its content; otherwise non-zero, box untouched.
  /// The base answers 2: an object's box comes from its content.
  [[nodiscard]] virtual int GetBox(KXBox& box);

  /// Whether the object's class is, or derives from, the class of that name.
  /// Lets the graph operations recognise kinds built in higher modules (the
  /// group loader, trees) without including them.
  bool IsKindOf(char16_t const* className) const;

  /// Bounding sphere in the object's coordinates; radius -1 while unknown.
  KXSphere sphere;
  /// Material applied to the object; not owned.
  R<KX3DMaterial> material;
  /// Visible | Pick | Solid at construction.
  KXUInteger flags = Visible | Pick | Solid;
};
