// Verbs on 3D documents: opening documents through the shared table, the
// bill of materials of a document, and the sunlight direction of a scene
// location. Documents are read by the text test format of the test kit
// (".kxtest"), which only the tests and this tool register.

#include <charconv>
#include <string>
#include <vector>

#include "KX3DDoc.h"
#include "KX3DDocStreamerKXTEST.h"
#include "KX3DSceneLocation.h"
#include "KXError.h"
#include "KXProbe.h"

using namespace KXProbe;

namespace {

// The "%.9g" text of a float, whatever the locale.
std::string Number9(KXFloat value) {
  char text[32];
  auto r = std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::general, 9);
  return std::string(text, r.ptr);
}

// The "%g" text of a float, whatever the locale.
std::string NumberG(KXFloat value) {
  char text[32];
  auto r = std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::general, 6);
  return std::string(text, r.ptr);
}

std::string FirstKey() {
  KXError const& errors = KXError::GetLastError();
  return errors.GetCount() && errors[0].key ? errors[0].key : "Unknown";
}

template <class T>
bool Whole(std::string const& text, T& value) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// Opens each URI in order, keeping every document open; one line per URI:
// "ok LINKCOUNT" or "fail KEY".
KXProbeVerb docOpen("doc-open", "URI...", -1, [](std::vector<std::string> const& args) {
  KXTest::Register3DTestStreamer();
  std::vector<R<KX3DDoc>> open;
  for (std::string const& uri : args) {
    KXError::GetLastError().Clear();
    R<KX3DDoc> doc;
    if (KX3DDoc::OpenDocument(Arg(uri), doc, R<KXStreamCallback>())) {
      WriteStdout("fail " + FirstKey() + "\n");
      continue;
    }
    open.push_back(doc);
    WriteStdout("ok " + std::to_string(doc->GetLinkCount()) + "\n");
  }
  for (R<KX3DDoc> const& doc : open)
    if (doc) doc->UnlinkDoc();
  return 0;
});

// Opens the URI and prints each line of its bill of materials as
// "DESCRIPTION<TAB>QUANTITY<TAB>EAN".
KXProbeVerb docBom("doc-bom", "URI", 1, [](std::vector<std::string> const& args) {
  KXTest::Register3DTestStreamer();
  R<KX3DDoc> doc;
  if (KX3DDoc::OpenDocument(Arg(args[0]), doc, R<KXStreamCallback>())) return 1;
  KXTList<KXBOMItem> items;
  int const failed = doc->GetBOM(items);
  for (KXBOMItem const& item : items)
    WriteStdout(Utf8(item.description) + "\t" + NumberG(item.quantity) + "\t" + Utf8(item.ean) + "\n");
  doc->UnlinkDoc();
  return failed;
});

// The sunlight direction at a place and UTC time: "X Y Z".
KXProbeVerb sunDirection(
    "sun-direction", "LAT LON NORTH YEAR MONTH DAY HOUR MINUTE SECOND", 9, [](std::vector<std::string> const& a) {
      KX3DSceneLocation location;
      if (!Whole(a[0], location.latitude)) return Fail("sun-direction.BadNumber", a[0]);
      if (!Whole(a[1], location.longitude)) return Fail("sun-direction.BadNumber", a[1]);
      if (!Whole(a[2], location.north)) return Fail("sun-direction.BadNumber", a[2]);
      int t[6];
      for (int i = 0; i < 6; ++i)
        if (!Whole(a[3 + i], t[i])) return Fail("sun-direction.BadNumber", a[3 + i]);
      location.time = KXTime::FromUTC(t[0], t[1], t[2], t[3], t[4], t[5]);
      KXVector3 const v = location.GetSunLightDirection();
      WriteStdout(Number9(v.x) + " " + Number9(v.y) + " " + Number9(v.z) + "\n");
      return 0;
    });

}  // namespace
