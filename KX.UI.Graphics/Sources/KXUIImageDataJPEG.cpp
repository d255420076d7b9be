// The JPEG codec of KXUIImageData, on libjpeg (interface 6b).
//
// libjpeg reports errors through its error manager, whose exit jumps back
// with longjmp. Every call that may end that way runs in a small function
// that holds its own setjmp and no object with a destructor; the stream
// callbacks never jump, they answer false and the decoder then stops. The
// main-thread section is given up by hand around the scanline loop.
//
// Colour pictures are decoded and encoded straight from and into the
// buffer's words through libjpeg-turbo's extended colour spaces (the words'
// memory order, alpha 255 on the way in, dropped on the way out): the same
// colour conversion as plain RGB rows, without a copy of every row.

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on

#include <bit>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>

#include "KXError.h"
#include "KXMainThreadSection.h"
#include "KXStream.h"
#include "KXStreamCursor.h"
#include "KXUIDecodeStream.h"
#include "KXUIImageData.h"

namespace {

char const kSource[] = "KX.UI.Graphics/Sources/KXUIImageData";
constexpr unsigned kBlock = 4096;

// The extended colour space whose samples are the colour word in memory.
constexpr J_COLOR_SPACE kWordSpace = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;

struct JpegErrors {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

struct JpegSource {
  jpeg_source_mgr pub;
  KXStreamCursor* stream;
  bool streamFailed;
  JOCTET buffer[kBlock];
};

struct JpegDestination {
  jpeg_destination_mgr pub;
  KXStream* stream;
  bool streamFailed;
  JOCTET buffer[kBlock];
};

}  // namespace

extern "C" {

void KXUIImageData_error_exit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1); }
void KXUIImageData_emit_message(j_common_ptr, int) {}
void KXUIImageData_output_message(j_common_ptr) {}
void KXUIImageData_format_message(j_common_ptr, char* buffer) { buffer[0] = 0; }
void KXUIImageData_reset_error_mgr(j_common_ptr) {}

void KXUIImageData_init_source(j_decompress_ptr) {}
void KXUIImageData_term_source(j_decompress_ptr) {}

boolean KXUIImageData_fill_input_buffer(j_decompress_ptr cinfo) {
  JpegSource* src = reinterpret_cast<JpegSource*>(cinfo->src);
  unsigned done = 0;
  if (src->stream->Read(src->buffer, kBlock, done)) {
    src->streamFailed = true;
    return FALSE;
  }
  if (done == 0) return FALSE;
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = done;
  return TRUE;
}

void KXUIImageData_skip_input_data(j_decompress_ptr cinfo, long count) {
  JpegSource* src = reinterpret_cast<JpegSource*>(cinfo->src);
  if (count <= 0) return;
  size_t n = static_cast<size_t>(count);
  if (n <= src->pub.bytes_in_buffer) {
    src->pub.next_input_byte += n;
    src->pub.bytes_in_buffer -= n;
    return;
  }
  // Beyond the buffer: the stream's position moves past the rest. A position
  // past the end reads nothing more, which ends the decoding.
  uint64_t position = 0;
  uint64_t beyond = n - src->pub.bytes_in_buffer;
  src->pub.bytes_in_buffer = 0;
  if (src->stream->GetPos64(position) || src->stream->SetPos64(position + beyond)) src->streamFailed = true;
}

boolean KXUIImageData_resync_to_restart(j_decompress_ptr, int) { return FALSE; }

void KXUIImageData_init_destination(j_compress_ptr cinfo) {
  JpegDestination* dst = reinterpret_cast<JpegDestination*>(cinfo->dest);
  dst->pub.next_output_byte = dst->buffer;
  dst->pub.free_in_buffer = kBlock;
}

boolean KXUIImageData_empty_output_buffer(j_compress_ptr cinfo) {
  JpegDestination* dst = reinterpret_cast<JpegDestination*>(cinfo->dest);
  if (dst->stream->Write(dst->buffer, kBlock)) {
    dst->streamFailed = true;
    return FALSE;
  }
  dst->pub.next_output_byte = dst->buffer;
  dst->pub.free_in_buffer = kBlock;
  return TRUE;
}

void KXUIImageData_term_destination(j_compress_ptr cinfo) {
  JpegDestination* dst = reinterpret_cast<JpegDestination*>(cinfo->dest);
  unsigned held = kBlock - static_cast<unsigned>(dst->pub.free_in_buffer);
  if (held && dst->stream->Write(dst->buffer, held)) dst->streamFailed = true;
}

}  // extern "C"

namespace {

void SetUpErrors(JpegErrors& errors) {
  jpeg_std_error(&errors.pub);
  errors.pub.error_exit = KXUIImageData_error_exit;
  errors.pub.emit_message = KXUIImageData_emit_message;
  errors.pub.output_message = KXUIImageData_output_message;
  errors.pub.format_message = KXUIImageData_format_message;
  errors.pub.reset_error_mgr = KXUIImageData_reset_error_mgr;
}

// The stages of decoding; each answers 0, or 1 after a library error.
int JpegCreate(jpeg_decompress_struct* cinfo, JpegErrors& errors) {
  if (setjmp(errors.jump)) return 1;
  jpeg_create_decompress(cinfo);
  return 0;
}

int JpegReadHeader(jpeg_decompress_struct* cinfo, JpegErrors& errors, int& status) {
  if (setjmp(errors.jump)) return 1;
  status = jpeg_read_header(cinfo, TRUE);
  return 0;
}

int JpegStart(jpeg_decompress_struct* cinfo, JpegErrors& errors, boolean& started) {
  if (setjmp(errors.jump)) return 1;
  if (cinfo->out_color_space == JCS_RGB) cinfo->out_color_space = kWordSpace;
  started = jpeg_start_decompress(cinfo);
  return 0;
}

// Decodes every scanline into its row of words; 2 when the data ends first.
int JpegReadRows(jpeg_decompress_struct* cinfo, JpegErrors& errors, KXUIColor* pixels, JSAMPLE* row,
                 bool invertedCMYK) {
  if (setjmp(errors.jump)) return 1;
  JDIMENSION width = cinfo->output_width;
  int components = cinfo->output_components;
  while (cinfo->output_scanline < cinfo->output_height) {
    KXUIColor* out = pixels + static_cast<size_t>(cinfo->output_scanline) * width;
    JSAMPROW rows[1] = {cinfo->out_color_space == kWordSpace ? reinterpret_cast<JSAMPROW>(out) : row};
    if (jpeg_read_scanlines(cinfo, rows, 1) != 1) return 2;
    JSAMPLE const* in = row;
    if (cinfo->out_color_space == kWordSpace) {
      // Decoded in place.
    } else if (components == 1) {
      for (JDIMENSION x = 0; x < width; ++x, ++in) out[x] = KXUIColor::FromARGB(255, in[0], in[0], in[0]);
    } else {
      // Adobe files store CMYK and YCCK inverted: 255 is no ink.
      KXUInteger flip = invertedCMYK ? 0xFFFFFFFFu : 0;
      for (JDIMENSION x = 0; x < width; ++x, in += 4) {
        KXUInteger sample = static_cast<KXUInteger>(in[0]) | static_cast<KXUInteger>(in[1]) << 8 |
                            static_cast<KXUInteger>(in[2]) << 16 | static_cast<KXUInteger>(in[3]) << 24;
        out[x] = KXUIColor::FromCMYK(sample ^ flip);
      }
    }
  }
  // Every row is there: what follows the last one does not change them.
  jpeg_finish_decompress(cinfo);
  return 0;
}

int JpegCreateCompress(jpeg_compress_struct* cinfo, JpegErrors& errors) {
  if (setjmp(errors.jump)) return 1;
  jpeg_create_compress(cinfo);
  return 0;
}

int JpegWriteRows(jpeg_compress_struct* cinfo, JpegErrors& errors, KXUIColor const* pixels, int quality) {
  if (setjmp(errors.jump)) return 1;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, quality, TRUE);
  jpeg_start_compress(cinfo, TRUE);
  JDIMENSION width = cinfo->image_width;
  while (cinfo->next_scanline < cinfo->image_height) {
    // libjpeg reads the row and never writes it.
    JSAMPROW rows[1] = {
        reinterpret_cast<JSAMPROW>(const_cast<KXUIColor*>(pixels + static_cast<size_t>(cinfo->next_scanline) * width))};
    if (jpeg_write_scanlines(cinfo, rows, 1) != 1) return 1;
  }
  jpeg_finish_compress(cinfo);
  return 0;
}

}  // namespace

int KXUIImageData::LoadJPEG(KXStreamCursor& stream) {
  Empty();
  JpegErrors errors;
  SetUpErrors(errors);
  jpeg_decompress_struct cinfo;
  cinfo.err = &errors.pub;
  if (JpegCreate(&cinfo, errors)) {
    KXError::SetNonSystemError(kSource, __LINE__, "LoadJPEG.Corrupt");
    return 1;
  }
  JpegSource* source = static_cast<JpegSource*>(
      (*cinfo.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_PERMANENT, sizeof(JpegSource)));
  source->pub.init_source = KXUIImageData_init_source;
  source->pub.fill_input_buffer = KXUIImageData_fill_input_buffer;
  source->pub.skip_input_data = KXUIImageData_skip_input_data;
  source->pub.resync_to_restart = KXUIImageData_resync_to_restart;
  source->pub.term_source = KXUIImageData_term_source;
  source->pub.bytes_in_buffer = 0;
  source->pub.next_input_byte = nullptr;
  source->stream = &stream;
  source->streamFailed = false;
  cinfo.src = &source->pub;

  int result = 1;
  int header = 0;
  boolean started = FALSE;
  if (JpegReadHeader(&cinfo, errors, header) || header != JPEG_HEADER_OK) {
    KXUIImageDataRecordFailure(source->streamFailed, __LINE__, "LoadJPEG.InvalidFormat");
  } else if (cinfo.progressive_mode) {
    KXError::SetNonSystemError(kSource, __LINE__, "LoadJPEG.InvalidFormatProgressive");
  } else if (cinfo.image_width > static_cast<JDIMENSION>(kMaxSide) ||
             cinfo.image_height > static_cast<JDIMENSION>(kMaxSide) ||
             static_cast<uint64_t>(cinfo.image_width) * cinfo.image_height > static_cast<uint64_t>(kMaxPixels)) {
    KXError::SetNonSystemError(kSource, __LINE__, "LoadJPEG.TooLarge")
        << static_cast<unsigned>(cinfo.image_width) << static_cast<unsigned>(cinfo.image_height);
  } else if (JpegStart(&cinfo, errors, started) || !started ||
             (cinfo.output_components != 1 && cinfo.output_components != 4)) {
    KXUIImageDataRecordFailure(source->streamFailed, __LINE__, "LoadJPEG.Corrupt");
  } else if (Create(static_cast<KXInteger>(cinfo.output_width), static_cast<KXInteger>(cinfo.output_height)) == 0) {
    JSAMPLE* row = static_cast<JSAMPLE*>(
        std::malloc(static_cast<size_t>(cinfo.output_width) * static_cast<size_t>(cinfo.output_components)));
    if (!row) {
      KXError::SetNonSystemError(kSource, __LINE__, "KXUIImageData.Create.Failed")
          << static_cast<unsigned>(_width) << static_cast<unsigned>(_height);
    } else {
      bool inverted = cinfo.out_color_space == JCS_CMYK && cinfo.saw_Adobe_marker;
      KXMainThreadSafeEnter();
      int failed = JpegReadRows(&cinfo, errors, _pixels, row, inverted);
      KXMainThreadSafeLeave();
      std::free(row);
      if (!failed)
        result = 0;
      else
        KXUIImageDataRecordFailure(source->streamFailed, __LINE__, "LoadJPEG.Corrupt");
    }
  }
  jpeg_destroy_decompress(&cinfo);
  if (result) Empty();
  return result;
}

int KXUIImageData::SaveJPEG(KXStream& stream, KXFloat quality) const {
  // In single precision, as stored files were written: 0.95 gives 95.
  KXFloat percent = quality * 100.0f;
  int q = percent > 0 ? (percent < 100 ? static_cast<int>(percent) : 100) : 0;
  JpegErrors errors;
  SetUpErrors(errors);
  jpeg_compress_struct cinfo;
  cinfo.err = &errors.pub;
  if (!_pixels || JpegCreateCompress(&cinfo, errors)) {
    KXError::SetNonSystemError(kSource, __LINE__, "SaveJPEG.Failed");
    return 1;
  }
  JpegDestination* destination = static_cast<JpegDestination*>(
      (*cinfo.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_PERMANENT, sizeof(JpegDestination)));
  destination->pub.init_destination = KXUIImageData_init_destination;
  destination->pub.empty_output_buffer = KXUIImageData_empty_output_buffer;
  destination->pub.term_destination = KXUIImageData_term_destination;
  destination->stream = &stream;
  destination->streamFailed = false;
  cinfo.dest = &destination->pub;
  cinfo.image_width = static_cast<JDIMENSION>(_width);
  cinfo.image_height = static_cast<JDIMENSION>(_height);
  // Red, green and blue of each word; its alpha is dropped.
  cinfo.input_components = 4;
  cinfo.in_color_space = kWordSpace;

  int failed = JpegWriteRows(&cinfo, errors, _pixels, q);
  bool streamFailed = destination->streamFailed;
  jpeg_destroy_compress(&cinfo);
  if (failed || streamFailed) {
    if (!streamFailed) KXError::SetNonSystemError(kSource, __LINE__, "SaveJPEG.Failed");
    return 1;
  }
  return 0;
}
