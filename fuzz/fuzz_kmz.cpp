// A KMZ archive from any bytes through its streamer (see fuzz_doc_import.h).

#include "fuzz_doc_import.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  return FuzzDocImport(u"KX3DDocStreamerKMZ", data, size);
}
