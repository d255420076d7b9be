#include "KX3DDocStreamerXKX.h"

#include "KXDocument.h"
#include "KXError.h"

KX_DEFINE_TYPE(KX3DDocStreamerXKX, KX3DDocStreamer)

namespace {

char const kSource[] = "KX.Model.Parser/Sources/KX3DDocStreamerXKX";


}  // namespace

KX3DDocStreamerXKX::~KX3DDocStreamerXKX() = default;

int KX3DDocStreamerXKX::Load(KXString const& name, KXStream&, R<KX3DDoc>&) {
  KXError::SetNonSystemError(kSource, __LINE__, "Load.NotImplemented") << name;
  return 1;
}

int KX3DDocStreamerXKX::Save(R<KX3DDoc> const&, KXStream&) {
  KXError::SetNonSystemError(kSource, __LINE__, "Save.NotImplemented");
  return 1;
}

int KX3DDocStreamerXKX::TestSave(R<KX3DDoc> const& doc) {
  if (doc && doc->GetType().Is(KXDocument::GetClassType())) return 0;
  KXError::SetNonSystemError(kSource, __LINE__, "Save.NotImplemented");
  return 1;
}

int KX3DDocStreamerXKX::TestOpen() { return 0; }
