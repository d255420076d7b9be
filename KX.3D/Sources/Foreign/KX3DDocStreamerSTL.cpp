#include "KX3DDocStreamerSTL.h"

#include "KX3DForeignDoc.h"
#include "KXError.h"

KX_DEFINE_TYPE(KX3DDocStreamerSTL, KX3DDocStreamer)

namespace {

char const kSource[] = "KX.3D/Sources/Foreign/KX3DDocStreamerSTL";


}  // namespace

KX3DDocStreamerSTL::~KX3DDocStreamerSTL() = default;

int KX3DDocStreamerSTL::Load(KXString const& name, KXStream& stream, R<KX3DDoc>& doc) {
  return KX3DLoadForeign(KX3DForeignFormat::STL, name, stream, doc);
}

int KX3DDocStreamerSTL::Save(R<KX3DDoc> const&, KXStream&) {
  KXError::SetNonSystemError(kSource, __LINE__, "Save.NotImplemented");
  return 1;
}

int KX3DDocStreamerSTL::TestSave(R<KX3DDoc> const&) {
  KXError::SetNonSystemError(kSource, __LINE__, "Save.NotImplemented");
  return 1;
}

int KX3DDocStreamerSTL::TestOpen() { return 0; }
