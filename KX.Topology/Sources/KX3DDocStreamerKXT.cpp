#include "KX3DDocStreamerKXT.h"

#include "KXError.h"

KX_DEFINE_TYPE(KX3DDocStreamerKXT, KX3DDocStreamer)

namespace {

char const kSource[] = "KX.Topology/Sources/KX3DDocStreamerKXT";


}  // namespace

KX3DDocStreamerKXT::~KX3DDocStreamerKXT() = default;

int KX3DDocStreamerKXT::Load(KXString const& name, KXStream&, R<KX3DDoc>&) {
  KXError::SetNonSystemError(kSource, __LINE__, "Load.NotImplemented") << name;
  return 1;
}

int KX3DDocStreamerKXT::Save(R<KX3DDoc> const&, KXStream&) {
  KXError::SetNonSystemError(kSource, __LINE__, "Save.NotImplemented");
  return 1;
}

int KX3DDocStreamerKXT::TestSave(R<KX3DDoc> const&) {
  KXError::SetNonSystemError(kSource, __LINE__, "Save.NotImplemented");
  return 1;
}

int KX3DDocStreamerKXT::TestOpen() { return 0; }

int KX3DDocStreamerKXT::IsDevStage() { return 1; }
