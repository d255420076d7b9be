// The PNG codec of KXUIImageData, on libpng.
//
// libpng reports errors by longjmp. Every call that may end that way runs in
// a small function that holds its own setjmp and no object with a
// destructor, and the stream callbacks call png_error only after their C++
// work is done, so a longjmp never skips a destructor. The main-thread
// section is given up by hand around the row loop for the same reason.
//
// Decoding asks libpng for the pixel words directly: palettes and
// transparency chunks expanded, 16-bit samples cut to their high byte, grey
// copied to red, green and blue, a missing alpha filled with 255, and the
// bytes put in the order of the word in memory. Interlaced images are
// combined pass by pass in the buffer itself.

#include <png.h>
#include <zlib.h>

#include <bit>
#include <csetjmp>
#include <cstdint>

#include "KXError.h"
#include "KXMainThreadSection.h"
#include "KXStream.h"
#include "KXUIDecodeStream.h"
#include "KXUIImageData.h"

namespace {

char const kSource[] = "KX.UI.Graphics/Sources/KXUIImageData";

struct PngIO {
  KXStream* stream;
  bool streamFailed;
};

void SilentError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void SilentWarning(png_structp, png_const_charp) {}

int ReadExact(PngIO& io, png_bytep data, size_t length) {
  if (length > 0xFFFFFFFFu || io.stream->Read(data, static_cast<unsigned>(length))) {
    io.streamFailed = true;
    return 1;
  }
  return 0;
}

int WriteAll(PngIO& io, png_bytep data, size_t length) {
  if (length > 0xFFFFFFFFu || io.stream->Write(data, static_cast<unsigned>(length))) {
    io.streamFailed = true;
    return 1;
  }
  return 0;
}

}  // namespace

extern "C" {
void KXUIImageData_png_read(png_structp png, png_bytep data, size_t length) {
  if (ReadExact(*static_cast<PngIO*>(png_get_io_ptr(png)), data, length)) png_error(png, "read");
}
void KXUIImageData_png_write(png_structp png, png_bytep data, size_t length) {
  if (WriteAll(*static_cast<PngIO*>(png_get_io_ptr(png)), data, length)) png_error(png, "write");
}
void KXUIImageData_png_flush(png_structp) {}
}

namespace {

struct PngHeader {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int channels = 0;
};

// Reads the chunks up to the image data. 0, or 1 after a library error.
int PngReadHeader(png_structp png, png_infop info, PngHeader& header) {
  if (setjmp(png_jmpbuf(png))) return 1;
  png_read_info(png, info);
  header.width = png_get_image_width(png, info);
  header.height = png_get_image_height(png, info);
  header.bitDepth = png_get_bit_depth(png, info);
  header.channels = png_get_channels(png, info);
  return 0;
}

// Asks for 8-bit words in the colour word's memory order.
int PngRequestWords(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return 1;
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  if constexpr (std::endian::native == std::endian::little) {
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // B, G, R, A
    png_set_bgr(png);
  } else {
    png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);  // A, R, G, B
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return png_get_rowbytes(png, info) == 4 * static_cast<size_t>(png_get_image_width(png, info)) ? 0 : 1;
}

// Decodes every row into its place and reads the end of the file.
int PngReadRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return 1;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return 0;
}

int PngWriteRows(png_structp png, png_infop info, KXUIColor const* pixels, png_uint_32 width, png_uint_32 height) {
  if (setjmp(png_jmpbuf(png))) return 1;
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, Z_DEFAULT_COMPRESSION);
  png_write_info(png, info);
  // The words go to libpng as they lie; it puts the bytes in the file's
  // order red, green, blue, alpha in its own row copy.
  if constexpr (std::endian::native == std::endian::little)
    png_set_bgr(png);
  else
    png_set_swap_alpha(png);
  for (png_uint_32 y = 0; y < height; ++y)
    png_write_row(png, reinterpret_cast<png_const_bytep>(pixels + static_cast<size_t>(y) * width));
  png_write_end(png, nullptr);
  return 0;
}

}  // namespace

int KXUIImageData::LoadPNG(KXStream& stream) {
  Empty();
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentError, SilentWarning);
  if (!png) {
    KXError::SetNonSystemError(kSource, __LINE__, "LoadPNG.png_create_read_struct");
    return 1;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    KXError::SetNonSystemError(kSource, __LINE__, "LoadPNG.png_create_info_struct");
    return 1;
  }
  PngIO io{&stream, false};
  png_set_read_fn(png, &io, KXUIImageData_png_read);
  // libpng stops at a header beyond the caps, before any allocation.
  png_set_user_limits(png, kMaxSide, kMaxSide);

  int result = 1;
  PngHeader header;
  if (PngReadHeader(png, info, header)) {
    // A header refused for its size has set the size it announced.
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (w > kMaxSide || h > kMaxSide)
      KXError::SetNonSystemError(kSource, __LINE__, "LoadPNG.TooLarge")
          << static_cast<unsigned>(w) << static_cast<unsigned>(h);
    else
      KXUIImageDataRecordFailure(io.streamFailed, __LINE__, "LoadPNG.Corrupt");
  } else if (header.bitDepth != 8 && header.bitDepth != 16) {
    KXError::SetNonSystemError(kSource, __LINE__, "LoadPNG.UnsupportedBitDepth") << header.bitDepth;
  } else if (header.channels < 1 || header.channels > 4) {
    KXError::SetNonSystemError(kSource, __LINE__, "LoadPNG.UnsupportedChannelCount") << header.channels;
  } else if (header.width > kMaxSide || header.height > kMaxSide ||
             static_cast<uint64_t>(header.width) * header.height > kMaxPixels) {
    KXError::SetNonSystemError(kSource, __LINE__, "LoadPNG.TooLarge")
        << static_cast<unsigned>(header.width) << static_cast<unsigned>(header.height);
  } else if (PngRequestWords(png, info)) {
    KXUIImageDataRecordFailure(io.streamFailed, __LINE__, "LoadPNG.Corrupt");
  } else if (Create(static_cast<KXInteger>(header.width), static_cast<KXInteger>(header.height)) == 0) {
    KXTList<png_bytep> rows;
    png_bytep* row = rows.AddSet(_height);
    for (KXInteger y = 0; y < _height; ++y)
      row[y] = reinterpret_cast<png_bytep>(_pixels + static_cast<size_t>(y) * _width);
    KXMainThreadSafeEnter();
    int failed = PngReadRows(png, rows.items);
    KXMainThreadSafeLeave();
    if (failed)
      KXUIImageDataRecordFailure(io.streamFailed, __LINE__, "LoadPNG.Corrupt");
    else
      result = 0;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (result) Empty();
  return result;
}

int KXUIImageData::SavePNG(KXStream& stream) const {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentError, SilentWarning);
  if (!png) {
    KXError::SetNonSystemError(kSource, __LINE__, "LoadPNG.png_create_read_struct");
    return 1;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    KXError::SetNonSystemError(kSource, __LINE__, "LoadPNG.png_create_info_struct");
    return 1;
  }
  PngIO io{&stream, false};
  png_set_write_fn(png, &io, KXUIImageData_png_write, KXUIImageData_png_flush);
  int failed =
      _pixels ? PngWriteRows(png, info, _pixels, static_cast<png_uint_32>(_width), static_cast<png_uint_32>(_height))
              : 1;
  png_destroy_write_struct(&png, &info);
  if (failed && !io.streamFailed) KXError::SetNonSystemError(kSource, __LINE__, "SavePNG.Failed");
  return failed;
}
