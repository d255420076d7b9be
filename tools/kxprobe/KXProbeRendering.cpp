// Verbs of rendering jobs and scene pictures (SCENE is the probe scene text):
//   render-job SCENE W H OUT.hdr URL   a job on the render service at URL
//                                      only; prints "scene HEX64", writes
//                                      the HDR image
//   job-file SCENE W H OUT.job         the job file of a local job
//   shadow-generate SCENE BASE         the shadow file BASE.kxs of the
//                                      scene's root, for the root's box
//   thumbnail FILE W H OUT.png         a 3D file's thumbnail, its kind from
//                                      the file's extension, PNG with alpha

#include <charconv>
#include <string>
#include <vector>

#include "KX3DDocVisu.h"
#include "KX3DGroupLoader.h"
#include "KX3DQueries.h"
#include "KX3DRenderingClient.h"
#include "KX3DScene.h"
#include "KX3DShadow.h"
#include "KXProbe.h"
#include "KXProbeScene.h"
#include "KXSettings.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamFile.h"
#include "KXUIHDRImage.h"
#include "KXUIImageData.h"
#include "KXUIThumbnail3D.h"

using namespace KXProbe;

namespace {

bool Size(std::string const& text, int& value) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && value >= 0 && value <= 16384;
}

KXProbeVerb renderJob("render-job", "SCENE W H OUT.hdr URL", 5, [](std::vector<std::string> const& a) {
  int width = 0, height = 0;
  if (!Size(a[1], width) || !Size(a[2], height)) return Fail("render-job.BadSize", a[1] + " " + a[2]);
  ProbeDocument scene;
  if (scene.Read(a[0])) return 1;
  // The address of this run only: the settings are not saved.
  KXSettings::GetSettings(KXString(u"Rendering"), KXString(u"Service"))->strings.Set(KXString(u"address"), Arg(a[4]));
  KX3DRenderingClient job;
  job.SetDispatching(KX3DRenderingClient::Remote).SetProjection(KX3DRayRender::Conic);
  (void)job.SetImageSize(KXVector2(float(width), float(height)));
  if (job.SetScene(scene.doc->Get3DScene(), KXTList<KXPlane>())) return 1;
  WriteStdout("scene " + Utf8(job.GetSceneHash().ToString()) + "\n");
  KXUIHDRImage image;
  if (job.Render(image)) return 1;
  return WriteFile(a[3], [&image](KXStreamFile& out) { return image.Save(out); });
});

KXProbeVerb jobFile("job-file", "SCENE W H OUT.job", 4, [](std::vector<std::string> const& a) {
  int width = 0, height = 0;
  if (!Size(a[1], width) || !Size(a[2], height)) return Fail("job-file.BadSize", a[1] + " " + a[2]);
  ProbeDocument scene;
  if (scene.Read(a[0])) return 1;
  KX3DRenderingClient job;
  job.SetDispatching(KX3DRenderingClient::Local).SetProjection(KX3DRayRender::Conic);
  (void)job.SetImageSize(KXVector2(float(width), float(height)));
  if (job.SetScene(scene.doc->Get3DScene(), KXTList<KXPlane>())) return 1;
  return WriteFile(a[3], [&job](KXStreamFile& out) { return job.Stream(out); });
});

KXProbeVerb shadowGenerate("shadow-generate", "SCENE BASE", 2, [](std::vector<std::string> const& a) {
  ProbeDocument scene;
  if (scene.Read(a[0])) return 1;
  R<KX3DObject> const root = scene.doc->Get3DScene()->GetObject();
  KXBox box;
  (void)KX3DQueries::ComputeBox(root, KXTransform3(), box);
  KX3DGroupLoader::_GetBoxCache().Set(Arg(a[1]), box);
  return KX3DShadow::Generate(Arg(a[1]), root);
});

KXProbeVerb thumbnail("thumbnail", "FILE W H OUT.png", 4, [](std::vector<std::string> const& a) {
  int width = 0, height = 0;
  if (!Size(a[1], width) || !Size(a[2], height) || width < 1 || height < 1)
    return Fail("thumbnail.BadSize", a[1] + " " + a[2]);
  size_t const dot = a[0].rfind('.');
  std::string kind = dot == std::string::npos ? std::string() : a[0].substr(dot + 1);
  for (char& c : kind) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  KXStreamFile file;
  if (file.OpenRead(Arg(a[0]))) return 1;
  KXUIImageData image;
  if (image.Create(width, height)) return 1;
  KXUIThumbnail3D maker;
  if (maker.CreateThumbnail(Arg(a[0]), Arg(kind), file, image)) return 1;
  return WriteFile(a[3], [&image](KXStreamFile& out) { return image.Save(out, KXUIImageData::PNG); });
});

}  // namespace
