#include "KX3DDocStreamerSVG.h"

#include "KX3DForeignDoc.h"
#include "KXError.h"

KX_DEFINE_TYPE(KX3DDocStreamerSVG, KX3DDocStreamer)

namespace {

char const kSource[] = "KX.3D/Sources/Foreign/KX3DDocStreamerSVG";


}  // namespace

KX3DDocStreamerSVG::~KX3DDocStreamerSVG() = default;

int KX3DDocStreamerSVG::Load(KXString const& name, KXStream& stream, R<KX3DDoc>& doc) {
  return KX3DLoadForeign(KX3DForeignFormat::SVG, name, stream, doc);
}

int KX3DDocStreamerSVG::Save(R<KX3DDoc> const&, KXStream&) {
  KXError::SetNonSystemError(kSource, __LINE__, "Save.NotImplemented");
  return 1;
}

int KX3DDocStreamerSVG::TestSave(R<KX3DDoc> const&) {
  KXError::SetNonSystemError(kSource, __LINE__, "Save.NotImplemented");
  return 1;
}

int KX3DDocStreamerSVG::TestOpen() { return 0; }
