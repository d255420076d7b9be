#include "KX3DTexture.h"

#include "KXError.h"
#include "KXStreamAccess.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamCursor.h"
#include "KXUIImage.h"
#include "KXUIImageData.h"

KX_DEFINE_TYPE(KX3DTexture, KXObject)

namespace {

char const kSource[] = "KX.3D/Sources/Scene/KX3DTexture";

/// The counter's key of a stream: its reference block, which stays the same
/// even once the stream was deleted elsewhere.
R<KXObject> Key(KXObjectRefBase const& stream) {
  R<KXObject> key;
  key.SetObject(stream);
  return key;
}

/// Decodes a stream from its current position; a stream without a position
/// is read into memory first.
int Load(KXStream& stream, KXUIImageData& data) {
  if (stream.GetType().Is(KXStreamCursor::GetClassType())) return data.Load(static_cast<KXStreamCursor&>(stream));
  KXStreamBufferMemory bytes;
  if (stream.CopyTo(bytes) || bytes.SetPos64(0)) return 1;
  return data.Load(bytes);
}

}  // namespace

KXTDictionary<R<KXObject>, KXInteger>& KX3DTextureCounter::Get() {
  static auto* const counts = new KXTDictionary<R<KXObject>, KXInteger>;
  return *counts;
}

void KX3DTextureCounter::Add(KXObjectRefBase const& stream) {
  int found;
  ++*Get().GetCreate(Key(stream), found);
}

KXInteger KX3DTextureCounter::Release(KXObjectRefBase const& stream) {
  R<KXObject> const key = Key(stream);
  int found;
  KXInteger* count = Get().Get(key, found);
  if (!found) return -1;
  KXInteger const left = --*count;
  if (left <= 0) Get().Remove(key);
  return left;
}

KX3DTexture::KX3DTexture(KXString const& address) : url(address) {}

KX3DTexture::KX3DTexture(KXUIImage& source) : image(&source) {}

KX3DTexture::KX3DTexture(R<KXStreamCursor> const& bytes) : stream(bytes) {
  if (stream.Get()) KX3DTextureCounter::Add(stream);
}

KX3DTexture::~KX3DTexture() { UnlinkStream(); }

int KX3DTexture::UnlinkStream() {
  if (!stream._ref) return 0;
  if (KX3DTextureCounter::Release(stream) == 0) delete stream.GetObject();
  stream = nullptr;
  return 0;
}

int KX3DTexture::GetImageData(KXUIImageData& data) {
  if (!url.IsEmpty()) {
    R<KXStream> opened;
    if (KXStreamAccess::GetStream(url, opened, R<KXStreamCallback>())) return 1;
    KXObjectDeleteHandler<KXStream> const closing(opened);
    return Load(*opened, data);
  }
  if (KXStreamCursor* bytes = stream.Get()) return bytes->SetPos64(0) || data.Load(*bytes) ? 1 : 0;
  if (KXUIImage const* source = image.Get()) return source->GetImageData(data);
  return 0;
}

int KX3DTexture::Stream(KXStream& out) {
  if (!url.IsEmpty()) {
    R<KXStream> opened;
    if (KXStreamAccess::GetStream(url, opened, R<KXStreamCallback>())) return 1;
    KXObjectDeleteHandler<KXStream> const closing(opened);
    return opened->CopyTo(out);
  }
  if (KXStreamCursor* bytes = stream.Get()) return bytes->SetPos64(0) || bytes->CopyTo(out) ? 1 : 0;
  if (KXUIImage const* source = image.Get()) return source->Save(out, 0);
  KXError::SetNonSystemError(kSource, __LINE__, "Stream.NoData");
  return 1;
}

R<KX3DTexture> KX3DTexture::Duplicate() const {
  if (stream.Get()) return R<KX3DTexture>(new KX3DTexture(stream));
  if (KXUIImage* source = image.Get()) return R<KX3DTexture>(new KX3DTexture(*source));
  return R<KX3DTexture>(new KX3DTexture(url));
}
