#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "KXCryptoSHA256.h"
#include "KXError.h"
#include "KXHttpTestServers.h"
#include "KXMainThreadSection.h"
#include "KXProcessConfig.h"
#include "KXSettings.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamHttp.h"
#include "KXSystemUpdate.h"
#include "KXTestKit.h"
#include "KXTestText.h"

namespace {

using KXTest::FromUtf8;

using KXTest::Utf8;

std::string Base64(std::string const& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

// An Ed25519 key pair made for the test.
struct KeyPair {
  EVP_PKEY* key = nullptr;
  KeyPair() {
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(context);
    EVP_PKEY_keygen(context, &key);
    EVP_PKEY_CTX_free(context);
  }
  ~KeyPair() { EVP_PKEY_free(key); }
  std::string Public() const {
    std::string bytes(32, '\0');
    size_t n = 32;
    EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(bytes.data()), &n);
    return bytes;
  }
  std::string Sign(std::string const& message) const {
    std::string signature(64, '\0');
    size_t n = 64;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key);
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &n,
                   reinterpret_cast<unsigned char const*>(message.data()), message.size());
    EVP_MD_CTX_free(context);
    return signature;
  }
};

std::string Compressed(std::string const& data) {
  KXStreamBufferConst source(data.data(), static_cast<unsigned>(data.size()));
  KXStreamBufferMemory out;
  EXPECT_EQ(source.CompressTo(out, KXStream::CompressionDefault), 0);
  return std::string(reinterpret_cast<char const*>(out.GetBuffer()), static_cast<size_t>(out.GetSize64()));
}

std::string Sha256(std::string const& data) { return Utf8(KXCryptoSHA256::HashStd(data.data(), data.size()).ToString()); }

std::string Manifest(std::string const& version) {
  return "\x7f" "ELF padding <KXMN><Version>" + version +
         "</Version><Workspace>Production_Test</Workspace><Module>KX.Test.App</Module></KXMN> more bytes\n";
}

// The installed program: a manifest, then a script that records how it was
// started.
constexpr char kOld[] = "0000000000000001";  // build stamps: low word, then high word
constexpr char kNew[] = "0000000000000002";

std::string Build(std::string const& version, std::string const& record) {
  return "#!/bin/sh\necho \"$@\" > '" + record + "'\nexit 0\n# " + Manifest(version);
}

class KXSystemUpdateTest : public testing::Test {
 protected:
  void SetUp() override {
    KXSettings::_UnloadAll();
    KXSettingsReadEnable = KXSettingsWriteEnable = 0;
    KXSettings::GetSettings(KXString(u"KXSystemUpdate"), KXString(u"V1"))
        ->strings.Set(KXString(u"PublicKey"), FromUtf8(Base64(_keys.Public())));
    mkdir(_dir.File("www").c_str(), 0755);
    mkdir(_dir.File("app").c_str(), 0755);
    ASSERT_TRUE(_server.Start(
        {"/usr/bin/python3", std::string(KX_TEST_DATA) + "/kx_update_server.py", _dir.File("www")}, true));
    KXProcessConfig::_SetUpdateURL(FromUtf8("http://127.0.0.1:" + std::to_string(_server.port) + "/updates"));
    mkdir(_dir.File("www/updates").c_str(), 0755);
    KXStreamHttp::SetMode(KXStreamHttp::Online);
    _exe = _dir.File("app/program");
    KXTest::WriteFile(_exe, Build(kOld, _dir.File("old-ran")));
    chmod(_exe.c_str(), 0755);
    _update = new KXSystemUpdate();
    KXSystemUpdate::_executable = FromUtf8(_exe);
    KXError::GetLastError().Clear();
  }
  void TearDown() override {
    delete _update;
    KXSystemUpdate::_executable = KXFilePath();
    KXSettings::_UnloadAll();
    KXSettingsReadEnable = KXSettingsWriteEnable = 1;
    KXProcessConfig::_ForgetAddresses();
  }

  // Publishes a build and its description; sizeOf and signer may lie.
  void Publish(std::string const& version, std::string const& served, std::string const& signedBuild,
               KeyPair const* signer, bool withSignature = true) {
    std::string name = "Production_Test_KX.Test.App";
    std::string size = std::to_string(signedBuild.size()), sha = Sha256(signedBuild);
    std::string description = "<Build Version='" + version + "' Size='" + size + "' SHA256='" + sha + "'";
    if (withSignature)
      description += " Signature='" + Base64(signer->Sign(name + "\n" + version + "\n" + size + "\n" + sha)) + "'";
    description += "/>";
    KXTest::WriteFile(_dir.File("www/updates/" + name + ".xml"), description);
    KXTest::WriteFile(_dir.File("www/updates/" + name), served);
  }

  // The files of the program's folder besides the program.
  int Leftovers() {
    std::string out = KXTest::Run({"sh", "-c", "ls '" + _dir.File("app") + "' | grep -v '^program$' | wc -l"}).out;
    return std::stoi(out);
  }

  KXTest::TempDir _dir;
  KXHttpTest::Process _server;
  KeyPair _keys;
  std::string _exe;
  KXSystemUpdate* _update = nullptr;
  KXMainThreadUnsafeScope _section;
};

}  // namespace

TEST_F(KXSystemUpdateTest, ASignedNewerBuildIsDownloadedInstalledAndRestarted) {
  std::string build = Build(kNew, _dir.File("new-ran"));
  Publish(kNew, Compressed(build), build, &_keys);
  ASSERT_EQ(_update->Update(FromUtf8(_exe)), 0) << Utf8(KXError::GetLastError().GetShortMessage());
  EXPECT_EQ(_update->GetStatus(), KXSystemUpdate::kReady);
  EXPECT_EQ(_update->GetProgress(), 1.0f);
  EXPECT_EQ(Leftovers(), 1);

  // Installing keeps the old program as backup 0; a backup 0 that cannot be
  // freed moves it on to backup 1.
  mkdir(_dir.File("app/program.backup0").c_str(), 0755);
  KXTest::WriteFile(_dir.File("app/program.backup0/keep"), "");
  ASSERT_EQ(_update->Apply(1), 0) << Utf8(KXError::GetLastError().GetShortMessage());
  EXPECT_EQ(KXTest::ReadFile(_exe), build);
  EXPECT_EQ(KXTest::ReadFile(_dir.File("app/program.backup1")), Build(kOld, _dir.File("old-ran")));
  struct stat st;
  ASSERT_EQ(stat(_exe.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);

  // Restarting runs the new build with the program's original command line
  // (in a process of its own, as it replaces the process).
  std::string again = Build(kNew, _dir.File("restarted"));
  KXTest::WriteFile(_dir.File("again"), again);
  KXTest::RunResult r =
      KXTest::Probe({"update-restart", _exe, _dir.File("again"), "-SettingsNoWrite", "two words", "model.xkx"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(KXTest::ReadFile(_dir.File("restarted")), "-SettingsNoWrite two words model.xkx\n");
  EXPECT_EQ(KXTest::ReadFile(_exe), again);
  EXPECT_EQ(KXTest::ReadFile(_dir.File("app/program.backup1")), build);
}

// Every build that is not the maker's, not newer, or not what was signed is
// refused and leaves the installed program untouched.
TEST_F(KXSystemUpdateTest, UnverifiedBuildsAreRefused) {
  KeyPair other;
  std::string build = Build(kNew, _dir.File("new-ran"));
  std::string bigger = build + std::string(4096, '#');
  std::string compressed = Compressed(build);
  struct Case {
    char const* what;
    std::string version, served, signedBuild;
    KeyPair const* signer;
    bool withSignature;
    char const* key;
    int status;
  } const cases[] = {
      {"unsigned", kNew, compressed, build, &_keys, false, "Update.BadDescription", KXSystemUpdate::kNotChecked},
      {"signed by another key", kNew, compressed, build, &other, true, "Update.BadSignature",
       KXSystemUpdate::kNotChecked},
      {"older", "0000000000000000", compressed, build, &_keys, true, "Update.NotNewer", KXSystemUpdate::kNotChecked},
      {"larger than signed", kNew, Compressed(bigger), build, &_keys, true, "Update.TooLarge",
       KXSystemUpdate::kFailed},
      {"truncated", kNew, compressed.substr(0, compressed.size() / 2), build, &_keys, true, nullptr,
       KXSystemUpdate::kFailed},
      {"other bytes than signed", kNew, Compressed(Build(kNew, "x")), build, &_keys, true, nullptr,
       KXSystemUpdate::kFailed},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    delete _update;
    _update = new KXSystemUpdate();
    Publish(c.version, c.served, c.signedBuild, c.signer, c.withSignature);
    KXError::GetLastError().Clear();
    EXPECT_EQ(_update->Update(FromUtf8(_exe)), 1);
    if (c.key) {
      EXPECT_TRUE(KXError::GetLastError().HasKey(c.key)) << KXError::GetLastError().GetFirstKey();
    }
    EXPECT_EQ(_update->GetStatus(), c.status);
    EXPECT_EQ(Leftovers(), 0);
    EXPECT_EQ(_update->Apply(1), 1);
    EXPECT_EQ(KXTest::ReadFile(_exe), Build(kOld, _dir.File("old-ran")));
  }
}

// A description is refused as soon as it passes its cap, while it is read:
// one served without a length never gets read to its end.
TEST_F(KXSystemUpdateTest, ADescriptionPastItsCapIsRefusedWhileItIsRead) {
  std::string description = _dir.File("www/updates/Production_Test_KX.Test.App.xml");
  struct Case {
    char const* what;
    bool endless;
    size_t size;
  } const cases[] = {
      {"64 MiB without a length", true, 0},
      {"one byte past 1 MiB", false, (size_t{1} << 20) + 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    delete _update;
    _update = new KXSystemUpdate();
    unlink(description.c_str());
    unlink((description + ".endless").c_str());
    if (c.endless) {
      KXTest::WriteFile(description + ".endless", "");
    } else {
      std::string text = "<Build Version='" + std::string(kNew) + "' Pad='";
      text += std::string(c.size - text.size() - 3, 'p') + "'/>";
      KXTest::WriteFile(description, text);
    }
    KXError::GetLastError().Clear();
    EXPECT_EQ(_update->Update(FromUtf8(_exe)), 1);
    EXPECT_TRUE(KXError::GetLastError().HasKey("Update.BadDescription")) << KXError::GetLastError().GetFirstKey();
    EXPECT_EQ(_update->GetStatus(), KXSystemUpdate::kNotChecked);
    EXPECT_EQ(Leftovers(), 0);
    if (c.endless) {
      std::string sent;
      for (int i = 0; i < 500 && sent.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sent = KXTest::ReadFile(description + ".sent");
      }
      ASSERT_FALSE(sent.empty());
      // The cap, and what the sockets' buffers held: nowhere near the 64 MiB.
      EXPECT_LT(std::stol(sent), 16L << 20);
    }
  }
}

// A new build that cannot start is replaced by the old one, and the failure
// is reported with its reason.
TEST_F(KXSystemUpdateTest, ABuildThatCannotStartIsReplacedByTheOldOne) {
  struct Case {
    char const* what;
    std::string build;
  } const cases[] = {
      {"not a program", "not a program at all\n" + Manifest(kNew)},
      {"a script whose interpreter is missing", "#!/nonexistent/interpreter\n" + Manifest(kNew)},
  };
  std::string old = KXTest::ReadFile(_exe);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    delete _update;
    _update = new KXSystemUpdate();
    std::string downloaded = _exe + "." + KXString::UTF8(_update->GetStamp()).Get();
    KXTest::WriteFile(downloaded, c.build);
    chmod(downloaded.c_str(), 0755);
    KXError::GetLastError().Clear();
    // Restarting fails here: the test process goes on.
    EXPECT_EQ(_update->Apply(0), 1);
    EXPECT_TRUE(KXError::GetLastError().HasKey("execve.returned")) << KXError::GetLastError().GetFirstKey();
    EXPECT_TRUE(KXError::GetLastError().HasKey("Apply.Restart"));
    EXPECT_EQ(KXTest::ReadFile(_exe), old);
    EXPECT_EQ(Leftovers(), 0);
    struct stat st;
    ASSERT_EQ(stat(_exe.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
  }
}

TEST_F(KXSystemUpdateTest, CurrentAndDevelopmentBuildsNeedNoUpdate) {
  std::string build = Build(kNew, _dir.File("new-ran"));
  Publish(kOld, Compressed(build), build, &_keys);
  ASSERT_EQ(_update->Update(FromUtf8(_exe)), 0);
  EXPECT_EQ(_update->GetStatus(), KXSystemUpdate::kNoUpdate);
  EXPECT_EQ(Leftovers(), 0);

  // A development build or a "null" address never asks the service.
  _server.Stop();
  std::string dev = _dir.File("app/dev");
  KXTest::WriteFile(dev, Manifest("Dev_1234"));
  delete _update;
  _update = new KXSystemUpdate();
  ASSERT_EQ(_update->Update(FromUtf8(dev)), 0);
  EXPECT_EQ(_update->GetStatus(), KXSystemUpdate::kNoUpdate);

  KXProcessConfig::_SetUpdateURL(KXString(u"null"));
  delete _update;
  _update = new KXSystemUpdate();
  ASSERT_EQ(_update->Update(FromUtf8(_exe)), 0);
  EXPECT_EQ(_update->GetStatus(), KXSystemUpdate::kNoUpdate);
}

TEST(KXSystemUpdateVersions, OnlyStrictlyNewerVersionsCount) {
  struct Case {
    char16_t const* a;
    char16_t const* b;
    bool newer;
  } const cases[] = {
      {u"0000000000000002", u"0000000000000001", true},
      {u"0000000001000000", u"ffffffff00000000", true},  // the high word is second
      {u"0000000000000001", u"0000000000000001", false},
      {u"1.10", u"1.9", true},
      {u"1.9", u"1.10", false},
      {u"2", u"1.99.99", true},
      {u"1.0", u"1", false},
      {u"abc", u"1.0", false},
      {u"", u"1.0", false},
  };
  for (Case const& c : cases)
    EXPECT_EQ(KXSystemUpdate::IsNewer(KXString(c.a), KXString(c.b)), c.newer) << KXString::UTF8(KXString(c.a)).Get();
}
