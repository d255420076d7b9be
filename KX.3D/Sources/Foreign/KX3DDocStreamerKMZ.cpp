#include "KX3DDocStreamerKMZ.h"

#include <minizip/unzip.h>

#include <cstdio>
#include <vector>

#include "KX3DDocStreamerDAE.h"
#include "KX3DDocVisu.h"
#include "KXDAEParser.h"
#include "KXError.h"
#include "KXFilePath.h"
#include "KXStreamBufferMemory.h"

KX_DEFINE_TYPE(KX3DDocStreamerKMZ, KX3DDocStreamer)

namespace {

char const kSource[] = "KX.3D/Sources/Foreign/KX3DDocStreamerKMZ";


// minizip's file functions over a stream cursor; the cursor is both the
// opaque value and the "file".
voidpf Open(voidpf opaque, void const*, int mode) {
  return (mode & ZLIB_FILEFUNC_MODE_WRITE) ? nullptr : opaque;
}
uLong Read(voidpf, voidpf file, void* data, uLong size) {
  auto* stream = static_cast<KXStreamCursor*>(file);
  uLong total = 0;
  while (total < size) {
    unsigned done = 0;
    unsigned const ask = static_cast<unsigned>(std::min<uLong>(size - total, 1u << 30));
    if (stream->Read(static_cast<char*>(data) + total, ask, done) || !done) break;
    total += done;
  }
  return total;
}
uLong Write(voidpf, voidpf, void const*, uLong) { return 0; }
ZPOS64_T Tell(voidpf, voidpf file) {
  uint64_t position = 0;
  return static_cast<KXStreamCursor*>(file)->GetPos64(position) ? ZPOS64_T(-1) : position;
}
long Seek(voidpf, voidpf file, ZPOS64_T offset, int origin) {
  auto* stream = static_cast<KXStreamCursor*>(file);
  uint64_t base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR && stream->GetPos64(base)) return -1;
  uint64_t const size = stream->GetSize64();
  if (origin == ZLIB_FILEFUNC_SEEK_END) base = size;
  // Offsets come from the archive: one past the end is refused, so that a
  // memory stream is never grown to reach it.
  if (offset > size || base > size - offset) return -1;
  return stream->SetPos64(base + offset) ? -1 : 0;
}
int Close(voidpf, voidpf) { return 0; }
int Error(voidpf, voidpf) { return 0; }

/// The archive over the stream, closed at the end of the scope.
class Archive {
 public:
  explicit Archive(KXStreamCursor& stream) {
    zlib_filefunc64_def functions = {Open, Read, Write, Tell, Seek, Close, Error, &stream};
    zip = unzOpen2_64("kmz", &functions);
  }
  ~Archive() {
    if (zip) unzClose(zip);
  }
  unzFile zip = nullptr;
};

/// The name of the current entry, as stored (its real length).
int EntryName(unzFile zip, std::vector<char>& name, unz_file_info64& info) {
  if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return 1;
  name.assign(info.size_filename + 1, 0);
  return unzGetCurrentFileInfo64(zip, &info, name.data(), info.size_filename, nullptr, 0, nullptr, 0) != UNZ_OK;
}

/// How reading an entry ended.
enum class Entry { Read, Failed, TooLarge };

/// Reads the current entry into out, in blocks, up to cap bytes; the
/// checksum is checked when it closes. TooLarge has "Load.EntryTooLarge"
/// recorded; Failed nothing of its own.
Entry ReadEntry(unzFile zip, KXString const& entry, uint64_t declared, uint64_t cap, KXStreamBufferMemory& out) {
  auto tooLarge = [&]() {
    KXError::SetNonSystemError(kSource, __LINE__, "Load.EntryTooLarge") << entry << static_cast<KXInteger>(cap >> 20);
    return Entry::TooLarge;
  };
  if (declared > cap) return tooLarge();
  if (unzOpenCurrentFile(zip) != UNZ_OK) return Entry::Failed;
  std::vector<char> block(1 << 16);
  uint64_t total = 0;
  Entry result = Entry::Read;
  for (;;) {
    int const n = unzReadCurrentFile(zip, block.data(), static_cast<unsigned>(block.size()));
    if (n < 0) {
      result = Entry::Failed;
      break;
    }
    if (!n) break;
    if (total + static_cast<uint64_t>(n) > cap) {
      result = tooLarge();
      break;
    }
    total += static_cast<uint64_t>(n);
    if (out.Write(block.data(), static_cast<unsigned>(n))) {
      result = Entry::Failed;
      break;
    }
  }
  // The close checks the checksum of an entry read to its end.
  if (unzCloseCurrentFile(zip) != UNZ_OK && result == Entry::Read) result = Entry::Failed;
  return result;
}

bool IsModel(std::vector<char> const& name) {
  size_t const n = name.size() ? name.size() - 1 : 0;
  if (n < 4) return false;
  char const* end = name.data() + n - 4;
  return end[0] == '.' && (end[1] | 0x20) == 'd' && (end[2] | 0x20) == 'a' && (end[3] | 0x20) == 'e';
}

KXString UpperBase(KXString const& name) {
  KXString base = KXFilePath(name).basename();
  base.ToUpper();
  return base;
}

int Empty(KXString const& name) {
  KXError::SetNonSystemError(kSource, __LINE__, "Load.Empty") << name;
  return 1;
}

}  // namespace

KX3DDocStreamerKMZ::~KX3DDocStreamerKMZ() = default;

int KX3DDocStreamerKMZ::Load(KXString const& name, KXStream& stream, R<KX3DDoc>& doc) {
  // The archive is read by position: a stream that cannot seek is read into
  // memory first.
  KXStreamBufferMemory copy;
  KXStreamCursor* cursor;
  if (stream.GetType().Is(KXStreamCursor::GetClassType())) {
    cursor = static_cast<KXStreamCursor*>(&stream);
  } else {
    if (stream.CopyTo(copy) || copy.SetPos64(0)) return 1;
    cursor = &copy;
  }
  Archive archive(*cursor);
  if (!archive.zip) return Empty(name);

  // The model: the first ".dae" entry.
  KXStreamBufferMemory model;
  {
    std::vector<char> entry;
    unz_file_info64 info;
    bool found = false;
    for (int at = unzGoToFirstFile(archive.zip); at == UNZ_OK; at = unzGoToNextFile(archive.zip)) {
      if (EntryName(archive.zip, entry, info)) return Empty(name);
      if (IsModel(entry)) {
        found = true;
        break;
      }
    }
    if (!found) return Empty(name);
    KXString const entryName = KXString::ConvertCP(entry.data(), KXCP_CP1252);
    Entry const read = ReadEntry(archive.zip, entryName, info.uncompressed_size, kMaxModel, model);
    if (read == Entry::TooLarge) return 1;
    if (read == Entry::Failed || !model.GetSize64()) return Empty(name);
    if (model.SetPos64(0)) return 1;
  }

  auto* visu = new KX3DDocVisu;
  doc = visu;
  KXDAEParser parser;
  R<KX3DScene> scene;
  if (parser.Parse(model, scene, visu->objects)) return 1;
  if (KX3DShowCollada(name, parser, scene, *visu)) return 1;

  // The textures, matched by base name.
  for (KXInteger i = 0; i < parser.textureBuffers.GetCount(); ++i) {
    KXStreamBufferMemory* buffer = parser.textureBuffers.ValueAt(i).Get();
    if (!buffer) continue;
    KXString const wanted = UpperBase(parser.textureBuffers.KeyAt(i));
    std::vector<char> entry;
    unz_file_info64 info;
    bool found = false;
    for (int at = unzGoToFirstFile(archive.zip); at == UNZ_OK; at = unzGoToNextFile(archive.zip)) {
      if (EntryName(archive.zip, entry, info)) break;
      if (UpperBase(KXString::ConvertCP(entry.data(), KXCP_CP1252)) == wanted) {
        found = true;
        break;
      }
    }
    if (!found) {
      KXError::SetNonSystemError(kSource, __LINE__, "Load.TextureNotFound") << parser.textureBuffers.KeyAt(i);
      return 1;
    }
    buffer->Reset();
    KXString const entryName = KXString::ConvertCP(entry.data(), KXCP_CP1252);
    Entry const read = ReadEntry(archive.zip, entryName, info.uncompressed_size, kMaxTexture, *buffer);
    if (read == Entry::Failed) KXError::SetNonSystemError(kSource, __LINE__, "Load.TextureUnreadable") << entryName;
    if (read != Entry::Read) return 1;
    if (buffer->SetPos64(0)) return 1;
  }

  // A model inside an archive with a transparency of 0 is meant opaque.
  for (KXInteger i = 0; i < parser.materialCache.GetCount(); ++i) {
    KX3DMaterial* material = parser.materialCache.ValueAt(i).Get();
    if (material && material->opacity == 0) material->opacity = 1;
  }
  return 0;
}

int KX3DDocStreamerKMZ::Save(R<KX3DDoc> const&, KXStream&) {
  KXError::SetNonSystemError(kSource, __LINE__, "Save.NotSupported");
  return 1;
}

int KX3DDocStreamerKMZ::TestSave(R<KX3DDoc> const&) {
  KXError::SetNonSystemError(kSource, __LINE__, "Save.NotSupported");
  return 1;
}

int KX3DDocStreamerKMZ::TestOpen() { return 0; }
