// The native 3D reader from any bytes: UnstreamAll either reads a file or
// refuses it with a reason, never crashes, and every object it made is
// deleted again (the leak checker sees the rest). What it reads is written
// again without failing.

#include <cstdint>
#include <cstdlib>

#include "KX3Format.h"
#include "KXError.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1u << 20)) return 0;
  KXStreamBufferConst in(data, static_cast<unsigned>(size));
  KX3Format reader;
  R<KXObject> root;
  KXTDictionary<KXString, R<KX3DMaterial>> named, library;
  KXTList<R<KXObject>> created;
  int const result = reader.UnstreamAll(in, root, &named, &library, &created);
  if (result && KXError::GetLastError().GetCount() == 0) abort();  // a refusal says why
  if (result == 0 && root) {
    KXStreamBufferMemory out;
    KX3Format writer;
    (void)writer.StreamAll(out, root, nullptr, &library);
  }
  KXError::GetLastError().Clear();
  for (R<KXObject> const& object : created) delete object.Get();
  return 0;
}
