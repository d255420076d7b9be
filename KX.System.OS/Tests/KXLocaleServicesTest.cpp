// Locale dictionaries: the choice of the language, the file format, where a
// dictionary is looked for, reloading on a change of language, and the
// dictionaries shipped with the program (every error key of the sources has
// an English and a French text).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "KXError.h"
#include "KXLocaleServices.h"
#include "KXSettings.h"
#include "KXStreamBufferConst.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestText.h"

namespace {

using KXTest::FromUtf8;
using KXTest::Utf8;

char const* const kVariables[] = {"KXLang", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG", "XDG_CONFIG_HOME"};

// Each test starts with no language chosen, no dictionary cached, no
// settings loaded and the environment variables of the choice cleared; all
// of it is put back afterwards.
class KXLocaleServicesTest : public testing::Test {
 protected:
  void SetUp() override {
    for (char const* name : kVariables) _saved.push_back(std::make_unique<KXTest::ScopedEnv>(name, nullptr));
    setenv("XDG_CONFIG_HOME", _dir.File("config").c_str(), 1);
    Reset();
  }
  void TearDown() override {
    _saved.clear();
    Reset();
  }
  static void Reset() {
    KXSettings::_UnloadAll();
    KXLocaleServices::_ResetLanguage();
    KXLocaleServices::RemoveAllDicos();
  }
  static std::string Language() {
    KXString language;
    EXPECT_EQ(KXLocaleServices::GetLanguage(language), 0);
    return Utf8(language);
  }

  KXTest::TempDir _dir;
  std::vector<std::unique_ptr<KXTest::ScopedEnv>> _saved;
};

TEST_F(KXLocaleServicesTest, LanguageChoice) {
  struct Case {
    char const* kxLang;
    char const* setting;
    char const* language;  // LANGUAGE
    char const* lcAll;
    char const* lang;
    char const* expected;
  } const cases[] = {
      {"French", "English", nullptr, nullptr, nullptr, "French"},
      {"German", "French", nullptr, nullptr, "en_US.UTF-8", "French"},
      {"../../etc", nullptr, nullptr, nullptr, "fr_FR", "French"},
      {nullptr, "English", nullptr, nullptr, "fr_FR.UTF-8", "English"},
      {nullptr, "/tmp/x", nullptr, nullptr, "fr_CA.UTF-8", "French"},
      {nullptr, nullptr, nullptr, nullptr, "fr_CA.UTF-8", "French"},
      {nullptr, nullptr, nullptr, nullptr, "de_DE.UTF-8", "English"},
      {nullptr, nullptr, "fr:en", nullptr, "de_DE", "French"},
      {nullptr, nullptr, nullptr, "de_DE", "fr_FR", "English"},
      {nullptr, nullptr, nullptr, nullptr, nullptr, "English"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.kxLang ? c.kxLang : "-") + " " + (c.setting ? c.setting : "-") + " " +
                 (c.lang ? c.lang : "-"));
    Reset();
    auto set = [](char const* name, char const* value) {
      if (value)
        setenv(name, value, 1);
      else
        unsetenv(name);
    };
    set("KXLang", c.kxLang);
    set("LANGUAGE", c.language);
    set("LC_ALL", c.lcAll);
    set("LANG", c.lang);
    if (c.setting) KXSettings::GetSettings(u"Locale", KXString::Null)->strings.Set(u"Lang", FromUtf8(c.setting));
    EXPECT_EQ(Language(), c.expected);
  }
}

TEST_F(KXLocaleServicesTest, SetLanguageTakesOnlyKnownLanguages) {
  ASSERT_EQ(KXLocaleServices::SetLanguage(u"French"), 0);
  EXPECT_EQ(Language(), "French");
  EXPECT_EQ(KXSettings::GetSettings(u"Locale", KXString::Null)->strings.Get(u"Lang"), u"French");
  EXPECT_FAILS_WITH(KXLocaleServices::SetLanguage(u"../English"), "SetLanguage.UnknownLanguage");
  EXPECT_EQ(Language(), "French");

  KXTList<KXString> languages;
  EXPECT_EQ(KXLocaleServices::GetLanguages(languages), 0);
  ASSERT_EQ(languages.count, 2);
  EXPECT_EQ(languages[0], u"English");
  EXPECT_EQ(languages[1], u"French");
  EXPECT_EQ(KXLocaleServices::GetLanguageLabel(u"French"), u"Francais");
  EXPECT_EQ(KXLocaleServices::GetLanguageLabel(u"English"), u"English");
  EXPECT_TRUE(KXLocaleServices::GetLanguageLabel(u"German").IsEmpty());
}

TEST_F(KXLocaleServicesTest, FileFormat) {
  std::string const file =
      "\xEF\xBB\xBF"
      "first=1\r\n"
      "# a comment line\n"
      "\n"
      "two=line\\none\n"
      "split=a=b\n"
      " spaced = kept \n"
      "twice=old\n"
      "twice=new\n"
      "accent=\xC3\xA9t\xC3\xA9\n"
      "bad=\xC3\n"
      "last=no break";
  KXStreamBufferConst stream(file.data(), static_cast<unsigned>(file.size()));
  KXTDictionary<KXString, KXString> dico;
  EXPECT_EQ(KXLocaleServices::LoadNLS(stream, dico, KXCP_UTF8), 0);
  EXPECT_EQ(dico.Get(u"first"), u"1");
  EXPECT_EQ(dico.Get(u"two"), u"line\none");
  EXPECT_EQ(dico.Get(u"split"), u"a=b");
  EXPECT_EQ(dico.Get(u" spaced "), u" kept ");
  EXPECT_EQ(dico.Get(u"twice"), u"new");
  EXPECT_EQ(dico.Get(u"accent"), u"\x00E9t\x00E9");
  EXPECT_EQ(dico.Get(u"last"), u"no break");
  EXPECT_FALSE(dico.Contains(u"bad"));
  EXPECT_EQ(dico.GetCount(), 7);
}

TEST_F(KXLocaleServicesTest, LanguageFolderFirstThenTheFolder) {
  std::string wui = _dir.File("WUI");
  mkdir(wui.c_str(), 0755);
  mkdir((wui + "/French").c_str(), 0755);
  KXTest::WriteFile(wui + "/French/Login.txt", "Title=Connexion\n");
  KXTest::WriteFile(wui + "/Login.txt", "Title=Login\nOnlyHere=x\n");
  KXString name = FromUtf8(wui + "/Login");

  ASSERT_EQ(KXLocaleServices::SetLanguage(u"French"), 0);
  KXTDictionary<KXString, KXString>* french = &KXLocaleServices::GetDico(name);
  EXPECT_EQ(french->Get(u"Title"), u"Connexion");
  EXPECT_FALSE(french->Contains(u"OnlyHere"));  // one file only

  // The same language again reloads nothing.
  KXTest::WriteFile(wui + "/French/Login.txt", "Title=Changed\n");
  ASSERT_EQ(KXLocaleServices::SetLanguage(u"French"), 0);
  EXPECT_EQ(KXLocaleServices::GetDico(name).Get(u"Title"), u"Connexion");

  // Another language reads the files again.
  ASSERT_EQ(KXLocaleServices::SetLanguage(u"English"), 0);
  EXPECT_EQ(KXLocaleServices::GetDico(name).Get(u"Title"), u"Login");
  EXPECT_EQ(KXString::GetNLS(name, u"OnlyHere", u"default"), u"x");
  EXPECT_EQ(KXString::GetNLS(name, u"Missing", u"default"), u"default");

  // A missing file gives an empty dictionary and leaves the error list alone.
  KXError::SetNonSystemError("KX.System.OS/Tests/KXLocaleServicesTest", __LINE__, "Caller.Failed");
  EXPECT_EQ(KXLocaleServices::GetDico(FromUtf8(_dir.File("none/Nothing"))).GetCount(), 0);
  EXPECT_EQ(KXLocaleServices::GetDico(u"KXNoSuchDictionary").GetCount(), 0);
  EXPECT_STREQ(KXError::GetLastError().GetFirstKey(), "Caller.Failed");
  EXPECT_EQ(KXError::GetLastError().GetCount(), 1);
}

// The error list reads its messages from the shipped dictionaries.
TEST_F(KXLocaleServicesTest, ErrorMessagesComeFromTheShippedDictionaries) {
  ASSERT_EQ(KXLocaleServices::SetLanguage(u"French"), 0);
  KXError::SetNonSystemError("KX.System.IO/Sources/KXXmlParser", 1, "ParseSAX.Malformed") << 3 << 14 << KXString(u"x");
  std::string french = Utf8(KXError::GetLastError().GetShortMessage());
  EXPECT_NE(french.find("ligne 3"), std::string::npos) << french;
  ASSERT_EQ(KXLocaleServices::SetLanguage(u"English"), 0);
  KXError::SetNonSystemError("KX.System.IO/Sources/KXXmlParser", 1, "ParseSAX.Malformed") << 3 << 14 << KXString(u"x");
  std::string english = Utf8(KXError::GetLastError().GetShortMessage());
  EXPECT_NE(english.find("line 3"), std::string::npos) << english;
}

TEST(KXLocaleDictionaries, EveryErrorKeyHasItsTexts) {
  KXTest::RunResult check =
      KXTest::Run({"/usr/bin/python3", std::string(KX_SOURCE_DIR) + "/tools/nls-keys.py", KX_SOURCE_DIR});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

}  // namespace
