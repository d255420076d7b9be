// Light-settings files from any bytes: Unstream either refuses them with a
// reason and keeps the values it had, or reads ten values that write back
// and read again to the same values.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "KX3DPainter.h"
#include "KXError.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"

namespace {

bool Same(KX3DPainter::RenderingParameters const& a, KX3DPainter::RenderingParameters const& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1u << 16)) return 0;
  KXStreamBufferConst in(data, static_cast<unsigned>(size));
  KX3DPainter::RenderingParameters parameters;
  KX3DPainter::RenderingParameters const before;
  if (parameters.Unstream(in)) {
    if (KXError::GetLastError().GetCount() == 0) abort();  // a refusal says why
    if (!Same(parameters, before)) abort();                // and changes nothing
  } else {
    KXStreamBufferMemory out;
    if (parameters.Stream(out) || out.SetPos64(0)) abort();
    KX3DPainter::RenderingParameters again;
    if (again.Unstream(out)) abort();
    // Six significant digits: a value written reads back as itself again.
    KXStreamBufferMemory second;
    if (again.Stream(second)) abort();
    if (second.GetSize64() != out.GetSize64() ||
        std::memcmp(second.GetBuffer(), out.GetBuffer(), static_cast<size_t>(out.GetSize64())) != 0)
      abort();
  }
  KXError::GetLastError().Clear();
  return 0;
}
