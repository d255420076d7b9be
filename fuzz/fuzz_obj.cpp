// An OBJ file from any bytes (see fuzz_mesh_import.h).

#include "KXOBJParser.h"
#include "fuzz_mesh_import.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  return FuzzMeshImport<&KXOBJParser::Parse>(data, size);
}
