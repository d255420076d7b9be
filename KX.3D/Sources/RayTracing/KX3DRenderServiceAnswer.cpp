#include "KX3DRenderServiceAnswer.h"

#include <cstring>

#include "KXError.h"
#include "KXStreamBufferMemory.h"
#include "KXUIHDRImage.h"
#include "KXXmlDom.h"

namespace {

char const kSource[] = "KX.3D/Sources/RayTracing/KX3DRenderServiceAnswer";

uint32_t LittleEndian(unsigned char const* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

bool KX3DRenderServiceAnswer::IsGroupId(KXString const& id) {
  KXInteger const n = id.Length();
  if (n < 1 || n > kMaxIdLength) return false;
  for (KXInteger i = 0; i < n; ++i) {
    char16_t const c = id.Get()[i];
    bool const ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' ||
                    c == u'_' || c == u'-';
    if (!ok) return false;
  }
  return true;
}

int KX3DRenderServiceAnswer::ClampThreads(KXString const& text) {
  int const value = text.ToInt();
  return value < kMinThreads ? kMinThreads : value > kMaxThreads ? kMaxThreads : value;
}

int KX3DRenderServiceAnswer::ReadGroup(KXXmlDom const& answer, KXString& id, int& threads) {
  KXString const given = answer.GetAttribute(KXString(u"ID"));
  if (!IsGroupId(given)) {
    KXError::SetNonSystemError(kSource, __LINE__, "Answer.BadGroup");
    return 1;
  }
  id = given;
  int found = 0;
  (void)answer.attributes.Get(KXString(u"Threads"), found);
  threads = found ? ClampThreads(answer.GetAttribute(KXString(u"Threads"))) : 0;
  return 0;
}

int KX3DRenderServiceAnswer::ReadTask(KXXmlDom const& answer, int& unknownScene, KXKey& key, int& threads) {
  unknownScene = answer.name == KXString(u"UnknownScene") ? 1 : 0;
  if (unknownScene) return 0;
  if (answer.name != KXString(u"Task")) {
    // The name goes into a message: at most the identifier's length.
    KXString name = answer.name;
    if (name.Length() > kMaxIdLength) name = name.SubKXString(0, kMaxIdLength);
    KXError::SetNonSystemError(kSource, __LINE__, "RemoteNodeThread.BadResponse") << name;
    return 1;
  }
  if (key.FromString(answer.GetAttribute(KXString(u"ID")))) {
    KXError::SetNonSystemError(kSource, __LINE__, "Answer.BadTask");
    return 1;
  }
  int found = 0;
  (void)answer.attributes.Get(KXString(u"Threads"), found);
  threads = found ? ClampThreads(answer.GetAttribute(KXString(u"Threads"))) : -1;
  return 0;
}

int KX3DRenderServiceAnswer::ReadCount(KXStream& stream, uint32_t maxCount, uint32_t& count) {
  unsigned n = 0;
  if (stream.ReadUInt(n)) return 1;
  if (n > maxCount) {
    KXError::SetNonSystemError(kSource, __LINE__, "Answer.TooManyTiles") << n << maxCount;
    return 1;
  }
  count = n;
  return 0;
}

int KX3DRenderServiceAnswer::ReadEntry(KXStream& stream, KXKey& key, KXStreamBufferMemory& bytes) {
  unsigned length = 0;
  if (key.Read(stream) || stream.ReadUInt(length)) return 1;
  if (length > kMaxTileBytes) {
    KXError::SetNonSystemError(kSource, __LINE__, "Answer.TileTooLong") << length << kMaxTileBytes;
    return 1;
  }
  bytes.Reset();
  if (stream.CopyTo(bytes, length)) return 1;
  if (bytes.GetSize64() != length) {
    KXError::SetNonSystemError(kSource, __LINE__, "Answer.TileTooLong") << length << kMaxTileBytes;
    return 1;
  }
  return bytes.SetPos64(0);
}

int KX3DRenderServiceAnswer::LoadTile(KXStreamBufferMemory& bytes, int width, int height, int maxLayers,
                                      KXUIHDRImage& tile) {
  // The header: magic, version, width, height and, from version 2, layers.
  unsigned char const* p = bytes.GetBuffer();
  uint64_t const size = bytes.GetSize64();
  bool good = p && size >= 16;
  if (good) {
    uint32_t const version = LittleEndian(p + 4);
    uint32_t const layers = version >= 2 && size >= 20 ? LittleEndian(p + 16) : 0;
    good = int32_t(LittleEndian(p + 8)) == width && int32_t(LittleEndian(p + 12)) == height &&
           (version < 2 || size >= 20) && layers <= uint32_t(maxLayers);
  }
  if (!good) {
    KXError::SetNonSystemError(kSource, __LINE__, "Answer.BadTile") << width << height;
    return 1;
  }
  if (bytes.SetPos64(0) || tile.Load(bytes)) return 1;
  if (tile.GetWidth() != width || tile.GetHeight() != height || tile.GetLayerCount() > maxLayers) {
    KXError::SetNonSystemError(kSource, __LINE__, "Answer.BadTile") << width << height;
    return 1;
  }
  return 0;
}
