// Settings: defaults overridden by the user's copy, string lists appended,
// sets that keep their address, the file written at exit only when its bytes
// changed, emptied sets deleted, and user copies that did not load left
// alone.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "KXError.h"
#include "KXSettings.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestText.h"
#include "KXXmlParser.h"

namespace {

using KXTest::FromUtf8;

bool Exists(std::string const& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A private configuration folder and defaults folder for each test.
class KXSettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    _config.emplace("XDG_CONFIG_HOME", _dir.File("config").c_str());
    mkdir(_dir.File("defaults").c_str(), 0755);
    KXSettings::_defaultsFolder = FromUtf8(_dir.File("defaults"));
    KXSettings::_UnloadAll();
    KXSettingsReadEnable = KXSettingsWriteEnable = 1;
  }
  void TearDown() override {
    KXSettings::_UnloadAll();
    KXSettings::_defaultsFolder = KXFilePath();
    KXSettingsReadEnable = KXSettingsWriteEnable = 1;
    _config.reset();
  }

  std::string UserFile(std::string const& name) { return _dir.File("config/Kexvaldrion/Settings/" + name + ".xml"); }
  void WriteUser(std::string const& name, std::string const& xml) {
    mkdir(_dir.File("config").c_str(), 0755);
    mkdir(_dir.File("config/Kexvaldrion").c_str(), 0755);
    mkdir(_dir.File("config/Kexvaldrion/Settings").c_str(), 0755);
    KXTest::WriteFile(UserFile(name), xml);
  }
  void WriteDefaults(std::string const& name, std::string const& xml) {
    KXTest::WriteFile(_dir.File("defaults/" + name + ".xml"), xml);
  }
  // Sets the file's time far in the past, so that a rewrite would show.
  void Age(std::string const& path) {
    timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  time_t ModificationTime(std::string const& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mtim.tv_sec : 0;
  }

  KXTest::TempDir _dir;
  std::optional<KXTest::ScopedEnv> _config;
};

TEST_F(KXSettingsTest, UserCopyOverridesTheDefaults) {
  WriteDefaults("Network_Server",
                "<Setting><String Name='Instance'>eu</String><String Name='Host'>h</String>"
                "<StringList Name='L'><String>d1</String><Item>d2</Item></StringList>"
                "<Integer Name='N'>-12</Integer><Float Name='F'>2.5</Float>"
                "<XML Name='X'><frag a='1'>t<sub/></frag></XML><XML Name='Empty'></XML></Setting>");
  WriteUser("Network_Server",
            "<?xml version='1.0' encoding='UTF-8'?>\n<Setting><String Name='Instance'>us</String>"
            "<StringList Name='L'><String>u1</String></StringList><Float Name='N'>7</Float></Setting>");
  KXSettings* set = KXSettings::GetSettings(u"Network", u"Server");
  EXPECT_EQ(set->strings.Get(u"Instance"), u"us");
  EXPECT_EQ(set->strings.Get(u"Host"), u"h");
  KXTList<KXString> const& list = set->stringLists.Get(u"L");
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(list[0], u"d1");
  EXPECT_EQ(list[1], u"d2");
  EXPECT_EQ(list[2], u"u1");
  // One name in several kinds is several settings.
  EXPECT_EQ(set->integers.Get(u"N"), -12);
  EXPECT_EQ(set->floats.Get(u"N"), 7.0f);
  EXPECT_EQ(set->floats.Get(u"F"), 2.5f);
  EXPECT_EQ(set->xml.Get(u"X").name, u"frag");
  EXPECT_EQ(set->xml.Get(u"X").GetAttribute(u"a"), u"1");
  EXPECT_EQ(set->xml.Get(u"X").children.count, 1);
  int found;
  KXXmlDom const* empty = set->xml.Get(u"Empty", found);
  EXPECT_TRUE(found);
  EXPECT_TRUE(!empty->name);
  EXPECT_TRUE(set->strings.Get(u"Missing").IsEmpty());
  EXPECT_EQ(set->integers.Get(u"Missing"), 0);
}

TEST_F(KXSettingsTest, ASetKeepsItsAddress) {
  KXSettings* first = KXSettings::GetSettings(u"Stable", u"One");
  first->strings.Set(u"k", u"v");
  for (int i = 0; i < 300; ++i) (void)KXSettings::GetSettings(u"Other", KXString::Format(i));
  EXPECT_EQ(KXSettings::GetSettings(u"Stable", u"One"), first);
  EXPECT_EQ(first->strings.Get(u"k"), u"v");
  EXPECT_EQ(KXSettings::GetAll().KeyAt(0), u"Stable_One");
}

TEST_F(KXSettingsTest, SaveAllWritesOnlyWhatChanged) {
  KXSettings* changed = KXSettings::GetSettings(u"Window", u"Main");
  changed->integers.Set(u"left", 10);
  changed->floats.Set(u"zoom", 0.123456789f);
  changed->strings.Set(u"title", u"a<b & 'c'");
  int found;
  changed->stringLists.GetCreate(u"recent", found)->Add(KXString(u"x"));
  WriteUser("Quiet_Set", "<?xml version='1.0' encoding='UTF-8'?>\n<Setting><String Name='s'>1</String></Setting>");
  Age(UserFile("Quiet_Set"));
  KXSettings* quiet = KXSettings::GetSettings(u"Quiet", u"Set");
  EXPECT_EQ(quiet->strings.Get(u"s"), u"1");

  ASSERT_EQ(KXSettings::SaveAll(), 0);
  EXPECT_EQ(KXTest::ReadFile(UserFile("Window_Main")),
            "<?xml version='1.0' encoding='UTF-8'?>\n<Setting><String Name='title'>a&lt;b &amp; &apos;c&apos;</String>"
            "<StringList Name='recent'><String>x</String></StringList><Integer Name='left'>10</Integer>"
            "<Float Name='zoom'>0.123457</Float></Setting>");
  EXPECT_EQ(ModificationTime(UserFile("Quiet_Set")), 1000000000);

  // Saved again without a change: neither file is touched.
  Age(UserFile("Window_Main"));
  ASSERT_EQ(KXSettings::SaveAll(), 0);
  EXPECT_EQ(ModificationTime(UserFile("Window_Main")), 1000000000);

  // Read back in a new run.
  KXSettings::_UnloadAll();
  KXSettings* again = KXSettings::GetSettings(u"Window", u"Main");
  EXPECT_EQ(again->floats.Get(u"zoom"), 0.123457f);
  EXPECT_EQ(again->strings.Get(u"title"), u"a<b & 'c'");

  // Nothing but the final files is left in the folder.
  KXTest::RunResult list = KXTest::Run({"ls", "-A", _dir.File("config/Kexvaldrion/Settings")});
  EXPECT_EQ(list.out, "Quiet_Set.xml\nWindow_Main.xml\n");
}

TEST_F(KXSettingsTest, EmptiedSetDeletesItsCopy) {
  WriteUser("Gone_Set", "<Setting><Integer Name='n'>1</Integer></Setting>");
  KXSettings* set = KXSettings::GetSettings(u"Gone", u"Set");
  set->integers.Remove(u"n");
  (void)KXSettings::GetSettings(u"Never", u"Written");
  ASSERT_EQ(KXSettings::SaveAll(), 0);
  EXPECT_FALSE(Exists(UserFile("Gone_Set")));
  EXPECT_FALSE(Exists(UserFile("Never_Written")));
}

TEST_F(KXSettingsTest, UserCopyThatDidNotLoadIsLeftAlone) {
  struct Case {
    char const* name;
    char const* content;
  } const cases[] = {
      {"Truncated_Set", "<?xml version='1.0' encoding='UTF-8'?>\n<Setting><String Name='a'>1</String><Stri"},
      {"Foreign_Set", "<Other><String Name='a'>1</String></Other>"},
      {"Unknown_Set", "<Setting><String Name='a'>1</String><Color Name='c'>red</Color></Setting>"},
  };
  for (Case const& c : cases) {
    WriteUser(c.name, c.content);
    Age(UserFile(c.name));
  }
  KXSettings* truncated = KXSettings::GetSettings(u"Truncated", u"Set");
  EXPECT_TRUE(truncated->strings.Get(u"a").IsEmpty());  // a partly read file is not used
  KXSettings* unknown = KXSettings::GetSettings(u"Unknown", u"Set");
  EXPECT_EQ(unknown->strings.Get(u"a"), u"1");  // children before the bad one stay applied
  (void)KXSettings::GetSettings(u"Foreign", u"Set");

  ASSERT_EQ(KXSettings::SaveAll(), 0);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KXTest::ReadFile(UserFile(c.name)), c.content);
    EXPECT_EQ(ModificationTime(UserFile(c.name)), 1000000000);
    EXPECT_FALSE(Exists(UserFile(c.name) + ".bad"));
  }

  // Once a value changes the set is saved, and the bad file is kept beside it.
  truncated->strings.Set(u"a", u"2");
  ASSERT_EQ(KXSettings::SaveAll(), 0);
  EXPECT_EQ(KXTest::ReadFile(UserFile("Truncated_Set") + ".bad"), cases[0].content);
  EXPECT_EQ(KXTest::ReadFile(UserFile("Truncated_Set")),
            "<?xml version='1.0' encoding='UTF-8'?>\n<Setting><String Name='a'>2</String></Setting>");
  EXPECT_EQ(KXTest::ReadFile(UserFile("Unknown_Set")), cases[2].content);
}

TEST_F(KXSettingsTest, ReadingAndWritingCanBeDisabled) {
  WriteUser("Flags_Set", "<Setting><String Name='a'>1</String></Setting>");
  WriteUser("Other_Set", "<Setting><String Name='a'>1</String></Setting>");
  KXSettingsReadEnable = 0;
  KXSettings* set = KXSettings::GetSettings(u"Flags", u"Set");
  EXPECT_TRUE(set->IsEmpty());
  KXSettingsReadEnable = 1;
  KXSettings* other = KXSettings::GetSettings(u"Other", u"Set");
  other->strings.Set(u"a", u"2");
  (void)KXSettings::GetSettings(u"New", u"Set")->strings.Set(u"x", u"y");
  KXSettingsWriteEnable = 0;
  ASSERT_EQ(KXSettings::SaveAll(), 0);
  EXPECT_EQ(KXTest::ReadFile(UserFile("Flags_Set")), "<Setting><String Name='a'>1</String></Setting>");
  EXPECT_EQ(KXTest::ReadFile(UserFile("Other_Set")), "<Setting><String Name='a'>1</String></Setting>");
  EXPECT_FALSE(Exists(UserFile("New_Set")));
}

TEST_F(KXSettingsTest, UnwritableFolderFailsSaveAll) {
  KXSettings* set = KXSettings::GetSettings(u"Locked", u"Set");
  set->strings.Set(u"a", u"1");
  ASSERT_EQ(KXSettings::SaveAll(), 0);
  // A file where the user copy should be replaced cannot be: a folder.
  std::string path = UserFile("Locked_Set");
  ASSERT_EQ(unlink(path.c_str()), 0);
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  KXTest::WriteFile(path + "/keep", "x");
  set->strings.Set(u"a", u"2");
  EXPECT_EQ(KXSettings::SaveAll(), 1);
  EXPECT_TRUE(KXTest::HasErrorKey("SaveAll.Failed"));
}

TEST(KXSettings, UnstreamAndStream) {
  KXSettings set;
  KXXmlDom dom;
  dom.name = u"Settings";
  EXPECT_FAILS_WITH(set.Unstream(dom), "Unstream.BadFormat");

  dom.name = u"Setting";
  KXXmlDom* a = dom.children.Add();
  a->name = u"Integer";
  a->attributes.Set(u"Name", u"i");
  a->text = u"42";
  KXXmlDom* bad = dom.children.Add();
  bad->name = u"Double";
  KXXmlDom* late = dom.children.Add();
  late->name = u"String";
  late->attributes.Set(u"Name", u"s");
  EXPECT_EQ(set.Unstream(dom), 1);
  EXPECT_EQ(set.integers.Get(u"i"), 42);
  EXPECT_EQ(set.strings.GetCount(), 0);

  set.strings.Set(u"s", u"text");
  set.xml.Set(u"x", dom);
  KXXmlDom streamed;
  EXPECT_EQ(set.Stream(streamed), 0);
  KXSettings copy;
  EXPECT_EQ(copy.Unstream(streamed), 0);
  EXPECT_EQ(copy.integers.Get(u"i"), 42);
  EXPECT_EQ(copy.strings.Get(u"s"), u"text");
  EXPECT_EQ(copy.xml.Get(u"x").children.count, 3);
  KXSettings assigned;
  assigned = copy;
  EXPECT_EQ(assigned.xml.Get(u"x").children[2].name, u"String");
}

}  // namespace
