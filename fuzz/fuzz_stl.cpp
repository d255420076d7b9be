// An ASCII STL file from any bytes (see fuzz_mesh_import.h).

#include "KXSTLParser.h"
#include "fuzz_mesh_import.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  return FuzzMeshImport<&KXSTLParser::Parse>(data, size);
}
