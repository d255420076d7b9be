#include "KX3DDocStreamerWRL.h"

#include "KX3DForeignDoc.h"
#include "KXError.h"
#include "KXStreamBufferMemory.h"
#include "KXVRMLParser.h"

KX_DEFINE_TYPE(KX3DDocStreamerWRL, KX3DDocStreamer)

namespace {

char const kSource[] = "KX.3D/Sources/Foreign/KX3DDocStreamerWRL";


}  // namespace

KX3DDocStreamerWRL::~KX3DDocStreamerWRL() = default;

int KX3DDocStreamerWRL::Load(KXString const& name, KXStream& stream, R<KX3DDoc>& doc) {
  return KX3DLoadForeign(KX3DForeignFormat::WRL, name, stream, doc);
}

int KX3DDocStreamerWRL::Save(R<KX3DDoc> const& doc, KXStream& stream) {
  if (!doc) {
    KXError::SetNonSystemError(kSource, __LINE__, "Save.NoDocument");
    return 1;
  }
  // Written to memory first, so that a failed write leaves the target as it was.
  KXStreamBufferMemory memory;
  if (KXVRMLParser::Stream(memory, doc->Get3DScene())) return 1;
  if (memory.SetPos64(0)) return 1;
  return memory.CopyTo(stream);
}

int KX3DDocStreamerWRL::TestSave(R<KX3DDoc> const&) { return 0; }

int KX3DDocStreamerWRL::TestOpen() { return 0; }
