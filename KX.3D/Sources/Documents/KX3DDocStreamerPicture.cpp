#include "KX3DDocStreamerPicture.h"

#include "KX3DDocVisu.h"
#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DPainter.h"
#include "KX3DScene.h"
#include "KX3DTexture.h"
#include "KXError.h"
#include "KXUIImageData.h"

KX_DEFINE_TYPE(KX3DDocStreamerPicture, KX3DDocStreamer)

namespace {

char const kSource[] = "KX.3D/Sources/Documents/KX3DDocStreamerPicture";

/// The rectangle (-w, -h) to (w, h) in the plane z = 0 facing +z, with the
/// picture's top-left corner at (-w, h).
void BuildRectangle(double w, double h, KX3DGeometryModel& model) {
  double const corners[4][2] = {{-w, h}, {w, h}, {-w, -h}, {w, -h}};
  double const uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    KXInteger const index = model.AddVertex(corners[i][0], corners[i][1], 0);
    model.vertices[index].normal = KXDVector3(0, 0, 1);
    model.uv1.Add(KXDPoint2(uv[i][0], uv[i][1]));
  }
  for (KXInteger const index : {0, 2, 1, 2, 1, 3}) model.indices.Add(index);
  model.triangleCount = 2;
}

}  // namespace

KX3DDocStreamerPicture::~KX3DDocStreamerPicture() = default;

int KX3DDocStreamerPicture::TestOpen() { return 0; }

int KX3DDocStreamerPicture::TestSave(R<KX3DDoc> const&) { return 0; }

int KX3DDocStreamerPicture::Load(KXString const& name, KXStream&, R<KX3DDoc>& doc) {
  auto* material = new KX3DMaterial;
  material->diffusion = 1;
  material->texture = new KX3DTexture(name);
  material->textureOperator.mode = KX3DTextureOperator::Cube;
  material->textureOperator.scaleX = 1;
  material->textureOperator.scaleY = 1;
  material->textureOperator.offsetX = 0;
  material->textureOperator.offsetY = 0;
  KXUIImageData pixels;
  if (material->texture->GetImageData(pixels)) {
    delete material;
    return 1;
  }

  auto* visu = new KX3DDocVisu;
  doc = visu;
  visu->objects.Add(R<KXObject>(material));
  KX3DScene& scene = visu->scene;
  scene.sceneKind = 0;
  scene.viewpoint.eye = KXPoint3(0, -1400, 0);
  scene.viewpoint.SetSight(KXVector3(0, 0, -1));
  scene.viewpoint.up = KXVector3(0, 1, 0);

  KX3DGeometryModel model;
  BuildRectangle(static_cast<double>(pixels.GetWidth()), static_cast<double>(pixels.GetHeight()), model);
  auto* mesh = new KX3DGeometry;
  if (mesh->Set(model)) {
    delete mesh;
    return 1;
  }
  mesh->flags &= ~KXUInteger(KX3DObject::Solid);
  mesh->material = material;

  auto* group = new KX3DGroup;
  group->children.Add(KX3DReference(R<KX3DObject>(mesh)));
  scene.SetObject(R<KX3DObject>(group));
  group->ComputeBS();
  scene.viewpoint.Reframe(group->sphere);
  return 0;
}

int KX3DDocStreamerPicture::Save(R<KX3DDoc> const& doc, KXStream& stream) {
  if (!doc) {
    KXError::SetNonSystemError(kSource, __LINE__, "Save.NoDocument");
    return 1;
  }
  KXUIImageData image;
  if (image.Create(kSaveWidth, kSaveHeight)) return 1;
  if (KX3DPainter::CreateImage(doc->Get3DScene(), image, KXString(u"KX3DPainterSoft"), -1,
                               R<KX3DMaterialShader>(), R<KXObject>()))
    return 1;
  return image.Save(stream, Codec());
}
