// The stream layer against its baselines: the compressed stream form (our
// compressing stream over memory buffers) against raw zlib on the same 64 MB
// of mixed data, in both directions; and the binary encodings' write and read
// throughput against copying the same bytes with memcpy.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"

namespace {

constexpr size_t kMixedSize = 64u << 20;

// Text, tables of numbers and noise in turn, as a document package holds them.
std::string const& Mixed() {
  static std::string const data = [] {
    static char const* const words[] = {"wall ", "door ", "window ", "kitchen ", "cabinet ", "<level id='",
                                        "'/>\n", "height=", "2500 ", "oak ", "white ", "handle "};
    std::string s;
    s.reserve(kMixedSize);
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    while (s.size() < kMixedSize) {
      switch ((next() >> 28) % 3) {
        case 0:
          for (int i = 0; i < 400; ++i) s += words[(next() >> 24) % 12];
          break;
        case 1:
          for (int i = 0; i < 1024; ++i) {
            float f = static_cast<float>(next() % 100000) / 8.0f;
            s.append(reinterpret_cast<char const*>(&f), 4);
          }
          break;
        default:
          for (int i = 0; i < 2048; ++i) s += static_cast<char>(next() >> 24);
      }
    }
    s.resize(kMixedSize);
    return s;
  }();
  return data;
}

std::string RawCompress(std::string const& data) {
  z_stream z{};
  deflateInit(&z, Z_DEFAULT_COMPRESSION);
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 4, '\0');
  uint32_t n = static_cast<uint32_t>(data.size());
  std::memcpy(out.data(), &n, 4);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data() + 4);
  z.avail_out = static_cast<uInt>(out.size() - 4);
  deflate(&z, Z_FINISH);
  out.resize(4 + z.total_out);
  deflateEnd(&z);
  return out;
}

void BM_CompressToStream(benchmark::State& state) {
  std::string const& data = Mixed();
  for (auto _ : state) {
    KXStreamBufferConst in(data.data(), static_cast<unsigned>(data.size()));
    KXStreamBufferMemory out;
    if (in.CompressTo(out, KXStream::CompressionDefault)) state.SkipWithError("CompressTo failed");
    benchmark::DoNotOptimize(out.GetBuffer());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_CompressToStream)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CompressRawZlib(benchmark::State& state) {
  std::string const& data = Mixed();
  for (auto _ : state) {
    std::string out = RawCompress(data);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_CompressRawZlib)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UncompressToStream(benchmark::State& state) {
  std::string const form = RawCompress(Mixed());
  for (auto _ : state) {
    KXStreamBufferConst in(form.data(), static_cast<unsigned>(form.size()));
    KXStreamBufferMemory out;
    if (in.UncompressTo(out)) state.SkipWithError("UncompressTo failed");
    benchmark::DoNotOptimize(out.GetBuffer());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kMixedSize));
}
BENCHMARK(BM_UncompressToStream)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_UncompressRawZlib(benchmark::State& state) {
  std::string const form = RawCompress(Mixed());
  for (auto _ : state) {
    std::string out(kMixedSize, '\0');
    z_stream z{};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(form.data() + 4));
    z.avail_in = static_cast<uInt>(form.size() - 4);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
    inflateEnd(&z);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kMixedSize));
}
BENCHMARK(BM_UncompressRawZlib)->Unit(benchmark::kMillisecond)->Iterations(10);

// ---------------------------------------------------------------- encodings

constexpr int kRecords = 1 << 16;
// Bytes of one record: int, unsigned, float, short, uchar, fast string of 8 units.
constexpr size_t kRecordBytes = 4 + 4 + 4 + 2 + 1 + 2 + 16;

KXString const& Name() {
  static KXString const name(u"Cabinet1");
  return name;
}

int WriteRecords(KXStreamBufferMemory& m) {
  for (int i = 0; i < kRecords; ++i) {
    if (m.WriteInt(i) || m.WriteUInt(static_cast<unsigned>(i) * 7u) || m.WriteFloat(static_cast<float>(i) * 0.5f) ||
        m.WriteShort(static_cast<short>(i)) || m.WriteUChar(static_cast<unsigned char>(i)) ||
        m.FastWriteString(Name()))
      return 1;
  }
  return 0;
}

void BM_EncodingsWrite(benchmark::State& state) {
  KXStreamBufferMemory m;
  for (auto _ : state) {
    m.Reset();
    if (WriteRecords(m)) state.SkipWithError("write failed");
    benchmark::DoNotOptimize(m.GetBuffer());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRecords * static_cast<int64_t>(kRecordBytes));
}
BENCHMARK(BM_EncodingsWrite)->Unit(benchmark::kMicrosecond);

void BM_EncodingsRead(benchmark::State& state) {
  KXStreamBufferMemory m;
  if (WriteRecords(m)) state.SkipWithError("write failed");
  for (auto _ : state) {
    if (m.SetPos64(0)) state.SkipWithError("seek failed");
    int a;
    unsigned b;
    float c;
    short d;
    unsigned char e;
    KXString f;
    for (int i = 0; i < kRecords; ++i) {
      if (m.ReadInt(a) || m.ReadUInt(b) || m.ReadFloat(c) || m.ReadShort(d) || m.ReadUChar(e) || m.FastReadString(f)) {
        state.SkipWithError("read failed");
        break;
      }
    }
    benchmark::DoNotOptimize(f._buffer);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRecords * static_cast<int64_t>(kRecordBytes));
}
BENCHMARK(BM_EncodingsRead)->Unit(benchmark::kMicrosecond);

// The same bytes moved with memcpy into a preallocated block: the ceiling.
void BM_EncodingsMemcpyCeiling(benchmark::State& state) {
  std::vector<unsigned char> block(kRecords * kRecordBytes);
  unsigned char record[kRecordBytes] = {1, 2, 3};
  for (auto _ : state) {
    unsigned char* p = block.data();
    for (int i = 0; i < kRecords; ++i) {
      record[0] = static_cast<unsigned char>(i);
      std::memcpy(p, record, kRecordBytes);
      p += kRecordBytes;
    }
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRecords * static_cast<int64_t>(kRecordBytes));
}
BENCHMARK(BM_EncodingsMemcpyCeiling)->Unit(benchmark::kMicrosecond);

}  // namespace
