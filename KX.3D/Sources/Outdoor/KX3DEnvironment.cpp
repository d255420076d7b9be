#include "KX3DEnvironment.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "KX3DCubeMap.h"
#include "KX3DDevResource.h"
#include "KX3DLight.h"
#include "KXError.h"
#include "KXFilePath.h"
#include "KXStreamAccess.h"
#include "KXStreamBufferRsc.h"
#include "KXStreamCursor.h"
#include "KXStreamFile.h"
#include "KXUIImageData.h"

namespace {

char const kSource[] = "KX.3D/Sources/Outdoor/KX3DEnvironment";

KXString const kFolder(u"3DMaps_V2");
KXString const kSky(u"OutsideEnvSky");
KXString const kStamp(u"stamp");
KXString const kLock(u"lock");

// Cleared by the first build of the process, whatever its result.
bool gBuildPending = true;

// The number of maps of a built-in list (its first 32-bit word); 0 when it
// cannot be read.
KXInteger ListCount(char16_t const* resource) {
  KXStreamBufferRsc stream;
  unsigned count = 0;
  if (stream.Open(KXString(resource)) || stream.ReadUInt(count)) {
    KXError::GetLastError().Clear();
    return 0;
  }
  return count > 65536 ? 0 : static_cast<KXInteger>(count);
}

void Names(char16_t const* prefix, KXInteger count, KXTList<KXString>& names) {
  for (KXInteger i = 0; i < count; ++i) names.Add(KXString(prefix) + KXString::Format(static_cast<int>(i)));
}

KXUIColor Grey(KXUInteger g) { return KXUIColor::FromARGB(0, g, g, g); }

void OutsideLights(KXTList<KX3DLight>& lights) {
  lights.Add(KX3DLight::CreateAmbient(Grey(128)));
  lights.Add(KX3DLight::CreateDirectional(Grey(128), KXVector3(0, 0, -1)));
  lights.Add(KX3DLight::CreateAmbient(Grey(128)));
}

void InsideLights(KXTList<KX3DLight>& lights) {
  lights.Add(KX3DLight::CreateAmbient(Grey(176)));
  lights.Add(KX3DLight::CreateDirectional(Grey(16), KXVector3(0, 0.5f, -0.5f)));
  lights.Add(KX3DLight::CreateDirectional(Grey(32), KXVector3(0, -0.5f, -0.5f)));
  lights.Add(KX3DLight::CreateDirectional(Grey(16), KXVector3(0.5f, 0, -0.5f)));
  lights.Add(KX3DLight::CreateDirectional(Grey(32), KXVector3(-0.5f, 0, -0.5f)));
}

// Writes a file of the map folder through save, atomically (a temporary
// file synced and renamed over the target at Close).
template <class Save>
int WriteMapFile(KXString const& name, Save const& save) {
  KXStreamFile file;
  if (file.OpenWriteAtomic(KXFilePath(KX3DEnvironment::_GetMapPath(name)))) return 1;
  if (save(file)) {
    file.Abandon();
    return 1;
  }
  return file.Close();
}

int WriteMap(KXString const& name, KX3DCubeMap const& map) {
  return WriteMapFile(name, [&](KXStream& out) { return map.Stream(out); });
}

bool StampIsCurrent() {
  int64_t const stamp = KX3DDevResource::ModificationTime(KX3DEnvironment::_GetMapPath(kStamp));
  int64_t const executable = KX3DDevResource::ModificationTime(KXFilePath::GetExecutable());
  return stamp >= 0 && stamp >= executable;
}

// The maps of a built-in list with the light set's highlights, written under
// the names.
int BuildList(char16_t const* resource, KXTList<KX3DLight> const& lights, KXTList<KXString> const& names) {
  KXStreamBufferRsc stream;
  if (stream.Open(KXString(resource))) return 1;
  KXTList<R<KX3DCubeMap>> maps;
  struct Owner {
    KXTList<R<KX3DCubeMap>>& maps;
    ~Owner() {
      for (R<KX3DCubeMap> const& map : maps) delete map.Get();
    }
  } owner{maps};
  if (KX3DCubeMap::Unstream(stream, maps)) return 1;
  KXTList<KXFloat> powers;
  for (KXInteger i = 0; i < maps.count; ++i)
    powers.Add(i == 0 ? 0.01f : static_cast<KXFloat>(i) / static_cast<KXFloat>(maps.count - 1));
  if (KX3DCubeMap::AddSpecular(powers, lights, maps)) return 1;
  for (KXInteger i = 0; i < maps.count; ++i) {
    // A list that grew since the names were counted keeps its first maps.
    if (i >= names.count) break;
    if (WriteMap(names[i], *maps[i])) return 1;
  }
  return 0;
}

}  // namespace

KX3DEnvironment& KX3DEnvironment::Instance() {
  static KX3DEnvironment instance;
  return instance;
}

KX3DEnvironment::KX3DEnvironment() {
  Names(u"Inside", ListCount(u"Environments/InsideEnv.kxe"), insideNames);
  Names(u"Outside", ListCount(u"Environments/OutsideEnv.kxe"), outsideNames);
}

KX3DEnvironment::MapSpec KX3DEnvironment::GetReflectionMap(R<KX3DGeometry> const& geometry,
                                                           R<KX3DMaterial> const& material, int outside) const {
  MapSpec spec;
  KXFloat const roughness = material ? material->roughness : 0;
  if (material && material->opacity < 0.8f && roughness < 0.01f && geometry && geometry->IsExtrusionLike()) {
    spec.name = glassName;
    (void)KXTransform3::GetRotationX(0.62831855f, spec.orientation);
    spec.filtered = 0;
    return spec;
  }
  KXTList<KXString> const& names = outside ? outsideNames : insideNames;
  spec.filtered = 1;
  if (names.count == 0) return spec;
  // A negative roughness takes the first map.
  KXFloat const scaled = static_cast<KXFloat>(names.count) * roughness;
  KXInteger index = 0;
  if (scaled > 0) index = scaled < static_cast<KXFloat>(names.count) ? static_cast<KXInteger>(scaled) : names.count - 1;
  spec.name = names[index];
  return spec;
}

int KX3DEnvironment::LoadCubeMap(KXString const& name, KX3DCubeMap& map) {
  if (_BuildCubeMaps()) return 1;
  KXStreamFile file;
  if (file.OpenRead(KXFilePath(_GetMapPath(name)))) return 1;
  if (map.Unstream(file)) return 1;
  return file.Close();
}

KXString KX3DEnvironment::_GetMapPath(KXString const& name) {
  return KXFilePath::GetLocalApplicationData(KXString(u"Kexvaldrion")) + kFolder + name;
}

void KX3DEnvironment::_ResetBuildOnce() { gBuildPending = true; }

int KX3DEnvironment::_BuildCubeMaps() {
  if (!gBuildPending) return 0;
  gBuildPending = false;
  KXFilePath const folder(KXFilePath::GetLocalApplicationData(KXString(u"Kexvaldrion")) + kFolder);
  if (folder.CreateDir()) return 1;
  if (StampIsCurrent()) return 0;
  // One builder at a time; the others wait, then find the stamp written.
  int const lock = open(KXString::UTF8(_GetMapPath(kLock)), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0) {
    KXError::SetSystemError(kSource, __LINE__, "BuildCubeMaps.open") << _GetMapPath(kLock);
    return 1;
  }
  int result;
  if (flock(lock, LOCK_EX) != 0) {
    KXError::SetSystemError(kSource, __LINE__, "BuildCubeMaps.flock") << _GetMapPath(kLock);
    result = 1;
  } else {
    result = StampIsCurrent() ? 0 : _Build();
  }
  close(lock);  // releases the lock
  return result;
}

int KX3DEnvironment::_Build() {
  // The stamp goes first so that a build stopped part-way is redone.
  KXFilePath const stamp(_GetMapPath(kStamp));
  if (stamp.IsFile() && stamp.Delete()) return 1;

  // Sky, as a map and as six PNG faces.
  KXUIImageData cross;
  if (cross.LoadRsc(KXString(u"Environments/OutsideEnvSky.jpg"))) return 1;
  KX3DCubeMap sky;
  (void)sky.CreateEnvMapFromCross(cross);
  if (WriteMap(kSky, sky)) return 1;
  for (int i = 0; i < KX3DCubeMap::kFaceCount; ++i) {
    KXString const name = kSky + KXString::Format(i) + u".png";
    if (WriteMapFile(name, [&](KXStream& out) { return sky.faces[i].SavePNG(out); })) return 1;
  }

  KXTList<KX3DLight> outsideLights, insideLights;
  OutsideLights(outsideLights);
  InsideLights(insideLights);

  KX3DCubeMap diffuse;
  if (diffuse.CreateDiffuseMap(32, insideLights) || WriteMap(diffuseName, diffuse)) return 1;

  R<KXStream> glassStream;
  if (KXStreamAccess::GetStream(KXString(u"#Environments/Glass.png"), glassStream, nullptr)) return 1;
  KXUIImageData glassImage;
  int loaded = 1;
  if (auto* cursor = dynamic_cast<KXStreamCursor*>(glassStream.Get()))
    loaded = glassImage.Load(*cursor);
  else
    KXError::SetNonSystemError(kSource, __LINE__, "BuildCubeMaps.NotSeekable") << u"#Environments/Glass.png";
  delete glassStream.Get();
  if (loaded) return 1;
  KX3DCubeMap glass;
  (void)glass.CreateEnvMapFromCross(glassImage);
  if (WriteMap(glassName, glass)) return 1;

  if (BuildList(u"Environments/OutsideEnv.kxe", outsideLights, outsideNames)) return 1;
  if (BuildList(u"Environments/InsideEnv.kxe", insideLights, insideNames)) return 1;

  return WriteMapFile(kStamp, [](KXStream&) { return 0; });
}
