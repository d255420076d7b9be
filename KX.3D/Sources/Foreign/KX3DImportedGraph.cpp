#include "KX3DImportedGraph.h"

#include "Scene/KX3DCast.h"
#include "KX3DMaterial.h"

namespace {

/// Collects the distinct objects below the object and their materials.
void Collect(KX3DObject* object, KXTHashtable<R<KXObject>>& objects, KXTHashtable<R<KXObject>>& materials) {
  if (!object || objects.Contains(R<KXObject>(object))) return;
  objects.Insert(R<KXObject>(object));
  if (object->material.Get()) materials.Insert(R<KXObject>(object->material.Get()));
  if (KX3DGroup* group = KX3DAsGroup(object))
    for (KX3DReference const& child : group->children) Collect(child.object.Get(), objects, materials);
}

}  // namespace

void KX3DDeleteImported(R<KX3DObject> const& root) {
  KXTHashtable<R<KXObject>> objects, materials;
  Collect(root.Get(), objects, materials);
  KX3DGroup::DeleteAll(root, 1);
  for (KXInteger i = 0; i < materials.GetCount(); ++i) delete materials.At(i).Get();
}
