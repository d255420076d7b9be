#include "KX3DDocStreamer3DS.h"

#include "KX3DForeignDoc.h"
#include "KX3DSParser.h"
#include "KXError.h"
#include "KXStreamBufferMemory.h"

KX_DEFINE_TYPE(KX3DDocStreamer3DS, KX3DDocStreamer)

namespace {

char const kSource[] = "KX.3D/Sources/Foreign/KX3DDocStreamer3DS";


}  // namespace

KX3DDocStreamer3DS::~KX3DDocStreamer3DS() = default;

int KX3DDocStreamer3DS::Load(KXString const& name, KXStream& stream, R<KX3DDoc>& doc) {
  // The chunks are read by position: a stream that cannot seek is read into
  // memory first.
  KXStreamBufferMemory memory;
  KXStreamCursor* cursor = nullptr;
  if (stream.GetType().Is(KXStreamCursor::GetClassType())) {
    cursor = static_cast<KXStreamCursor*>(&stream);
  } else {
    if (stream.CopyTo(memory) || memory.SetPos64(0)) return 1;
    cursor = &memory;
  }
  KX3DSParser parser;
  R<KX3DScene> scene;
  if (parser.Parse(*cursor, scene)) return 1;
  R<KX3DGroup> root;
  root.SafeSet(scene->GetObject());
  if (!root) {
    KXError::SetNonSystemError(kSource, __LINE__, "Load.NoGeometryFound") << name;
    return 1;
  }
  auto* visu = new KX3DDocVisu;
  parser.TakeObjects(visu->objects);
  KX3DShowImported(visu->scene, *root, KXVector3(1, 0, -0.5f), KXVector3(0, 0, 1));
  scene->SetObject(R<KX3DObject>());
  doc = visu;
  return 0;
}

int KX3DDocStreamer3DS::Save(R<KX3DDoc> const&, KXStream&) {
  KXError::SetNonSystemError(kSource, __LINE__, "Save.NotSupported");
  return 1;
}

int KX3DDocStreamer3DS::TestSave(R<KX3DDoc> const&) {
  KXError::SetNonSystemError(kSource, __LINE__, "Save.NotSupported");
  return 1;
}

int KX3DDocStreamer3DS::TestOpen() { return 0; }
