#include "KXStream.h"

#include <bit>
#include <cstring>

#include "KXError.h"
#include "KXStreamCallback.h"

namespace {

char const kSource[] = "KX.System.IO/Sources/KXStream";
char const kInterfaceSource[] = "KX.System.IO/Interfaces/KXStream";

constexpr unsigned kBlock = 4096;
constexpr unsigned kMaxFastUnits = 65535;

template <int N>
int WriteLE(KXStream& s, uint32_t value) {
  unsigned char bytes[N];
  for (int i = 0; i < N; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
  return s.Write(bytes, N);
}

template <int N>
int ReadLE(KXStream& s, uint32_t& value) {
  unsigned char bytes[N];
  if (s.ReadSafe(bytes, N)) return 1;
  value = 0;
  for (int i = 0; i < N; ++i) value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return 0;
}

// Writes n units (n may include the terminator) in little-endian order.
int WriteUnits(KXStream& s, char16_t const* units, int64_t n) {
  if constexpr (std::endian::native == std::endian::little) {
    // The units are already in stream order: write them in as few calls as
    // the 32-bit size of a write allows.
    constexpr int64_t kMaxUnits = 1 << 30;
    while (n > 0) {
      int64_t part = n < kMaxUnits ? n : kMaxUnits;
      if (s.Write(units, static_cast<unsigned>(2 * part))) return 1;
      units += part;
      n -= part;
    }
    return 0;
  } else {
    unsigned char bytes[kBlock];
    while (n > 0) {
      KXInteger part = static_cast<KXInteger>(n < kBlock / 2 ? n : kBlock / 2);
      for (KXInteger i = 0; i < part; ++i) {
        bytes[2 * i] = static_cast<unsigned char>(units[i]);
        bytes[2 * i + 1] = static_cast<unsigned char>(units[i] >> 8);
      }
      if (s.Write(bytes, static_cast<unsigned>(2 * part))) return 1;
      units += part;
      n -= part;
    }
    return 0;
  }
}

char16_t UnitFromLE(unsigned char const* bytes) {
  return static_cast<char16_t>(bytes[0] | (bytes[1] << 8));
}

// Reads until size bytes came or the stream ended; done says how many came.
int Gather(KXStream& s, unsigned char* data, unsigned size, unsigned& done) {
  done = 0;
  while (done < size) {
    unsigned got;
    if (s.Read(data + done, size - done, got)) return 1;
    if (got == 0) break;
    done += got;
  }
  return 0;
}

char const kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

KX_DEFINE_TYPE(KXStream, KXObject)

KXStream::~KXStream() = default;

int KXStream::ReadSafe(void* data, unsigned size) {
  unsigned char* p = static_cast<unsigned char*>(data);
  while (size > 0) {
    unsigned done;
    if (Read(p, size, done)) return 1;
    if (done == 0) {
      KXError::SetNonSystemError(kInterfaceSource, __LINE__, "Read.OutOfBound") << size;
      return 1;
    }
    p += done;
    size -= done;
  }
  return 0;
}

int KXStream::WriteUChar(unsigned char value) { return WriteLE<1>(*this, value); }
int KXStream::WriteChar(int8_t value) { return WriteLE<1>(*this, static_cast<uint8_t>(value)); }
int KXStream::WriteUShort(unsigned short value) { return WriteLE<2>(*this, value); }
int KXStream::WriteShort(short value) { return WriteLE<2>(*this, static_cast<uint16_t>(value)); }
int KXStream::WriteInt(int value) { return WriteLE<4>(*this, static_cast<uint32_t>(value)); }
int KXStream::WriteUInt(unsigned value) { return WriteLE<4>(*this, value); }
int KXStream::WriteFloat(float value) { return WriteLE<4>(*this, std::bit_cast<uint32_t>(value)); }

int KXStream::ReadUChar(unsigned char& value) {
  uint32_t v;
  if (ReadLE<1>(*this, v)) return 1;
  value = static_cast<unsigned char>(v);
  return 0;
}

int KXStream::ReadChar(int8_t& value) {
  uint32_t v;
  if (ReadLE<1>(*this, v)) return 1;
  value = static_cast<int8_t>(static_cast<uint8_t>(v));
  return 0;
}

int KXStream::ReadUShort(unsigned short& value) {
  uint32_t v;
  if (ReadLE<2>(*this, v)) return 1;
  value = static_cast<unsigned short>(v);
  return 0;
}

int KXStream::ReadShort(short& value) {
  uint32_t v;
  if (ReadLE<2>(*this, v)) return 1;
  value = static_cast<short>(static_cast<uint16_t>(v));
  return 0;
}

int KXStream::ReadInt(int& value) {
  uint32_t v;
  if (ReadLE<4>(*this, v)) return 1;
  value = static_cast<int>(v);
  return 0;
}

int KXStream::ReadUInt(unsigned& value) {
  uint32_t v;
  if (ReadLE<4>(*this, v)) return 1;
  value = v;
  return 0;
}

int KXStream::ReadFloat(float& value) {
  uint32_t v;
  if (ReadLE<4>(*this, v)) return 1;
  value = std::bit_cast<float>(v);
  return 0;
}

int KXStream::WriteString(KXString const& value) {
  // The string's buffer ends with its zero unit: units and terminator in one go.
  if (!value) return WriteLE<2>(*this, 0);
  return WriteUnits(*this, value.Get(), int64_t{value.Length()} + 1);
}

int KXStream::ReadString(KXString& value) {
  value = KXString::Null;
  constexpr KXInteger kChunk = 4093;
  char16_t chunk[kChunk];
  KXInteger n = 0;
  for (;;) {
    unsigned char bytes[2];
    if (ReadSafe(bytes, 2)) {
      if (n) value += KXString(chunk, n);
      return 1;
    }
    char16_t unit = UnitFromLE(bytes);
    if (unit == 0) break;
    chunk[n++] = unit;
    if (n == kChunk) {
      value += KXString(chunk, n);
      n = 0;
    }
  }
  if (n) value += KXString(chunk, n);
  return 0;
}

int KXStream::FastWriteString(KXString const& value) {
  KXInteger n = value.Length();
  if (static_cast<unsigned>(n) > kMaxFastUnits) {
    KXError::SetNonSystemError(kSource, __LINE__, "FastWriteString.TooLong") << static_cast<int>(n);
    return 1;
  }
  if (WriteUShort(static_cast<unsigned short>(n))) return 1;
  return n ? WriteUnits(*this, value.Get(), n) : 0;
}

int KXStream::FastReadString(KXString& value) {
  value = KXString::Null;
  unsigned short n;
  if (ReadUShort(n)) return 1;
  if (n == 0) return 0;
  KXString s;
  char16_t* units = s.Write(n);
  if (ReadSafe(units, 2u * n)) return 1;
  if constexpr (std::endian::native != std::endian::little) {
    unsigned char const* bytes = reinterpret_cast<unsigned char const*>(units);
    for (KXInteger i = 0; i < n; ++i) {
      unsigned char b[2] = {bytes[2 * i], bytes[2 * i + 1]};
      units[i] = UnitFromLE(b);
    }
  }
  value = static_cast<KXString&&>(s);
  return 0;
}

int KXStream::CopyTo(KXStream& target) {
  unsigned char block[kBlock];
  return _CopyTo(target, block, kBlock);
}

int KXStream::_CopyTo(KXStream& target, void* block, unsigned blockSize) {
  for (;;) {
    unsigned done;
    if (Read(block, blockSize, done)) return 1;
    if (done == 0) return 0;
    if (target.Write(block, done)) return 1;
  }
}

int KXStream::CopyTo(KXStream& target, unsigned size) {
  unsigned char block[kBlock];
  while (size > 0) {
    unsigned n = size < kBlock ? size : kBlock;
    if (ReadSafe(block, n)) return 1;
    if (target.Write(block, n)) return 1;
    size -= n;
  }
  return 0;
}

int KXStream::CompareContent(KXStream& a, KXStream& b, int& result) {
  result = 0;
  unsigned char blockA[kBlock], blockB[kBlock];
  for (;;) {
    unsigned n;
    if (a.Read(blockA, kBlock, n)) return 1;
    if (n == 0) break;
    unsigned got;
    if (Gather(b, blockB, n, got)) return 1;
    if (got < n) {
      result = -1;
      return 0;
    }
    for (unsigned i = 0; i < n; ++i) {
      if (blockA[i] != blockB[i]) {
        result = static_cast<int>(blockA[i]) - static_cast<int>(blockB[i]);
        return 0;
      }
    }
  }
  unsigned char extra;
  unsigned got;
  if (!b.Read(&extra, 1, got) && got) result = 1;
  return 0;
}

int KXStream::EncodeBase64(KXStream& target) {
  // Whole groups of three bytes become four characters; reads and writes go
  // by blocks of 1,024 groups.
  constexpr unsigned kGroups = kBlock / 4;
  unsigned char in[3 * kGroups];
  char out[4 * kGroups];
  for (;;) {
    unsigned n;
    if (Gather(*this, in, sizeof in, n)) return 1;
    unsigned o = 0;
    unsigned i = 0;
    for (; i + 3 <= n; i += 3) {
      uint32_t v = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
      out[o++] = kAlphabet[v >> 18];
      out[o++] = kAlphabet[(v >> 12) & 63];
      out[o++] = kAlphabet[(v >> 6) & 63];
      out[o++] = kAlphabet[v & 63];
    }
    if (i < n) {
      uint32_t v = uint32_t{in[i]} << 16;
      if (i + 1 < n) v |= uint32_t{in[i + 1]} << 8;
      out[o++] = kAlphabet[v >> 18];
      out[o++] = kAlphabet[(v >> 12) & 63];
      out[o++] = i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=';
      out[o++] = '=';
    }
    if (o && target.Write(out, o)) return 1;
    if (n < sizeof in) return 0;
  }
}

int KXStream::DecodeBase64(KXStream& target) {
  // 0 to 63 for the alphabet, 64 for the padding, 65 for blanks, tabs and line
  // breaks (skipped), 255 for everything else (refused).
  constexpr unsigned char kPad = 64, kSkip = 65, kBad = 255;
  unsigned char table[256];
  std::memset(table, kBad, sizeof table);
  for (unsigned i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
  table[static_cast<unsigned char>('=')] = kPad;
  table[static_cast<unsigned char>(' ')] = table[static_cast<unsigned char>('\t')] = kSkip;
  table[static_cast<unsigned char>('\r')] = table[static_cast<unsigned char>('\n')] = kSkip;

  unsigned char out[kBlock];
  unsigned o = 0;
  auto flush = [&]() -> int {
    int rc = o ? target.Write(out, o) : 0;
    o = 0;
    return rc;
  };
  for (;;) {
    // Gathers one group of four significant characters, reading no further
    // than the group needs, so that nothing after the padding is consumed.
    unsigned char group[4];
    unsigned have = 0;
    while (have < 4) {
      unsigned char raw[4];
      unsigned got;
      if (Gather(*this, raw, 4 - have, got)) return 1;
      if (got == 0) break;
      for (unsigned k = 0; k < got; ++k) {
        unsigned char v = table[raw[k]];
        if (v == kSkip) continue;
        if (v == kBad || (v == kPad && have < 2)) {
          if (flush()) return 1;
          KXError::SetNonSystemError(kSource, __LINE__, "DecodeBase64.BadCharacter") << static_cast<int>(raw[k]);
          return 1;
        }
        group[have++] = v;
      }
    }
    if (have == 0) return flush();
    if (have < 4) {
      if (flush()) return 1;
      KXError::SetNonSystemError(kSource, __LINE__, "DecodeBase64.EOF");
      return 1;
    }
    out[o++] = static_cast<unsigned char>((group[0] << 2) | (group[1] >> 4));
    if (group[2] == kPad) return flush();
    out[o++] = static_cast<unsigned char>((group[1] << 4) | (group[2] >> 2));
    if (group[3] == kPad) return flush();
    out[o++] = static_cast<unsigned char>((group[2] << 6) | group[3]);
    if (o + 3 > kBlock && flush()) return 1;
  }
}

void KXStream::SetProgressCallback(R<KXStreamCallback> const& callback) { _callback = callback; }

int KXStream::_ReportProgress(uint64_t position, uint64_t size) {
  KXStreamCallback* callback = _callback.Get();
  if (!callback) return 0;
  auto clamp = [](uint64_t v) { return v > UINT32_MAX ? UINT32_MAX : static_cast<unsigned>(v); };
  callback->OnProgress(clamp(position), clamp(size));
  // The callback may have deleted itself while reporting.
  callback = _callback.Get();
  return callback && callback->Continue() ? 1 : 0;
}
