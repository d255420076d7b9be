#include "KX3Format.h"

#include "KXError.h"

namespace {

char const kSource[] = "KX.3D/Sources/KX3Format";

}  // namespace

KX3Format::KX3Format() = default;

KX3Format::~KX3Format() = default;

int KX3Format::UnstreamAll(KXStream&, R<KXObject>& root, KXTDictionary<KXString, R<KX3DMaterial>>*,
                           KXTDictionary<KXString, R<KX3DMaterial>>*, KXTList<R<KXObject>>*) {
  root = nullptr;
  KXError::SetNonSystemError(kSource, __LINE__, "UnstreamAll.NotAvailable") << address;
  return 1;
}
