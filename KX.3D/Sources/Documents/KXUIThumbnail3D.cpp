#include "KXUIThumbnail3D.h"

#include "KX3DGroup.h"
#include "KX3DImportedGraph.h"
#include "KX3DRayRender.h"
#include "KX3DScene.h"
#include "KX3Format.h"
#include "KXError.h"
#include "KXFilePath.h"
#include "KXVRMLParser.h"

KX_DEFINE_TYPE(KXUIThumbnail3D, KXUIThumbnailFactory)

KXString const KXUIThumbnail3D::KX3(u"KX3");
KXString const KXUIThumbnail3D::WRL(u"WRL");
KXString const KXUIThumbnail3D::OBJ(u"OBJ");

namespace {

char const kSource[] = "KX.3D/Sources/Documents/KXUIThumbnail3D";

}  // namespace

KXUIThumbnail3D::~KXUIThumbnail3D() = default;

int KXUIThumbnail3D::GetType(KXTList<KXString>& kinds) {
  kinds.Add(KX3);
  kinds.Add(WRL);
  kinds.Add(OBJ);
  return 0;
}

int KXUIThumbnail3D::CreateThumbnail(KXString const& name, KXString const& kind, KXStream& stream,
                                     KXUIImageData& out) {
  if (kind == KX3) return _Native(stream, out);
  if (kind == WRL) return _VRML(stream, out);
  KXError::SetNonSystemError(kSource, __LINE__, "HandleThumbnail.UnkownType") << name;
  return 1;
}

int KXUIThumbnail3D::_Native(KXStream& stream, KXUIImageData& out) {
  KX3Format format;
  R<KXObject> root;
  KXTList<R<KXObject>> created;
  int result = format.UnstreamAll(stream, root, nullptr, nullptr, &created);
  if (result == 0 && root && root->GetType().Is(KX3DScene::GetClassType())) {
    R<KX3DScene> const scene(static_cast<KX3DScene*>(root.Get()));
    R<KX3DObject> const object = scene->GetObject();
    if (object && object->GetType().Is(KX3DGroup::GetClassType())) static_cast<KX3DGroup*>(object.Get())->ComputeBS();
    result = KX3DRayRender::GenerateThumbnail(scene, out);
    KX3DGroup::DeleteAll(object, 1);
  }
  // What the reader made (materials and their textures too); objects
  // deleted with the graph read as null.
  for (R<KXObject> const& made : created) delete made.Get();
  delete root.Get();
  return result;
}

int KXUIThumbnail3D::_VRML(KXStream& stream, KXUIImageData& out) {
  auto* group = new KX3DGroup;
  int result = KXVRMLParser::Parse(stream, *group, KXFilePath());
  if (result == 0) {
    KX3DScene scene;
    scene.SetObject(R<KX3DObject>(group));
    group->ComputeBS();
    scene.viewpoint.Reframe(group->sphere);
    result = KX3DRayRender::GenerateThumbnail(R<KX3DScene>(&scene), out);
    scene.SetObject(R<KX3DObject>());
  }
  KX3DDeleteImported(R<KX3DObject>(group));
  return result;
}
