#include "KXStreamCompressor.h"

#include <cstring>

#include "KXError.h"
#include "KXMainThreadSection.h"

namespace {
char const kSource[] = "KX.System.IO/Sources/KXStreamCompressor";

int ZLibLevel(KXStream::Compression level) {
  switch (level) {
    case KXStream::CompressionBest: return Z_BEST_COMPRESSION;
    case KXStream::CompressionFastest: return Z_BEST_SPEED;
    default: return Z_DEFAULT_COMPRESSION;
  }
}
}  // namespace

KX_DEFINE_TYPE(KXStreamCompressor, KXStream)

KXStreamCompressor::KXStreamCompressor() : _mode(ModeClosed), _ended(false), _outputPending(false), _held(0) {
  std::memset(&_z, 0, sizeof _z);
}

KXStreamCompressor::~KXStreamCompressor() {
  // A finish that fails here (its target gone, say) must still free zlib's state.
  if (Close()) _Release();
}

int KXStreamCompressor::OpenRead(R<KXStream> const& source) {
  if (Close()) return 1;
  _other = source;
  int rc;
  {
    KXMainThreadSafeScope unlocked;
    rc = inflateInit(&_z);
  }
  if (rc != Z_OK) {
    KXError::SetNonSystemError(kSource, __LINE__, "OpenRead.ZLib") << rc;
    _other = nullptr;
    std::memset(&_z, 0, sizeof _z);
    return 1;
  }
  _mode = ModeReading;
  _ended = false;
  _outputPending = false;
  return 0;
}

int KXStreamCompressor::OpenWrite(R<KXStream> const& target, KXStream::Compression level) {
  if (Close()) return 1;
  _other = target;
  int rc;
  {
    KXMainThreadSafeScope unlocked;
    rc = deflateInit(&_z, ZLibLevel(level));
  }
  if (rc != Z_OK) {
    KXError::SetNonSystemError(kSource, __LINE__, "OpenRead.ZLib") << rc;
    _other = nullptr;
    std::memset(&_z, 0, sizeof _z);
    return 1;
  }
  _mode = ModeWriting;
  return 0;
}

int KXStreamCompressor::Read(void* data, unsigned size, unsigned& done) {
  done = 0;
  KXStream* source = _other.Get();
  if (_mode != ModeReading || !source) return 1;
  unsigned char* out = static_cast<unsigned char*>(data);
  while (done < size && !_ended) {
    if (_z.avail_in == 0 && !_outputPending) {
      unsigned got;
      if (source->Read(_buffer, sizeof _buffer, got)) return 1;
      if (got == 0) {
        // The source ended before the zlib stream did: deliver what was made,
        // then report the loss instead of a normal end.
        if (done > 0) return 0;
        KXError::SetNonSystemError(kSource, __LINE__, "Read.Truncated");
        return 1;
      }
      _z.next_in = _buffer;
      _z.avail_in = got;
    }
    _z.next_out = out + done;
    _z.avail_out = size - done;
    int rc;
    {
      KXMainThreadSafeScope unlocked;
      rc = inflate(&_z, Z_NO_FLUSH);
    }
    unsigned produced = (size - done) - _z.avail_out;
    done += produced;
    if (rc == Z_STREAM_END) {
      _ended = true;
      break;
    }
    if (rc == Z_BUF_ERROR && produced == 0 && _z.avail_in == 0) {
      // Nothing was held back after all: more input is needed.
      _outputPending = false;
      continue;
    }
    if (rc != Z_OK) {
      KXError::SetNonSystemError(kSource, __LINE__, "Read.ZError") << rc;
      return 1;
    }
    _outputPending = _z.avail_out == 0;
  }
  return 0;
}

int KXStreamCompressor::Write(void const* data, unsigned size) {
  KXStream* target = _other.Get();
  if (_mode != ModeWriting || !target) return 1;
  if (size == 0) return 0;
  if (_Deliver(*target, 0)) return 1;
  _z.next_in = static_cast<Bytef*>(const_cast<void*>(data));
  _z.avail_in = size;
  do {
    _z.next_out = _buffer;
    _z.avail_out = sizeof _buffer;
    int rc;
    {
      KXMainThreadSafeScope unlocked;
      rc = deflate(&_z, Z_NO_FLUSH);
    }
    // Z_BUF_ERROR only says that no progress was possible, which is harmless.
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      KXError::SetNonSystemError(kSource, __LINE__, "Write.ZError") << rc;
      return 1;
    }
    if (_Deliver(*target, static_cast<unsigned>(sizeof _buffer) - _z.avail_out)) return 1;
  } while (_z.avail_in > 0 || _z.avail_out == 0);
  return 0;
}

int KXStreamCompressor::Close() {
  if (_mode == ModeWriting) {
    KXStream* target = _other.Get();
    if (!target) return 1;
    if (_Deliver(*target, 0)) return 1;
    _z.next_in = nullptr;
    _z.avail_in = 0;
    for (;;) {
      _z.next_out = _buffer;
      _z.avail_out = sizeof _buffer;
      int rc;
      {
        KXMainThreadSafeScope unlocked;
        rc = deflate(&_z, Z_FINISH);
      }
      if (rc != Z_OK && rc != Z_STREAM_END) {
        KXError::SetNonSystemError(kSource, __LINE__, "Close.ZError") << rc;
        return 1;
      }
      if (_Deliver(*target, static_cast<unsigned>(sizeof _buffer) - _z.avail_out)) return 1;
      if (rc == Z_STREAM_END) break;
    }
  }
  _Release();
  return 0;
}

int KXStreamCompressor::_Deliver(KXStream& target, unsigned produced) {
  // Bytes that a failed write left in the buffer go first: zlib has already
  // let go of them.
  _held += produced;
  if (_held == 0) return 0;
  if (target.Write(_buffer, _held)) return 1;
  _held = 0;
  return 0;
}

void KXStreamCompressor::_Release() {
  if (_mode != ModeClosed) {
    KXMainThreadSafeScope unlocked;
    if (_mode == ModeWriting)
      deflateEnd(&_z);
    else
      inflateEnd(&_z);
  }
  _mode = ModeClosed;
  _other = nullptr;
  std::memset(&_z, 0, sizeof _z);
  _ended = false;
  _outputPending = false;
  _held = 0;
}
