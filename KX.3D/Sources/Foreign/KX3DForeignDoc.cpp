#include "KX3DForeignDoc.h"

#include "Scene/KX3DCast.h"
#include "KX3DImportedGraph.h"
#include "KX3DMaterial.h"
#include "KXFilePath.h"
#include "KXOBJParser.h"
#include "KXSTLParser.h"
#include "KXSVGParser.h"
#include "KXTHashtable.h"
#include "KXVRMLParser.h"

namespace {

void CollectMaterials(KX3DObject* object, KXTHashtable<R<KXObject>>& seen, KX3DDocVisu& doc) {
  if (!object || seen.Contains(R<KXObject>(object))) return;
  seen.Insert(R<KXObject>(object));
  KX3DMaterial* material = object->material.Get();
  if (material && !seen.Contains(R<KXObject>(material))) {
    seen.Insert(R<KXObject>(material));
    doc.objects.Add(R<KXObject>(material));
  }
  if (KX3DGroup* group = KX3DAsGroup(object))
    for (KX3DReference const& child : group->children) CollectMaterials(child.object.Get(), seen, doc);
}

}  // namespace

void KX3DHoldMaterials(R<KX3DObject> const& root, KX3DDocVisu& doc) {
  KXTHashtable<R<KXObject>> seen;
  CollectMaterials(root.Get(), seen, doc);
}

void KX3DShowImported(KX3DScene& scene, KX3DGroup& root, KXVector3 const& sight, KXVector3 const& up) {
  root.ComputeBS();
  scene.SetObject(R<KX3DObject>(&root));
  scene.viewpoint.SetSight(sight);
  scene.viewpoint.up = up;
  scene.viewpoint.Reframe(root.sphere);
}

int KX3DLoadForeign(KX3DForeignFormat format, KXString const& name, KXStream& stream, R<KX3DDoc>& doc) {
  auto* root = new KX3DGroup;
  KX3DDocVisu* visu = nullptr;
  int failed = 1;
  switch (format) {
    case KX3DForeignFormat::OBJ:
      failed = KXOBJParser::Parse(stream, *root);
      break;
    case KX3DForeignFormat::STL:
      failed = KXSTLParser::Parse(stream, *root);
      break;
    case KX3DForeignFormat::SVG:
      // The reader adds the materials it makes to the document's objects.
      visu = new KX3DDocVisu;
      visu->objects.Add(R<KXObject>(root));
      failed = KXSVGParser::Parse(stream, *root, visu->objects);
      break;
    case KX3DForeignFormat::WRL:
      failed = KXVRMLParser::Parse(stream, *root, KXFilePath(name).dirname());
      break;
  }
  if (failed) {
    // The graph and the materials it holds go first; the document then
    // deletes what is left of its objects (the others read null).
    KX3DDeleteImported(R<KX3DObject>(root));
    delete visu;
    return 1;
  }
  if (!visu) {
    visu = new KX3DDocVisu;
    KX3DHoldMaterials(R<KX3DObject>(root), *visu);
  }
  doc = visu;
  if (format == KX3DForeignFormat::SVG) visu->scene.sceneKind = 0;
  KX3DShowImported(visu->scene, *root, KXVector3(1, 0, -0.5f), KXVector3(0, 0, 1));
  return 0;
}
