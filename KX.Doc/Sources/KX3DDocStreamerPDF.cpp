#include "KX3DDocStreamerPDF.h"

#include "KXDocument.h"
#include "KXError.h"

KX_DEFINE_TYPE(KX3DDocStreamerPDF, KX3DDocStreamer)

namespace {

char const kSource[] = "KX.Doc/Sources/KX3DDocStreamerPDF";


}  // namespace

KX3DDocStreamerPDF::~KX3DDocStreamerPDF() = default;

int KX3DDocStreamerPDF::Load(KXString const& name, KXStream&, R<KX3DDoc>&) {
  KXError::SetNonSystemError(kSource, __LINE__, "Load.NotImplemented") << name;
  return 1;
}

int KX3DDocStreamerPDF::Save(R<KX3DDoc> const&, KXStream&) {
  KXError::SetNonSystemError(kSource, __LINE__, "Save.NotImplemented");
  return 1;
}

int KX3DDocStreamerPDF::TestSave(R<KX3DDoc> const& doc) {
  if (doc && doc->GetType().Is(KXDocument::GetClassType())) return 0;
  KXError::SetNonSystemError(kSource, __LINE__, "TestSave.NotImplemented");
  return 1;
}

int KX3DDocStreamerPDF::TestOpen() {
  KXError::SetNonSystemError(kSource, __LINE__, "Load.NotImplemented");
  return 1;
}
