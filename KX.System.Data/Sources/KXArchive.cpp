#include "KXArchive.h"

#include <algorithm>

#include "KXError.h"
#include "KXStream.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamCursor.h"
#include "KXStreamFile.h"

KX_DEFINE_TYPE(KXArchive, KXObject)
KX_DEFINE_TYPE(KXArchiveStream, KXStreamBuffer)

namespace {

char const kSource[] = "KX.System.Data/Sources/KXArchive";

constexpr uint64_t kMax32 = 0xFFFFFFFFull;

int WriteTime(KXStream& stream, KXTime const& time) {
  return stream.WriteUInt(time.low) || stream.WriteUInt(time.high);
}

int ReadTime(KXStream& stream, KXTime& time) {
  KXUInteger low, high;
  if (stream.ReadUInt(low) || stream.ReadUInt(high)) return 1;
  time = KXTime(low, high);
  return 0;
}

int NotAnArchive(int line, KXStreamCursor& stream) {
  KXError::SetNonSystemError(kSource, line, "LoadDirectory.NotAValidKXArchive") << stream.GetSize64();
  return 1;
}

}  // namespace

KXArchive::~KXArchive() {
  if (_copy) {
    Abandon();
  } else {
    // A destructor has no one to report to; callers that must know whether
    // the directory was written call Close first.
    (void)Close();
  }
}

uint64_t KXArchive::_DataSize() const {
  uint64_t total = 0;
  for (KXInteger i = 0; i < _directory.GetCount(); ++i) total += _directory.ValueAt(i).size;
  return total;
}

void KXArchive::_Release() {
  _mode = Closed;
  _stream = nullptr;
  _directory.RemoveAll();
}

int KXArchive::_Open(R<KXStreamCursor> const& stream, Mode mode) {
  if (Close()) return 1;
  _stream = stream;
  if (LoadDirectory() || (mode == Writing && _CheckPacked())) {
    _directory.RemoveAll();
    return 1;
  }
  _mode = mode;
  return 0;
}

int KXArchive::OpenRead(R<KXStreamCursor> const& stream) { return _Open(stream, Reading); }

int KXArchive::OpenWrite(R<KXStreamCursor> const& stream) { return _Open(stream, Writing); }

int KXArchive::OpenWriteFile(KXFilePath const& path) {
  if (Close()) return 1;
  // The changes go to the file stream's atomic write: a copy that keeps the
  // archive's mode and replaces it whole at Close.
  auto* copy = new KXStreamFile;
  if (copy->OpenWriteAtomic(path)) {
    delete copy;
    return 1;
  }
  if (path.IsFile()) {
    KXStreamFile original;
    if (original.OpenRead(path) || original.CopyTo(*copy) || copy->Flush()) {
      copy->Abandon();
      delete copy;
      return 1;
    }
  }
  _copy = copy;
  _target = path;
  _stream = R<KXStreamCursor>(copy);
  if (LoadDirectory() || _CheckPacked()) {
    Abandon();
    return 1;
  }
  _mode = Writing;
  return 0;
}

int KXArchive::Abandon() {
  if (!_copy) {
    _Release();
    return 0;
  }
  _Release();
  _copy->Abandon();
  delete _copy;
  _copy = nullptr;
  _target = KXFilePath();
  return 0;
}

int KXArchive::Close() {
  if (_mode == Writing && SaveDirectory()) return 1;
  if (!_copy) {
    _Release();
    return 0;
  }
  // The finished copy replaces the file; on failure the file is left as it was.
  if (_copy->Close()) {
    KXError::SetApplicativeError(kSource, __LINE__, "Close.rename") << _target;
    Abandon();
    return 1;
  }
  delete _copy;
  _copy = nullptr;
  _target = KXFilePath();
  _Release();
  return 0;
}

int KXArchive::Get(KXString const& name, KXStream& out) {
  if (_mode == Closed || !_stream) {
    KXError::SetNonSystemError(kSource, __LINE__, "Get.NotOpened") << name;
    return 1;
  }
  int found;
  Stream const* entry = _directory.Get(name, found);
  if (!found) return 0;
  if (_stream->SetPos64(entry->offset)) return 1;
  return _stream->CopyTo(out, entry->size);
}

int KXArchive::Set(KXString const& name, KXStream& source) {
  if (_mode != Writing || !_stream) {
    KXError::SetNonSystemError(kSource, __LINE__, "Set.NotInWriteMode") << name;
    return 1;
  }
  int found;
  Stream entry = *_directory.Get(name, found);
  if (!found) entry = Stream();
  if (!entry.created) entry.created = KXTime::GetNow();
  if (Delete(name)) return 1;

  uint64_t start = _DataSize();
  // What the source still holds must end below 4 GB: the format's offsets
  // and sizes are 32-bit and are never wrapped.
  if (source.GetType().Is(KXStreamCursor::GetClassType())) {
    auto& cursor = static_cast<KXStreamCursor&>(source);
    uint64_t position = 0;
    if (cursor.GetPos64(position)) return 1;
    uint64_t size = cursor.GetSize64();
    uint64_t rest = size > position ? size - position : 0;
    if (start + rest > kMax32) {
      KXError::SetNonSystemError(kSource, __LINE__, "Set.TooLarge") << name << rest;
      return 1;
    }
  }
  if (_stream->SetPos64(start) || source.CopyTo(*_stream)) return 1;
  uint64_t end = 0;
  if (_stream->GetPos64(end)) return 1;
  if (end > kMax32) {
    KXError::SetNonSystemError(kSource, __LINE__, "Set.TooLarge") << name << (end - start);
    return 1;
  }
  entry.offset = static_cast<KXUInteger>(start);
  entry.size = static_cast<KXUInteger>(end - start);
  entry.modified = KXTime::GetNow();
  _directory.Set(name, entry);
  return 0;
}

int KXArchive::Delete(KXString const& name) {
  int found;
  Stream const* deleted = _directory.Get(name, found);
  if (!found) return 0;
  KXUInteger origin = deleted->offset;

  // The entries behind the deleted one, in directory order, and their bytes.
  KXTList<KXInteger> moved;
  KXStreamBufferMemory buffer;
  for (KXInteger i = 0; i < _directory.GetCount(); ++i) {
    Stream const& entry = _directory.ValueAt(i);
    if (entry.offset <= origin || _directory.KeyAt(i) == name) continue;
    moved.Add(i);
    if (_stream->SetPos64(entry.offset) || _stream->CopyTo(buffer, entry.size)) return 1;
  }
  if (buffer.SetPos64(0) || _stream->SetPos64(origin)) return 1;
  KXUInteger at = origin;
  for (KXInteger i : moved) {
    Stream& entry = _directory.ValueAt(i);
    if (buffer.CopyTo(*_stream, entry.size)) return 1;
    entry.offset = at;
    at += entry.size;
  }
  _directory.Remove(name);
  return 0;
}

int KXArchive::LoadDirectory() {
  _directory.RemoveAll();
  if (!_stream) {
    KXError::SetNonSystemError(kSource, __LINE__, "LoadDirectory.NotAValidKXArchive") << 0;
    return 1;
  }
  KXStreamCursor& stream = *_stream;
  uint64_t size = stream.GetSize64();
  _dataEnd = 0;
  if (size == 0) return 0;
  if (size < 16) return NotAnArchive(__LINE__, stream);

  int length;
  if (stream.SetPos64(size - 4) || stream.ReadInt(length)) return 1;
  if (length < 12 || static_cast<uint64_t>(length) > size - 4) return NotAnArchive(__LINE__, stream);
  uint64_t directoryStart = size - 4 - static_cast<uint64_t>(length);
  KXUInteger magic, version;
  if (stream.SetPos64(directoryStart) || stream.ReadUInt(magic)) return 1;
  if (magic != kMagic) return NotAnArchive(__LINE__, stream);
  if (stream.ReadUInt(version)) return 1;
  if (version >= 2) {
    KXError::SetNonSystemError(kSource, __LINE__, "LoadDirectory.NotAValidKXArchiveVersion") << version << kVersion;
    return 1;
  }
  int count;
  if (stream.ReadInt(count)) return 1;
  if (count < 0) return NotAnArchive(__LINE__, stream);
  for (int i = 0; i < count; ++i) {
    KXString name;
    Stream entry;
    if (stream.ReadString(name) || ReadTime(stream, entry.created) || ReadTime(stream, entry.modified) ||
        stream.ReadUInt(entry.size) || stream.ReadUInt(entry.offset)) {
      _directory.RemoveAll();
      return 1;
    }
    // An entry must lie in the data, before the directory.
    if (static_cast<uint64_t>(entry.offset) + entry.size > directoryStart) {
      _directory.RemoveAll();
      return NotAnArchive(__LINE__, stream);
    }
    _directory.Set(name, entry);
  }
  _dataEnd = directoryStart;
  return 0;
}

int KXArchive::_CheckPacked() {
  // The entries with bytes, by offset, must tile the data from 0 to the
  // directory: writing assumes it, and would overwrite entries otherwise.
  KXTList<uint64_t> ranges;
  for (KXInteger i = 0; i < _directory.GetCount(); ++i) {
    Stream const& entry = _directory.ValueAt(i);
    if (entry.size) ranges.Add((static_cast<uint64_t>(entry.offset) << 32) | entry.size);
  }
  std::sort(ranges.begin(), ranges.end());
  uint64_t end = 0;
  for (uint64_t range : ranges) {
    if ((range >> 32) != end) break;
    end += range & 0xFFFFFFFFull;
  }
  bool packed = end == _dataEnd;
  for (KXInteger i = 0; packed && i < _directory.GetCount(); ++i)
    if (_directory.ValueAt(i).offset > _dataEnd) packed = false;
  if (packed) return 0;
  KXError::SetNonSystemError(kSource, __LINE__, "OpenWrite.NotPacked") << _dataEnd;
  return 1;
}

int KXArchive::SaveDirectory() {
  if (_mode != Writing || !_stream) {
    KXError::SetNonSystemError(kSource, __LINE__, "SaveDirectory.NotInWriteMode");
    return 1;
  }
  KXStreamCursor& stream = *_stream;
  uint64_t start = _DataSize();
  if (stream.SetPos64(start) || stream.WriteUInt(kMagic) || stream.WriteUInt(kVersion) ||
      stream.WriteInt(_directory.GetCount()))
    return 1;
  for (KXInteger i = 0; i < _directory.GetCount(); ++i) {
    Stream const& entry = _directory.ValueAt(i);
    if (stream.WriteString(_directory.KeyAt(i)) || WriteTime(stream, entry.created) ||
        WriteTime(stream, entry.modified) || stream.WriteUInt(entry.size) || stream.WriteUInt(entry.offset))
      return 1;
  }
  uint64_t position = 0;
  if (stream.GetPos64(position)) return 1;
  uint64_t length = position - start;
  if (length > 0x7FFFFFFFull) {
    KXError::SetNonSystemError(kSource, __LINE__, "SaveDirectory.TooLarge") << length;
    return 1;
  }
  if (stream.WriteInt(static_cast<int>(length)) || stream.GetPos64(position)) return 1;
  if (stream.GetSize64() == position) return 0;
  // Nothing may remain behind L: its place is the last four bytes.
  if (stream.Resize64(position)) {
    if (KXError::GetLastError().GetCount() == 0)
      KXError::SetNonSystemError(kSource, __LINE__, "SaveDirectory.truncate") << position;
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------

// A destructor has no one to report to; writers that must know whether the
// entry was stored call Close first.
KXArchiveStream::~KXArchiveStream() { (void)Close(); }

int KXArchiveStream::OpenRead(R<KXArchive> const& archive, KXString const& name) {
  if (Close()) return 1;
  if (!archive) {
    KXError::SetNonSystemError(kSource, __LINE__, "Get.NotOpened") << name;
    return 1;
  }
  if (archive->Get(name, *this) || SetPos64(0)) {
    Reset();
    return 1;
  }
  _mode = KXArchive::Reading;
  _archive = archive;
  _name = name;
  return 0;
}

int KXArchiveStream::OpenWrite(R<KXArchive> const& archive, KXString const& name) {
  if (Close()) return 1;
  _mode = KXArchive::Writing;
  _archive = archive;
  _name = name;
  return 0;
}

int KXArchiveStream::Close() {
  if (_mode == KXArchive::Writing) {
    if (!_archive) {
      KXError::SetNonSystemError(kSource, __LINE__, "Set.NotInWriteMode") << _name;
      return 1;
    }
    if (SetPos64(0) || _archive->Set(_name, *this)) return 1;
  }
  Reset();
  _mode = KXArchive::Closed;
  _archive = nullptr;
  _name = KXString();
  return 0;
}
