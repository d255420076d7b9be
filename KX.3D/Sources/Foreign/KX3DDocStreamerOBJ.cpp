#include "KX3DDocStreamerOBJ.h"

#include "KX3DForeignDoc.h"
#include "KXError.h"

KX_DEFINE_TYPE(KX3DDocStreamerOBJ, KX3DDocStreamer)

namespace {

char const kSource[] = "KX.3D/Sources/Foreign/KX3DDocStreamerOBJ";


}  // namespace

KX3DDocStreamerOBJ::~KX3DDocStreamerOBJ() = default;

int KX3DDocStreamerOBJ::Load(KXString const& name, KXStream& stream, R<KX3DDoc>& doc) {
  return KX3DLoadForeign(KX3DForeignFormat::OBJ, name, stream, doc);
}

int KX3DDocStreamerOBJ::Save(R<KX3DDoc> const&, KXStream&) {
  KXError::SetNonSystemError(kSource, __LINE__, "Save.NotImplemented");
  return 1;
}

int KX3DDocStreamerOBJ::TestSave(R<KX3DDoc> const&) {
  KXError::SetNonSystemError(kSource, __LINE__, "Save.NotImplemented");
  return 1;
}

int KX3DDocStreamerOBJ::TestOpen() { return 0; }
