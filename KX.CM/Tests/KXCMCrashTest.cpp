// The local cache killed at any moment while it stores, commits and closes:
// every configuration, packets and object file is whole (old or new), and
// the next opening sends nothing false to the service.

#include <dirent.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "KXCMFormats.h"
#include "KXCMTestHelpers.h"
#include "KXCMTestService.h"
#include "KXStreamFile.h"
#include "KXTestKit.h"

namespace {

using namespace KXCMTest;

// The regular files below a folder, with their paths relative to it.
void Walk(std::string const& root, std::string const& relative, std::vector<std::string>& files) {
  DIR* dir = opendir((root + "/" + relative).c_str());
  if (!dir) return;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = relative.empty() ? name : relative + "/" + name;
    if (e->d_type == DT_DIR)
      Walk(root, path, files);
    else
      files.push_back(path);
  }
  closedir(dir);
}

bool IsTemporary(std::string const& path) {
  std::string name = path.substr(path.rfind('/') + 1);
  return name[0] == '.' && name.find(".kxtmp.") != std::string::npos;
}

bool IsHashName(std::string const& name) {
  if (name.size() != 64) return false;
  for (char c : name)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Every file the cache left under base reads whole.
void CheckFiles(std::string const& base, int run) {
  std::vector<std::string> files;
  Walk(base, "", files);
  for (std::string const& path : files) {
    if (IsTemporary(path)) continue;
    std::string bytes = KXTest::ReadFile(base + "/" + path);
    std::string name = path.substr(path.rfind('/') + 1);
    KXStreamBufferMemory memory;
    Fill(memory, bytes);
    if (path.find("/Workspaces/") != std::string::npos && name.size() > 8 &&
        name.compare(name.size() - 8, 8, ".packets") == 0) {
      KXCMFormats::Packets packets;
      EXPECT_EQ(KXCMFormats::ReadPackets(memory, packets), 0) << path << " after run " << run;
    } else if (path.find("/Workspaces/") != std::string::npos) {
      KXCMFormats::Configuration table;
      EXPECT_EQ(KXCMFormats::ReadConfiguration(memory, u"", table), 0) << path << " after run " << run;
      uint64_t at;
      EXPECT_TRUE(!memory.GetPos64(at) && at == memory.GetSize64()) << path << " after run " << run;
    } else if (IsHashName(name)) {
      EXPECT_EQ(Utf8(HashOf(bytes).ToString()), name) << path << " after run " << run;
    } else {
      EXPECT_NE(bytes.find("</Iteration>"), std::string::npos) << path << " after run " << run;
    }
  }
}

TEST(KXCMCrashTest, KilledWhileStoringCommittingAndClosing) {
  KXTest::TempDir dir;
  KXCMTestService service(dir.File("service"));
  ASSERT_EQ(service.Start(), 0);
  KXCMFormats::Configuration parent;
  for (int i = 0; i < 40; ++i) parent.Set(File(100 + i), Iteration("parent " + std::to_string(i), 100 + i));
  service.SetConfiguration(u"P", parent);
  std::string server = Utf8(service.URL()), base = dir.File("base"), script = dir.File("script");

  // Each run stores files, records them locally, commits, fetches parent
  // documents and closes; the upload thread sends the stores meanwhile.
  auto prepare = [&](int n) {
    std::string text;
    for (int i = 0; i < 6; ++i) {
      std::string file = dir.File("content" + std::to_string(i));
      std::string content = "run " + std::to_string(n) + " file " + std::to_string(i) + " " +
                            std::string(static_cast<size_t>(60000 + 7919 * i), static_cast<char>('a' + i));
      KXTest::WriteFile(file, content);
      text += "store " + file + " note " + std::to_string(i) + "\n";
      text += "txn local " + Utf8(Key(n * 10 + i).ToString()) + " " + Text(Keyless(content)) + "\n";
      text += "commit\n";
      text += "doc parent " + Utf8(Key(100 + (n * 6 + i) % 40).ToString()) + "\n";
    }
    text += "close\n";
    KXTest::WriteFile(script, text);
    return std::vector<std::string>{"cm-cache", server, base, "P", "1", "0"};
  };
  int killed = KXTest::KillProbeRuns(12, script, prepare, [&](int n) { CheckFiles(base, n); });
  EXPECT_GE(killed, 1);

  // The next opening sends what was left, and all of it is true.
  KXTest::WriteFile(dir.File("final"), "the last store");
  KXTest::WriteFile(script, "store " + dir.File("final") + " last\nuploads 30\nclose\n");
  KXTest::RunResult last = KXTest::Probe({"cm-cache", server, base, "P", "1", "0"}, KXTest::ReadFile(script));
  EXPECT_EQ(last.status, 0) << last.err;
  EXPECT_NE(last.out.find("event UploadComplete"), std::string::npos) << last.out;
  CheckFiles(base, 0);
  EXPECT_EQ(service.Rejected(), 0);
  std::vector<std::string> left, rejected;
  Walk(base + "/Local/Iterations", "", left);
  for (std::string const& f : left) EXPECT_TRUE(IsTemporary(f)) << f << " was not sent";
  Walk(base + "/Local/Rejected", "", rejected);
  EXPECT_TRUE(rejected.empty());
  std::vector<std::string> sent;
  Walk(service.Folder() + "/Iterations", "", sent);
  for (std::string const& f : sent) {
    if (!IsHashName(f)) continue;
    EXPECT_EQ(Utf8(HashOf(service.GetObject("Iterations", f)).ToString()), f);
  }
}

}  // namespace
