#include "KXStreamBufferRsc.h"

#include "KXStreamBufferConst.h"

namespace {

char const kSource[] = "KX.System.IO/Sources/KXStreamBufferRsc";

constexpr unsigned kEntrySize = 520;
constexpr KXInteger kNameUnits = 256;

// Set at start; cleared by the first load, which is never retried.
bool gPackagePending = true;

KXInteger Int32LE(unsigned char const* p) {
  return static_cast<KXInteger>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

}  // namespace

KX_DEFINE_TYPE(KXStreamBufferRsc, KXStreamBuffer)

KXTDictionary<KXString, KXStreamBufferRsc::Position> KXStreamBufferRsc::_positions;

KXStreamBufferRsc::~KXStreamBufferRsc() = default;

KXStreamBufferMemory& KXStreamBufferRsc::_GetStream() {
  static KXStreamBufferMemory package;
  return package;
}

int KXStreamBufferRsc::_Init() {
  if (!gPackagePending) return 0;
  gPackagePending = false;
  KXStreamBufferMemory& package = _GetStream();
  KXStreamBufferConst image(LinuxModuleResources, LinuxModuleResourceSize);
  if (image.UncompressTo(package)) {
    KXError::SetApplicativeError(kSource, __LINE__, "UncompressTo.Failed");
    return 1;
  }
  if (package.SetPos64(0)) {
    KXError::SetApplicativeError(kSource, __LINE__, "SetPos.Failed");
    return 1;
  }
  int count;
  if (package.ReadInt(count)) return 1;
  uint64_t total = package.GetSize64();
  if (count < 0 || uint64_t{4} + uint64_t{kEntrySize} * static_cast<uint64_t>(count) > total) {
    KXError::SetNonSystemError(kSource, __LINE__, "Init.BadEntry") << count;
    return 1;
  }
  KXTDictionary<KXString, Position> positions;
  for (int i = 0; i < count; ++i) {
    unsigned char entry[kEntrySize];
    if (package.ReadSafe(entry, kEntrySize)) return 1;
    Position position{Int32LE(entry), Int32LE(entry + 4)};
    // The name ends at its zero unit, or fills the whole field.
    char16_t name[kNameUnits];
    KXInteger n = 0;
    while (n < kNameUnits) {
      char16_t unit = static_cast<char16_t>(entry[8 + 2 * n] | (entry[9 + 2 * n] << 8));
      if (unit == 0) break;
      name[n++] = unit;
    }
    // Every resource must lie inside the package: it is read in place.
    if (position.offset < 0 || position.size < 0 ||
        uint64_t(position.offset) + uint64_t(position.size) > total || n == 0) {
      KXError::SetNonSystemError(kSource, __LINE__, "Init.BadEntry") << i;
      return 1;
    }
    positions.Set(KXString(name, n), position);
  }
  _positions = positions;
  return 0;
}

KXString KXStreamBufferRsc::MakeKey(KXString const& name) {
  KXString key(name);
  key.ToUpper();
  key.Replace(u'\\', u'/');
  return key;
}

int KXStreamBufferRsc::Open(KXString const& name) {
  Close();
  if (_Init()) return 1;
  int found;
  Position const* position = _positions.Get(MakeKey(name), found);
  if (!found) {
    KXError::SetNonSystemError(kSource, __LINE__, "Open.NotFound") << name;
    return 1;
  }
  _data = _GetStream().GetBuffer() + position->offset;
  _size = static_cast<KXUInteger>(position->size);
  return 0;
}

int KXStreamBufferRsc::Close() {
  _data = nullptr;
  _size = 0;
  _position = 0;
  return 0;
}

int KXStreamBufferRsc::Write(void const*, unsigned) {
  KXError::SetNonSystemError(kSource, __LINE__, "Write.ReadOnlyStream");
  return 1;
}

int KXStreamBufferRsc::GetStats(KXString const& name, Stat& stat) {
  stat.name = MakeKey(name);
  stat.size = _positions.Get(stat.name).size;
  return 0;
}
