// The stream layer's readers on any bytes: the binary encodings of values and
// strings, the compressed stream form, Base64 and text lines. Nothing reads
// or writes out of bounds; whatever is read is written back to the same bytes;
// whatever decompresses or decodes survives a round trip.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "KXError.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamReader.h"

namespace {

// A memory stream that refuses to grow past a limit, so that a small input
// cannot inflate into gigabytes.
class Capped : public KXStreamBufferMemory {
 public:
  using KXStream::Read;
  int Write(void const* data, unsigned size) override {
    uint64_t position;
    (void)GetPos64(position);
    if (position + size > (4u << 20)) {
      KXError::SetNonSystemError("fuzz/Capped", __LINE__, "Write.TooLarge");
      return 1;
    }
    return KXStreamBufferMemory::Write(data, size);
  }
};

std::string Bytes(KXStreamBufferMemory& m) {
  return std::string(reinterpret_cast<char const*>(m.GetBuffer()), static_cast<size_t>(m.GetSize64()));
}

void Check(bool ok) {
  if (!ok) std::abort();
}

// Reads typed values as the program bytes say, writes each back, and checks
// that the written bytes are the ones read.
void Encodings(uint8_t const* data, size_t size) {
  if (size == 0) return;
  KXStreamBufferConst in(data + 1, static_cast<unsigned>(size - 1));
  uint8_t program = data[0];
  for (int step = 0; step < 64; ++step) {
    uint64_t before;
    Check(in.GetPos64(before) == 0);
    KXStreamBufferMemory out;
    int rc = 0;
    bool exact = true;
    switch ((program + step * 5) % 9) {
      case 0: { unsigned char v; rc = in.ReadUChar(v); if (!rc) rc = out.WriteUChar(v); break; }
      case 1: { int8_t v; rc = in.ReadChar(v); if (!rc) rc = out.WriteChar(v); break; }
      case 2: { unsigned short v; rc = in.ReadUShort(v); if (!rc) rc = out.WriteUShort(v); break; }
      case 3: { short v; rc = in.ReadShort(v); if (!rc) rc = out.WriteShort(v); break; }
      case 4: { int v; rc = in.ReadInt(v); if (!rc) rc = out.WriteInt(v); break; }
      case 5: { unsigned v; rc = in.ReadUInt(v); if (!rc) rc = out.WriteUInt(v); break; }
      case 6: { float v; rc = in.ReadFloat(v); if (!rc) rc = out.WriteFloat(v); break; }
      case 7: { KXString v; rc = in.ReadString(v); if (!rc) rc = out.WriteString(v); break; }
      default: {
        KXString v;
        rc = in.FastReadString(v);
        // A zero unit inside the units ends the string: the bytes cannot match.
        uint64_t after;
        Check(in.GetPos64(after) == 0);
        exact = !rc && static_cast<uint64_t>(2 + 2 * v.Length()) == after - before;
        if (!rc) rc = out.FastWriteString(v);
        break;
      }
    }
    if (rc) {
      KXError::GetLastError().Clear();
      return;
    }
    uint64_t after;
    Check(in.GetPos64(after) == 0);
    if (exact)
      Check(Bytes(out) == std::string(reinterpret_cast<char const*>(data + 1 + before), static_cast<size_t>(after - before)));
  }
}

void Compressed(uint8_t const* data, size_t size) {
  KXStreamBufferConst in(data, static_cast<unsigned>(size));
  Capped plain;
  if (in.UncompressTo(plain)) {
    KXError::GetLastError().Clear();
    return;
  }
  // A plain memory buffer is inflated into in place, sized by the header:
  // the same bytes must come out, whatever the header says.
  KXStreamBufferConst source(data, static_cast<unsigned>(size));
  KXStreamBufferMemory direct;
  Check(source.UncompressTo(direct) == 0);
  Check(Bytes(direct) == Bytes(plain));
  Check(plain.SetPos64(0) == 0);
  KXStreamBufferMemory form;
  Check(plain.CompressTo(form, static_cast<KXStream::Compression>(size % 3)) == 0);
  Check(form.SetPos64(0) == 0);
  KXStreamBufferMemory again;
  Check(form.UncompressTo(again) == 0);
  Check(Bytes(again) == Bytes(plain));
}

void Base64(uint8_t const* data, size_t size) {
  KXStreamBufferConst in(data, static_cast<unsigned>(size));
  Capped bytes;
  if (in.DecodeBase64(bytes)) {
    KXError::GetLastError().Clear();
    return;
  }
  Check(bytes.SetPos64(0) == 0);
  KXStreamBufferMemory text;
  Check(bytes.EncodeBase64(text) == 0);
  Check(text.SetPos64(0) == 0);
  KXStreamBufferMemory back;
  Check(text.DecodeBase64(back) == 0);
  Check(Bytes(back) == Bytes(bytes));
}

void Lines(uint8_t const* data, size_t size) {
  KXStreamBufferConst in(data, static_cast<unsigned>(size));
  KXStreamReader reader(static_cast<KXCP>(size % 4));
  reader.SetStream(&in);
  KXString line;
  char small[7];
  for (int i = 0; i < 1000; ++i) {
    int rc = (i % 3 == 2) ? reader.ReadLine(small, sizeof small) : reader.ReadLine(line);
    if (rc) {
      // A line that is not UTF-8 fails; reading goes on after it.
      if (KXError::GetLastError().HasKey("ReadLine.EndOfFile")) break;
      KXError::GetLastError().Clear();
    }
  }
  KXError::GetLastError().Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > 1 << 16) return 0;
  Encodings(data, size);
  Compressed(data, size);
  Base64(data, size);
  Lines(data, size);
  return 0;
}
