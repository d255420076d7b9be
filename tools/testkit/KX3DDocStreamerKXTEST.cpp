#include "KX3DDocStreamerKXTEST.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "KX3DDocVisu.h"
#include "KX3DGeometry.h"
#include "KX3DGroup.h"
#include "KX3DGroupLoader.h"
#include "KX3DQueries.h"
#include "KXError.h"
#include "KXFactories.h"
#include "KXStream.h"

namespace {

char const kSource[] = "tools/testkit/KX3DDocStreamerKXTEST";

class KX3DDocStreamerKXTEST : public KX3DDocStreamer {
  KX_DECLARE_TYPE()

 public:
  int Load(KXString const& name, KXStream& stream, R<KX3DDoc>& doc) override;
  int Save(R<KX3DDoc> const& doc, KXStream& stream) override;
  int TestSave(R<KX3DDoc> const&) override { return 0; }
  int TestOpen() override { return 0; }
};

KX_DEFINE_TYPE(KX3DDocStreamerKXTEST, KX3DDocStreamer)

bool ReadAll(KXStream& stream, std::string& text) {
  char block[4096];
  for (;;) {
    unsigned done = 0;
    if (stream.Read(block, sizeof block, done)) return false;
    if (done == 0) return true;
    text.append(block, done);
  }
}

std::vector<std::string> Words(std::string const& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t const start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

bool Number(std::string const& text, KXFloat& value) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

/// Adds the box geometry of the six numbers: false when one is not a number.
bool AddBox(std::vector<std::string> const& words, KX3DDocVisu& doc, KX3DGroup& root) {
  KXFloat f[6];
  for (int i = 0; i < 6; ++i)
    if (!Number(words[i + 1], f[i])) return false;
  auto* geometry = new KX3DGeometry;
  doc.objects.Add(R<KXObject>(geometry));
  root.children.Add(KX3DReference(R<KX3DObject>(geometry)));
  return KX3DGroupLoader::CreateBoxRep(KXBox(KXPoint3(f[0], f[1], f[2]), KXPoint3(f[3], f[4], f[5])), *geometry) == 0;
}

int KX3DDocStreamerKXTEST::Load(KXString const& name, KXStream& stream, R<KX3DDoc>& doc) {
  KXTest::TestStreamerHooks& hooks = KXTest::GetTestStreamerHooks();
  ++hooks.loads;
  if (hooks.onLoad) hooks.onLoad(name);
  std::string text;
  if (!ReadAll(stream, text)) return 1;
  auto* visu = new KX3DDocVisu;
  doc = visu;
  auto* root = new KX3DGroup;
  visu->scene.SetObject(R<KX3DObject>(root));
  int number = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> const words = Words(line);
    if (words.empty() || words[0][0] == '#') continue;
    if (words[0] == "box" && words.size() == 7 && AddBox(words, *visu, *root)) continue;
    if (words[0] == "loader" && words.size() == 2) {
      KXString url;
      if (KXString::FromUTF8(words[1].data(), static_cast<KXInteger>(words[1].size()), url) == 0) {
        R<KX3DObject> const loader = KX3DGroupLoader::Get(url);
        root->children.Add(KX3DReference(loader));
        continue;
      }
    }
    KXError::SetNonSystemError(kSource, __LINE__, "Load.BadLine") << number;
    return 1;
  }
  root->ComputeBS();
  return 0;
}

int KX3DDocStreamerKXTEST::Save(R<KX3DDoc> const& doc, KXStream& stream) {
  if (KXTest::GetTestStreamerHooks().failSave) {
    KXError::SetNonSystemError(kSource, __LINE__, "Save.Refused");
    return 1;
  }
  R<KX3DScene> const scene = doc->Get3DScene();
  R<KX3DObject> const root = scene ? scene->GetObject() : R<KX3DObject>();
  KXString text;
  if (root && root->GetType().Is(KX3DGroup::GetClassType())) {
    for (KX3DReference const& child : static_cast<KX3DGroup*>(root.Get())->children) {
      if (!child.object) continue;
      if (child.object->GetType().Is(KX3DGroupLoader::GetClassType())) {
        text += KXString(u"loader ") + static_cast<KX3DGroupLoader*>(child.object.Get())->GetURL() + u"\n";
        continue;
      }
      KXBox box;
      KX3DQueries::ComputeBox(child.object, KXTransform3(), box);
      KXFloat const f[6] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
      text += u"box";
      // Meshes store their positions quantised: the numbers come back to
      // four decimals.
      for (KXFloat v : f) text += KXString(u" ") + KXString::FormatShortest(std::round(v * 1e4f) / 1e4f + 0.0f);
      text += u"\n";
    }
  }
  KXString::UTF8 const bytes(text);
  return stream.Write(bytes.Get(), static_cast<unsigned>(bytes.Length()));
}

}  // namespace

namespace KXTest {

void Register3DTestStreamer() {
  static int const registered = KXRegister3DDocStreamer(
      KXString(u"KX3DDocStreamerKXTEST"), []() -> KX3DDocStreamer* { return new KX3DDocStreamerKXTEST; });
  (void)registered;
}

TestStreamerHooks& GetTestStreamerHooks() {
  static TestStreamerHooks hooks;
  return hooks;
}

}  // namespace KXTest
