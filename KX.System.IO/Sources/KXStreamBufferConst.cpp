#include "KXStreamBufferConst.h"

#include "KXError.h"

KX_DEFINE_TYPE(KXStreamBufferConst, KXStreamBuffer)

KXStreamBufferConst::~KXStreamBufferConst() = default;

int KXStreamBufferConst::Write(void const*, unsigned) {
  KXError::SetNonSystemError("KX.System.IO/Sources/KXStreamBufferConst", __LINE__, "Write.ReadOnlyStream");
  return 1;
}
