#include "KX3DSystemReport.h"

#include <memory>

#include "KX3DPainter.h"
#include "KXDesktop.h"
#include "KXError.h"
#include "KXFactories.h"
#include "KXFilePath.h"
#include "KXHttpClient.h"
#include "KXKey.h"
#include "KXSettings.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamFile.h"
#include "KXUIImageData.h"

KX_DEFINE_TYPE(KX3DSystemReport, KXSystemReport)

namespace {

KXString ErrorReportAddress() { return KXHttpClient::GetURL(KXHttpClient::ErrorReport); }

// Appends the thread's last error as an element saying when it happened,
// and clears it.
KXXmlDom& AddError(KXXmlDom& bench, char16_t const* when) {
  KXXmlDom& error = *bench.children.Add();
  (void)KXError::GetLastError().Stream(error);
  error.attributes.Set(KXString(u"When"), KXString(when));
  KXError::GetLastError().Clear();
  return error;
}

// Sends one picture (when allowed) and keeps its local copy: 0 or 1.
int KeepPicture(KXString const& painter, KXString const& key, KXString const& camera, KXUIImageData const& picture) {
  KXStreamBufferMemory png;
  if (picture.SavePNG(png) || png.SetPos64(0)) return 1;
  KXString const address = KX3DSystemReport::_serviceAddress();
  if (KX3DSystemReport::_UploadAllowed(address)) {
    KXStreamBufferMemory answer;
    KXString const url = address + KXString(u"/CalibrationImageUpload/") + key + KXString(u"/") + camera +
                         KXString(u".png");
    if (KXHttpClient::PostURL(url, png, answer) || png.SetPos64(0)) return 1;
  }
  // Camera names come from a resource, but a name is never allowed to leave
  // the folder.
  if (camera.Find(KXString(u"/")) >= 0 || camera.Find(KXString(u"..")) >= 0) return 0;
  KXFilePath const folder = KXFilePath::GetLocalApplicationData(KXString(u"Kexvaldrion"));
  if (!folder.IsDirectory() && folder.CreateDir()) return 1;
  KXFilePath const path = folder + (painter + KXString(u"_") + camera + KXString(u".png"));
  // A picture of an earlier run (or a link in its place) goes; the new one
  // is created afresh, never through a link.
  if (path.IsFile() || path.IsLink()) (void)path.Delete();
  KXStreamFile out;
  if (out.OpenWriteNew(path) || png.SetPos64(0) || png.CopyTo(out)) return 1;
  return out.Close();
}

}  // namespace

KXString (*KX3DSystemReport::_serviceAddress)() = &ErrorReportAddress;

bool KX3DSystemReport::_UploadAllowed(KXString const& address) {
  KXSettings* settings = KXSettings::GetSettings(KXString(u"KX3DSystemReport"), KXString(u"V1"));
  KXString const key(u"UploadCalibrationImages");
  if (!settings || !settings->strings.Contains(key) || !(settings->strings.Get(key) == u"1")) return false;
  return address.Find(KXString(u"https://")) == 0;
}

int KX3DSystemReport::GetReport(KXXmlDom& node) {
  KXTList<KXString> names;
  (void)KX3DPainterFactoryEnum(names);
  for (KXString const& name : names) {
    KXXmlDom element;
    element.name = KXString(u"GPUReport");
    element.attributes.Set(KXString(u"Driver"), name);
    element.attributes.Set(KXString(u"version"), KXString(u"4"));
    std::unique_ptr<KX3DPainter> painter(KX3DPainterFactory(name));
    if (painter && painter->GetBenchDescription(element) == 0) *node.children.Add() = element;
  }
  return 0;
}

int KX3DSystemReport::GetBenchmark(KXXmlDom& node) {
  KXRect const desktop = KXDesktop::GetRect();
  KXXmlDom& display = *node.children.Add();
  display.name = KXString(u"Display");
  display.attributes.Set(KXString(u"Width"), KXString::Format(int(desktop.right - desktop.left)));
  display.attributes.Set(KXString(u"Height"), KXString::Format(int(desktop.bottom - desktop.top)));

  KXTList<KXString> names;
  (void)KX3DPainterFactoryEnum(names);
  for (KXString const& name : names) {
    if (name == u"KX3DPainterSoft") continue;
    KXXmlDom& bench = *node.children.Add();
    bench.name = KXString(u"GPUBench");
    bench.attributes.Set(KXString(u"Driver"), name);
    std::unique_ptr<KX3DPainter> painter(KX3DPainterFactory(name));
    if (!painter) continue;
    if (painter->GetAvailability()) {
      AddError(bench, u"Availability");
      bench.attributes.Set(KXString(u"Available"), KXString(u"false"));
      continue;
    }
    bench.attributes.Set(KXString(u"Available"), KXString(u"true"));

    KXTDictionary<KXString, R<KXUIImageData>> differences;
    struct Owned {
      KXTDictionary<KXString, R<KXUIImageData>>& pictures;
      ~Owned() {
        for (KXInteger i = 0; i < pictures.GetCount(); ++i) delete pictures.ValueAt(i).Get();
      }
    } const owned{differences};
    if (painter->GetBenchCertification(differences) == 0) {
      bench.attributes.Set(KXString(u"Certified"), KXString(u"true"));
    } else {
      KXString const key = KXKey::Create().ToString();
      AddError(bench, u"Certification").attributes.Set(KXString(u"Attachments"), key);
      bench.attributes.Set(KXString(u"Certified"), KXString(u"false"));
      for (KXInteger i = 0; i < differences.GetCount(); ++i) {
        KXUIImageData const* picture = differences.ValueAt(i).Get();
        if (picture && KeepPicture(name, key, differences.KeyAt(i), *picture)) return 1;
      }
    }

    float fps = 0;
    if (painter->GetBenchFPS(fps, bench)) {
      AddError(bench, u"Performances");
      continue;
    }
    bench.attributes.Set(KXString(u"DrawFPS"), KXString::Format(fps));
    int grade = 0;
    if (painter->GetBenchQuality(grade, bench)) {
      AddError(bench, u"Quality");
    } else {
      bench.attributes.Set(KXString(u"Quality"), KXString::Format(grade));
    }
  }
  return 0;
}

int KX3DSystemReport::GetUploadData(KXXmlDom& node) {
  KXXmlDom& engine = *node.children.Add();
  engine.name = KXString(u"RenderingEngine");
  engine.text = KX3DPainter::GetDefaultClass(node);
  return 0;
}
