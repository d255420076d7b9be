#include "KX3DDocStreamerKX3.h"

#include <cmath>

#include "KX3DDocVisu.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DScene.h"
#include "KX3Format.h"
#include "KXError.h"
#include "KXStreamBufferMemory.h"

KX_DEFINE_TYPE(KX3DDocStreamerKX3, KX3DDocStreamer)

namespace {

char const kSource[] = "KX.3D/Sources/Documents/KX3DDocStreamerKX3";


}  // namespace

KX3DDocStreamerKX3::~KX3DDocStreamerKX3() = default;

int KX3DDocStreamerKX3::TestOpen() { return 0; }

int KX3DDocStreamerKX3::TestSave(R<KX3DDoc> const&) { return 0; }

int KX3DDocStreamerKX3::Load(KXString const& name, KXStream& stream, R<KX3DDoc>& doc) {
  auto* visu = new KX3DDocVisu;
  doc = visu;
  KX3Format format;
  format.address = name;
  R<KXObject> root;
  if (format.UnstreamAll(stream, root, &visu->materials, &visu->materialNames, &visu->objects)) return 1;
  if (!root) {
    KXError::SetNonSystemError(kSource, __LINE__, "OpenKX3.Empty") << name;
    return 1;
  }
  KX3DScene& scene = visu->scene;
  if (root->GetType().Is(KX3DScene::GetClassType())) {
    auto* read = static_cast<KX3DScene*>(root.Get());
    scene.SetObject(read->GetObject());
    scene.cameras = read->cameras;
    scene.cellManager = read->cellManager;
    scene.location = read->location;
    scene.radiosity = read->radiosity;
    scene.viewpoint = read->viewpoint;
    delete read;
  } else if (root->GetType().Is(KX3DGroup::GetClassType())) {
    auto* group = static_cast<KX3DGroup*>(root.Get());
    scene.viewpoint.eye = DefaultEye();
    scene.viewpoint.SetSight(KXVector3(1, 0, -0.5f));
    scene.viewpoint.up = KXVector3(0, 0, 1);
    scene.SetObject(R<KX3DObject>(group));
    group->ComputeBS();
    scene.viewpoint.Reframe(group->sphere);
  }
  R<KX3DObject> const object = scene.GetObject();
  if (object) {
    if (object->GetType().Is(KX3DGroup::GetClassType())) static_cast<KX3DGroup*>(object.Get())->ComputeBS();
    KXFloat const radius = object->sphere.radius;
    scene.sceneKind = radius >= kLargeRadius || std::isnan(radius) ? 1 : 2;
  }
  return 0;
}

int KX3DDocStreamerKX3::Save(R<KX3DDoc> const& doc, KXStream& stream) {
  KXTDictionary<R<KX3DMaterial>, KXString> names;
  KXTDictionary<KXString, R<KX3DMaterial>> library;
  if (doc && doc->GetType().Is(KX3DDocVisu::GetClassType())) {
    auto* visu = static_cast<KX3DDocVisu*>(doc.Get());
    for (KXInteger i = 0; i < visu->materials.GetCount(); ++i)
      names.Set(visu->materials.ValueAt(i), visu->materials.KeyAt(i));
    library = visu->materialNames;
  }
  KXStreamBufferMemory memory;
  KX3Format format;
  if (!doc || format.StreamAll(memory, R<KXObject>(doc->Get3DScene()), &names, &library)) {
    if (!doc) KXError::SetNonSystemError(kSource, __LINE__, "Save.NoDocument");
    KXError::Display();
    return 1;
  }
  if (memory.SetPos64(0)) return 1;
  return memory.CopyTo(stream);
}
