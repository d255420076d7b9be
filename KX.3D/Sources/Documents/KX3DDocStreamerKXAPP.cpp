#include "KX3DDocStreamerKXAPP.h"

#include "KXError.h"
#include "KXStreamBufferMemory.h"
#include "KXXmlParser.h"

KX_DEFINE_TYPE(KX3DDocStreamerKXAPP, KX3DDocStreamer)

namespace {

char const kSource[] = "KX.3D/Sources/Documents/KX3DDocStreamerKXAPP";

KX3DDocStreamerKXAPP::Loaders& TheLoaders() {
  static KX3DDocStreamerKXAPP::Loaders loaders;
  return loaders;
}


/// Copies the rest of the stream into memory: 0, or 1 with the stream's
/// error or "Load.TooLarge".
int ReadAll(KXStream& stream, KXStreamBufferMemory& memory) {
  static constexpr unsigned kBlock = 1u << 16;
  unsigned char block[kBlock];
  uint64_t total = 0;
  for (;;) {
    unsigned done = 0;
    if (stream.Read(block, kBlock, done)) return 1;
    if (!done) return 0;
    total += done;
    if (total > KX3DDocStreamerKXAPP::kMaxSize) {
      KXError::SetNonSystemError(kSource, __LINE__, "Load.TooLarge") << static_cast<KXInteger>(KX3DDocStreamerKXAPP::kMaxSize);
      return 1;
    }
    if (memory.Write(block, done)) return 1;
  }
}

int Call(KX3DDocStreamerKXAPP::Loader loader, KXString const& path, KXString const& document, KXStream& stream,
         R<KX3DDoc>& doc, R<KXStreamCallback> const& callback) {
  if (!loader) {
    KXError::SetNonSystemError(kSource, __LINE__, "Load.NoLoader") << path;
    return 1;
  }
  return loader(path, document, stream, doc, callback) ? 1 : 0;
}

}  // namespace

void KX3DDocStreamerKXAPP::SetLoaders(Loaders const& loaders) { TheLoaders() = loaders; }
KX3DDocStreamerKXAPP::Loaders KX3DDocStreamerKXAPP::GetLoaders() { return TheLoaders(); }

KX3DDocStreamerKXAPP::~KX3DDocStreamerKXAPP() = default;

void KX3DDocStreamerKXAPP::SplitName(KXString const& name, KXString& path, KXString& document) {
  document = KXString();
  KXInteger const mark = name.Find(u'?');
  if (mark < 0) {
    path = name;
    return;
  }
  path = name.SubKXString(0, mark);
  KXTList<KXString> parameters;
  name.SubKXString(mark + 1).Split(parameters, u'&');
  for (KXString const& parameter : parameters) {
    KXInteger const equals = parameter.Find(u'=');
    if (equals >= 0 && parameter.SubKXString(0, equals) == u"doc") document = parameter.SubKXString(equals + 1);
  }
}

int KX3DDocStreamerKXAPP::Load(KXString const& name, KXStream& stream, R<KX3DDoc>& doc) {
  KXString path, document;
  SplitName(name, path, document);
  Loaders const loaders = TheLoaders();
  if (path.EndWith(KXString(u"ZPV.KXApp"))) return Call(loaders.controllerZPV, path, document, stream, doc, callback);

  KXStreamBufferMemory memory;
  if (ReadAll(stream, memory)) return 1;
  if (memory.SetPos64(0)) return 1;
  KXXmlDom root;
  if (KXXmlParser::Parse(memory, root)) return 1;
  KXInteger const version = root.GetAttribute(KXString(u"version")).ToInt();
  if (memory.SetPos64(0)) return 1;
  return Call(version >= 1 ? loaders.application : loaders.controllerKXApp, path, document, memory, doc, callback);
}

int KX3DDocStreamerKXAPP::Save(R<KX3DDoc> const&, KXStream&) {
  KXError::SetNonSystemError(kSource, __LINE__, "Save.NotSupported");
  return 1;
}

int KX3DDocStreamerKXAPP::TestSave(R<KX3DDoc> const&) {
  KXError::SetNonSystemError(kSource, __LINE__, "TestSave.NotSupported");
  return 1;
}

int KX3DDocStreamerKXAPP::TestOpen() { return 0; }
