// The image codecs against the libraries they call, in the same run: PNG and
// JPEG decoding and encoding of a 2,048 x 2,048 picture through KXUIImageData
// against libpng and libjpeg-turbo called directly on the same bytes (to and
// from RGBA rows in memory, with the same settings); and the HDR file of a
// 1,024 x 768 picture with two layers against zlib's compress2 and
// uncompress of the same float bytes.

#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE first
#include <jpeglib.h>
// clang-format on

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXUIHDRImage.h"
#include "KXUIImageData.h"

namespace {

constexpr int kSide = 2048;

// A photograph-like picture: smooth gradients with a little noise.
KXUIImageData const& Picture() {
  static KXUIImageData* picture = [] {
    auto* p = new KXUIImageData;
    if (p->Create(kSide, kSide)) std::abort();
    uint32_t seed = 7;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        seed = seed * 1664525u + 1013904223u;
        KXUInteger noise = seed >> 29;
        p->At(x, y) = KXUIColor::FromARGB(255, ((x >> 3) + noise) & 0xFF, ((y >> 3) + noise) & 0xFF,
                                          (((x + y) >> 4) + noise) & 0xFF);
      }
    }
    return p;
  }();
  return *picture;
}

std::vector<unsigned char> Encoded(int codec) {
  KXStreamBufferMemory out;
  if (Picture().Save(out, codec)) std::abort();
  return std::vector<unsigned char>(out.GetBuffer(), out.GetBuffer() + out.GetSize64());
}

std::vector<unsigned char> const& Png() {
  static auto* bytes = new std::vector<unsigned char>(Encoded(KXUIImageData::PNG));
  return *bytes;
}
std::vector<unsigned char> const& Jpeg() {
  static auto* bytes = new std::vector<unsigned char>(Encoded(KXUIImageData::JPEG80));
  return *bytes;
}

// --- PNG ----------------------------------------------------------------

struct MemoryReader {
  unsigned char const* data;
  size_t at;
};

void PeerPngRead(png_structp png, png_bytep out, size_t n) {
  auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
  std::memcpy(out, r->data + r->at, n);
  r->at += n;
}

void PeerPngWrite(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
void PeerPngFlush(png_structp) {}

void BM_PngDecode_KX(benchmark::State& state) {
  auto const& bytes = Png();
  for (auto _ : state) {
    KXStreamBufferConst in(bytes.data(), static_cast<unsigned>(bytes.size()));
    KXUIImageData image;
    if (image.Load(in)) std::abort();
    benchmark::DoNotOptimize(image.GetPixels());
  }
}

void BM_PngDecode_libpng(benchmark::State& state) {
  auto const& bytes = Png();
  std::vector<png_bytep> rows(kSide);
  for (auto _ : state) {
    // The output is allocated for each picture, as the decoder under test does.
    auto* pixels = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(kSide) * kSide * 4));
    for (int y = 0; y < kSide; ++y) rows[y] = pixels + static_cast<size_t>(y) * kSide * 4;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    MemoryReader reader{bytes.data(), 0};
    png_set_read_fn(png, &reader, PeerPngRead);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(pixels);
    std::free(pixels);
  }
}

void BM_PngEncode_KX(benchmark::State& state) {
  for (auto _ : state) {
    KXStreamBufferMemory out;
    if (Picture().SavePNG(out)) std::abort();
    benchmark::DoNotOptimize(out.GetBuffer());
  }
}

void BM_PngEncode_libpng(benchmark::State& state) {
  // RGBA rows, as an application holding them would give them.
  std::vector<unsigned char> rgba(static_cast<size_t>(kSide) * kSide * 4);
  for (size_t i = 0; i < static_cast<size_t>(kSide) * kSide; ++i) {
    KXUIColor c = Picture().GetPixels()[i];
    rgba[4 * i] = static_cast<unsigned char>(c.GetRed());
    rgba[4 * i + 1] = static_cast<unsigned char>(c.GetGreen());
    rgba[4 * i + 2] = static_cast<unsigned char>(c.GetBlue());
    rgba[4 * i + 3] = static_cast<unsigned char>(c.GetAlpha());
  }
  for (auto _ : state) {
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, PeerPngWrite, PeerPngFlush);
    png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, Z_DEFAULT_COMPRESSION);
    png_write_info(png, info);
    for (int y = 0; y < kSide; ++y) png_write_row(png, rgba.data() + static_cast<size_t>(y) * kSide * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    benchmark::DoNotOptimize(out.data());
  }
}

// --- JPEG ---------------------------------------------------------------

void BM_JpegDecode_KX(benchmark::State& state) {
  auto const& bytes = Jpeg();
  for (auto _ : state) {
    KXStreamBufferConst in(bytes.data(), static_cast<unsigned>(bytes.size()));
    KXUIImageData image;
    if (image.Load(in)) std::abort();
    benchmark::DoNotOptimize(image.GetPixels());
  }
}

void BM_JpegDecode_libjpeg(benchmark::State& state) {
  auto const& bytes = Jpeg();
  for (auto _ : state) {
    auto* pixels = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(kSide) * kSide * 3));
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = pixels + static_cast<size_t>(cinfo.output_scanline) * kSide * 3;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(pixels);
    std::free(pixels);
  }
}

void BM_JpegEncode_KX(benchmark::State& state) {
  for (auto _ : state) {
    KXStreamBufferMemory out;
    if (Picture().SaveJPEG(out, 0.8f)) std::abort();
    benchmark::DoNotOptimize(out.GetBuffer());
  }
}

void BM_JpegEncode_libjpeg(benchmark::State& state) {
  std::vector<unsigned char> rgb(static_cast<size_t>(kSide) * kSide * 3);
  for (size_t i = 0; i < static_cast<size_t>(kSide) * kSide; ++i) {
    KXUIColor c = Picture().GetPixels()[i];
    rgb[3 * i] = static_cast<unsigned char>(c.GetRed());
    rgb[3 * i + 1] = static_cast<unsigned char>(c.GetGreen());
    rgb[3 * i + 2] = static_cast<unsigned char>(c.GetBlue());
  }
  for (auto _ : state) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = kSide;
    cinfo.image_height = kSide;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 80, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
      JSAMPROW row = rgb.data() + static_cast<size_t>(cinfo.next_scanline) * kSide * 3;
      jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
}

// --- HDR ----------------------------------------------------------------

constexpr int kHdrW = 1024, kHdrH = 768, kHdrLayers = 2;

KXUIHDRImage const& Hdr() {
  static KXUIHDRImage* image = [] {
    auto* p = new KXUIHDRImage;
    if (p->Create(kHdrW, kHdrH, kHdrLayers)) std::abort();
    for (int i = 0; i < kHdrW * kHdrH; ++i) {
      float f = static_cast<float>(i % 997) / 97.0f;
      p->GetPixels()[i] = KXUIFColor(f, f * 0.5f, 1.0f / (1.0f + f));
      p->GetLayer(0)[i] = 10.0f + static_cast<float>(i / kHdrW) * 0.01f;
      p->GetLayer(1)[i] = (i % kHdrW) < 600 ? 1.0f : 0.0f;
    }
    return p;
  }();
  return *image;
}

// The body's bytes as the file holds them.
std::vector<unsigned char> const& HdrBody() {
  static auto* body = [] {
    size_t n = static_cast<size_t>(kHdrW) * kHdrH;
    auto* b = new std::vector<unsigned char>((3 + kHdrLayers) * n * 4);
    std::memcpy(b->data(), Hdr().GetPixels(), 3 * n * 4);
    for (int l = 0; l < kHdrLayers; ++l) std::memcpy(b->data() + (3 + l) * n * 4, Hdr().GetLayer(l), n * 4);
    return b;
  }();
  return *body;
}

std::vector<unsigned char> const& HdrFile() {
  static auto* file = [] {
    KXStreamBufferMemory out;
    if (Hdr().Save(out)) std::abort();
    return new std::vector<unsigned char>(out.GetBuffer(), out.GetBuffer() + out.GetSize64());
  }();
  return *file;
}

void BM_HdrSave_KX(benchmark::State& state) {
  for (auto _ : state) {
    KXStreamBufferMemory out;
    if (Hdr().Save(out)) std::abort();
    benchmark::DoNotOptimize(out.GetBuffer());
  }
}

void BM_HdrSave_zlib(benchmark::State& state) {
  auto const& body = HdrBody();
  std::vector<unsigned char> out(compressBound(body.size()));
  for (auto _ : state) {
    uLongf size = out.size();
    if (compress2(out.data(), &size, body.data(), body.size(), Z_DEFAULT_COMPRESSION) != Z_OK) std::abort();
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_HdrLoad_KX(benchmark::State& state) {
  auto const& file = HdrFile();
  for (auto _ : state) {
    KXStreamBufferConst in(file.data(), static_cast<unsigned>(file.size()));
    KXUIHDRImage image;
    if (image.Load(in)) std::abort();
    benchmark::DoNotOptimize(image.GetPixels());
  }
}

void BM_HdrLoad_zlib(benchmark::State& state) {
  auto const& file = HdrFile();
  size_t bytes = HdrBody().size();
  for (auto _ : state) {
    auto* body = static_cast<unsigned char*>(std::malloc(bytes));
    uLongf size = bytes;
    if (uncompress(body, &size, file.data() + 20, file.size() - 20) != Z_OK) std::abort();
    benchmark::DoNotOptimize(body);
    std::free(body);
  }
}

}  // namespace

BENCHMARK(BM_PngDecode_KX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecode_libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngEncode_KX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngEncode_libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode_KX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode_libjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegEncode_KX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegEncode_libjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HdrSave_KX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HdrSave_zlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HdrLoad_KX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HdrLoad_zlib)->Unit(benchmark::kMillisecond);
