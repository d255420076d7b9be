#include "KX3DShadow.h"

#include "KX3DPainter.h"
#include "KX3DTexture.h"
#include "KXError.h"
#include "KXStreamAccess.h"
#include "KXStreamBufferMemory.h"
#include "KXUIImageData.h"

KX_DEFINE_TYPE(KX3DShadow, KX3DObjectPainted)

namespace {

char const kSource[] = "KX.3D/Sources/RayTracing/KX3DShadow";

/// The square lies this far above the floor.
constexpr KXFloat kLift = 10;

}  // namespace

KX3DShadow::KX3DShadow() {
  _material.diffusion = 1.0f;
  _material.opacity = 0.95f;
  _material.textureOperator.scaleX = 1;
  _material.textureOperator.scaleY = 1;
  _material.texture = new KX3DTexture(image);
}

KX3DShadow::~KX3DShadow() = default;

int KX3DShadow::Create(KXString const& name, KXBox const& box, R<KX3DShadow>& shadow) {
  shadow = nullptr;
  R<KXStream> stream;
  if (KXStreamAccess::GetStream(name + KXString(u".kxs"), stream, R<KXStreamCallback>())) return 1;
  KXObjectDeleteHandler<KXStream> const owned(stream);
  auto* made = new KX3DShadow;
  if (made->Create(box, *stream)) {
    delete made;
    return 1;
  }
  shadow = made;
  return 0;
}

int KX3DShadow::Create(KXBox const& box, KXStream& stream) {
  uint32_t magic = 0, version = 0;
  if (stream.ReadUInt(magic)) return 1;
  if (magic != kMagic) {
    KXError::SetNonSystemError(kSource, __LINE__, "InvalidData");
    return 1;
  }
  if (stream.ReadUInt(version)) return 1;
  if (version > kVersion) {
    KXError::SetNonSystemError(kSource, __LINE__, "InvalidVersion") << KXInteger(kVersion) << KXInteger(version);
    return 1;
  }
  KXPoint3 position((box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, box.min.z);
  KXFloat half = 0;
  if (stream.ReadFloat(half)) return 1;
  if (version == 2 && (stream.ReadFloat(position.x) || stream.ReadFloat(position.y) || stream.ReadFloat(position.z)))
    return 1;

  // The decoder wants a positioned stream: the rest of the file in memory.
  KXStreamBufferMemory bytes;
  if (stream.CopyTo(bytes) || bytes.SetPos64(0)) return 1;
  KXUIImageData mask;
  if (mask.Load(bytes)) return 1;
  KXUIColor* pixels = mask.GetPixels();
  KXInteger const count = mask.GetWidth() * mask.GetHeight();
  for (KXInteger i = 0; i < count; ++i) pixels[i] = KXUIColor((255u - (pixels[i].value & 0xFFu)) << 24);
  if (image.SetImageData(mask)) return 1;

  position.z += kLift;
  sphere = KXSphere(half, position);
  return 0;
}

int KX3DShadow::Paint(KX3DPainter& painter) {
  (void)painter.SetMaterial(R<KX3DMaterial>(&_material));
  KXFloat const s = sphere.radius, x = sphere.centre.x, y = sphere.centre.y, z = sphere.centre.z;
  KXFloat const corners[4][4] = {{x - s, y - s, 0, 0}, {x - s, y + s, 0, 1}, {x + s, y + s, 1, 1}, {x + s, y - s, 1, 0}};
  KX3DPainter::TexturedVertex vertices[4];
  for (int i = 0; i < 4; ++i) {
    vertices[i].x = corners[i][0];
    vertices[i].y = corners[i][1];
    vertices[i].z = z;
    vertices[i].nz = 1;
    vertices[i].u = corners[i][2];
    vertices[i].v = corners[i][3];
  }
  (void)painter.SetZMode(KX3DPainter::ZTest);
  painter.SetLightningMode(KX3DPainter::Unlit);
  return painter.Draw3DFan(vertices, 2, nullptr);
}
