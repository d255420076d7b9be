#include "KX3DDocStreamerDAE.h"

#include "KX3DDocVisu.h"
#include "KX3DForeignDoc.h"
#include "KX3DTexture.h"
#include "KXDAEParser.h"
#include "KXError.h"
#include "KXFilePath.h"
#include "KXHttpServer.h"
#include "KXStreamAccess.h"
#include "KXStreamFile.h"

KX_DEFINE_TYPE(KX3DDocStreamerDAE, KX3DDocStreamer)

namespace {

char const kSource[] = "KX.3D/Sources/Foreign/KX3DDocStreamerDAE";
char16_t const kFile[] = u"file://";


/// The path with its "." and ".." segments resolved and "\" read as "/":
/// 0, or 1 when a ".." climbs above its start.
int Normalise(KXString const& path, KXString& out) {
  KXString p = path;
  p.Replace(u'\\', u'/');
  KXTList<KXString> parts, kept;
  p.Split(parts, u'/');
  for (KXString const& part : parts) {
    if (!part.Length() || part == u".") continue;
    if (part == u"..") {
      if (!kept.GetCount()) return 1;
      kept.Remove(kept.GetCount() - 1);
      continue;
    }
    kept.Add(part);
  }
  out = KXString();
  for (KXInteger i = 0; i < kept.GetCount(); ++i) out += (i ? KXString(u"/") : KXString()) + kept[i];
  return 0;
}

KXString Refuse(KXString const& file) {
  KXError::SetNonSystemError(kSource, __LINE__, "Load.TextureRefused") << file;
  return KXString();
}

}  // namespace

KX3DDocStreamerDAE::~KX3DDocStreamerDAE() = default;

KXString KX3DDocStreamerDAE::TextureAddress(KXString const& folder, KXString const& file) {
  // A document without a folder has nothing its textures may be read from.
  if (!folder.Length()) return Refuse(file);
  KXString const decoded = KXHttpServer::Decode(file);
  KXString relative;
  if (decoded.BeginWith(KXString(kFile))) {
    // A file name: only below the folder, itself a file folder.
    if (!folder.BeginWith(KXString(kFile))) return Refuse(file);
    KXString path, base;
    if (Normalise(decoded.SubKXString(7), path) || Normalise(folder.SubKXString(7), base)) return Refuse(file);
    if (!path.BeginWith(base + u"/") || path.Length() <= base.Length() + 1) return Refuse(file);
    relative = path.SubKXString(base.Length() + 1);
  } else {
    // Any other scheme, an absolute path or a drive letter is refused.
    if (decoded.Find(KXString(u":")) >= 0 || decoded.BeginWith(KXString(u"/")) || decoded.BeginWith(KXString(u"\\")))
      return Refuse(file);
    if (Normalise(decoded, relative) || !relative.Length()) return Refuse(file);
  }
  KXString const address = folder + u"/" + relative;
  if (KXStreamAccess::CheckConfined(address, folder)) {
    KXError::GetLastError().Clear();
    return Refuse(file);
  }
  return address;
}

int KX3DShowCollada(KXString const& name, KXDAEParser const& parser, R<KX3DScene> const& parsed, KX3DDoc& doc) {
  R<KX3DGroup> root;
  root.SafeSet(parsed->GetObject());
  if (!root || !parser.meshCount) {
    KXError::SetNonSystemError(kSource, __LINE__, "Load.NoGeometryFound") << name;
    return 1;
  }
  auto& visu = static_cast<KX3DDocVisu&>(doc);
  visu.scene.viewpoint.SetSight(KXVector3(1, 0, -0.5f));
  visu.scene.viewpoint.up = KXVector3(0, 0, 1);
  visu.scene.SetObject(R<KX3DObject>(root.Get()));
  visu.scene.viewpoint.Reframe(root->sphere);
  parsed->SetObject(R<KX3DObject>());
  return 0;
}

void KX3DDropColladaTexture(KXDAEParser& parser, KXObjectRefBase const& buffer) {
  for (KXInteger i = 0; i < parser.materialCache.GetCount(); ++i) {
    KX3DMaterial* material = parser.materialCache.ValueAt(i).Get();
    if (!material) continue;
    for (R<KX3DTexture>* slot : {&material->texture, &material->lightMap}) {
      KX3DTexture* texture = slot->Get();
      if (texture && texture->stream.IsSame(buffer)) {
        *slot = nullptr;
        delete texture;
      }
    }
  }
}

int KX3DDocStreamerDAE::Load(KXString const& name, KXStream& stream, R<KX3DDoc>& doc) {
  auto* visu = new KX3DDocVisu;
  doc = visu;
  KXDAEParser parser;
  R<KX3DScene> scene;
  if (parser.Parse(stream, scene, visu->objects)) return 1;
  if (KX3DShowCollada(name, parser, scene, *visu)) return 1;

  // The textures, from the folder of the file.
  KXString folder;
  if (stream.GetType().Is(KXStreamFile::GetClassType()))
    folder = KXString(kFile) + static_cast<KXStreamFile&>(stream).GetPath().dirname();
  else
    folder = KXFilePath(name).dirname();
  for (KXInteger i = 0; i < parser.textureBuffers.GetCount(); ++i) {
    KXStreamBufferMemory* buffer = parser.textureBuffers.ValueAt(i).Get();
    if (!buffer) continue;
    KXString const address = TextureAddress(folder, parser.textureBuffers.KeyAt(i));
    if (!address.Length()) {
      // Shown, and the texture left out; the model loads without it.
      KXError::Display();
      KXError::GetLastError().Clear();
      KX3DDropColladaTexture(parser, parser.textureBuffers.ValueAt(i));
      continue;
    }
    R<KXStream> texture;
    if (KXStreamAccess::GetStream(address, texture, R<KXStreamCallback>())) return 1;
    int const failed = texture->CopyTo(*buffer) || buffer->SetPos64(0);
    delete texture.Get();
    if (failed) return 1;
  }
  return 0;
}

int KX3DDocStreamerDAE::Save(R<KX3DDoc> const&, KXStream&) {
  KXError::SetNonSystemError(kSource, __LINE__, "Save.NotSupported");
  return 1;
}

int KX3DDocStreamerDAE::TestSave(R<KX3DDoc> const&) {
  KXError::SetNonSystemError(kSource, __LINE__, "Save.NotSupported");
  return 1;
}

int KX3DDocStreamerDAE::TestOpen() { return 0; }
