// Environment files and the cube-map blur. Reading a ".kxe" list of one map
// with six 512 x 512 faces is set against decoding the same six JPEG streams
// with libjpeg-turbo directly into RGB rows, in the same run: the format is a
// thin wrapper around the faces, so the two should stay close. The blur has
// no outside peer; it is reported per sample (200 samples per texel).

#include <benchmark/benchmark.h>

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE first
#include <jpeglib.h>
// clang-format on

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "KX3DCubeMap.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"

namespace {

constexpr int kFace = 512;

// A sky-like map: smooth gradients with a little noise on each face.
void Paint(KX3DCubeMap& map, int side) {
  uint32_t seed = 11;
  for (int f = 0; f < KX3DCubeMap::kFaceCount; ++f) {
    KXUIImageData& face = map.faces[f];
    if (face.Create(side, side)) std::abort();
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        seed = seed * 1664525u + 1013904223u;
        KXUInteger const noise = seed >> 29;
        face.At(x, y) = KXUIColor::FromARGB(255, (x * 255 / side + noise) & 0xFF, (y * 255 / side + noise) & 0xFF,
                                            (40 * f + noise) & 0xFF);
      }
  }
}

// The ".kxe" bytes of one 512 x 512 map, and where each face's JPEG lies.
struct Environment {
  std::vector<unsigned char> bytes;
  std::vector<std::pair<size_t, size_t>> faces;  // offset, size
};

Environment const& File() {
  static Environment* file = [] {
    auto* e = new Environment;
    KX3DCubeMap map;
    Paint(map, kFace);
    KXTList<R<KX3DCubeMap>> list;
    list.Add(R<KX3DCubeMap>(&map));
    KXStreamBufferMemory out;
    if (KX3DCubeMap::Stream(list, out)) std::abort();
    e->bytes.assign(out.GetBuffer(), out.GetBuffer() + out.GetSize64());
    size_t at = 4;
    for (int f = 0; f < KX3DCubeMap::kFaceCount; ++f) {
      unsigned char const* p = &e->bytes[at];
      size_t const size = p[0] | p[1] << 8 | p[2] << 16 | static_cast<size_t>(p[3]) << 24;
      e->faces.emplace_back(at + 4, size);
      at += 4 + size;
    }
    return e;
  }();
  return *file;
}

void BM_ReadEnvironment_KX(benchmark::State& state) {
  Environment const& file = File();
  for (auto _ : state) {
    KXStreamBufferConst in(file.bytes.data(), static_cast<unsigned>(file.bytes.size()));
    KXTList<R<KX3DCubeMap>> maps;
    if (KX3DCubeMap::Unstream(in, maps)) std::abort();
    benchmark::DoNotOptimize(maps[0]->faces[5].GetPixels());
    for (R<KX3DCubeMap> const& m : maps) delete m.Get();
  }
}

void BM_ReadEnvironment_libjpeg(benchmark::State& state) {
  Environment const& file = File();
  for (auto _ : state) {
    // Six faces held together, as a map holds them.
    unsigned char* faces[KX3DCubeMap::kFaceCount];
    int f = 0;
    for (auto const& [offset, size] : file.faces) {
      auto* pixels = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(kFace) * kFace * 3));
      faces[f++] = pixels;
      jpeg_decompress_struct cinfo;
      jpeg_error_mgr errors;
      cinfo.err = jpeg_std_error(&errors);
      jpeg_create_decompress(&cinfo);
      jpeg_mem_src(&cinfo, file.bytes.data() + offset, static_cast<unsigned long>(size));
      jpeg_read_header(&cinfo, TRUE);
      jpeg_start_decompress(&cinfo);
      while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels + static_cast<size_t>(cinfo.output_scanline) * kFace * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
      }
      jpeg_finish_decompress(&cinfo);
      jpeg_destroy_decompress(&cinfo);
      benchmark::DoNotOptimize(pixels);
    }
    for (unsigned char* pixels : faces) std::free(pixels);
  }
}

void BM_Blur(benchmark::State& state) {
  int const side = static_cast<int>(state.range(0));
  KX3DCubeMap map, out;
  Paint(map, side);
  uint32_t seed = 1;
  double seconds = 0;
  for (auto _ : state) {
    auto const start = std::chrono::steady_clock::now();
    map.Blur(0.3f, out, seed++);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(out.faces[0].GetPixels());
  }
  double const samples = 6.0 * side * side * KX3DCubeMap::kBlurSamples * static_cast<double>(state.iterations());
  state.counters["ns_per_sample"] = seconds * 1e9 / samples;
}

}  // namespace

BENCHMARK(BM_ReadEnvironment_KX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEnvironment_libjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blur)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);
