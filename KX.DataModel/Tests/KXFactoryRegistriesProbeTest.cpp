// The class-factory registries of the whole program, seen from outside
// through kxprobe: every registry lists the names of its classes that are
// built, in the order of Data/factory-registries.txt, before any other name
// (only the probe's own test registrations may follow); every listed name
// makes an object of the class of that very name.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "KXTestKit.h"

namespace {

std::vector<std::string> Words(std::string const& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::vector<std::string> OutputLines(std::string const& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Registry {
  std::string base;
  std::vector<std::string> names;
};

std::vector<Registry> Expected() {
  std::ifstream in(std::string(KX_TEST_DATA) + "/factory-registries.txt");
  std::vector<Registry> out;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    size_t colon = line.find(':');
    out.push_back({line.substr(0, colon), Words(line.substr(colon + 1))});
  }
  return out;
}

// Names a registry may hold beyond its table: the probe's test registrations.
bool ProbeName(std::string const& name) {
  return name.rfind("KXProbe", 0) == 0 || name == "KX3DDocStreamerKXTEST";
}

// The registries whose creators take more than a class name: the probe can
// list them but not make their objects.
std::set<std::string> const kWithArguments = {"KX3DRoomSetDocExtension", "KX3DUIToolbox", "KXWUIWidget",
                                              "KXCatalogBase", "KXItemPriceBase"};

TEST(FactoryRegistriesProbe, EveryRegistryListsItsTableInOrderAndMakesEachClass) {
  std::vector<Registry> const expected = Expected();
  ASSERT_EQ(expected.size(), 37u);
  int registered = 0;
  for (Registry const& registry : expected) {
    SCOPED_TRACE(registry.base);
    KXTest::RunResult list = KXTest::Probe({"factory-list", registry.base});
    ASSERT_EQ(list.status, 0) << list.err;
    std::vector<std::string> const names = OutputLines(list.out);

    std::map<std::string, size_t> place;
    for (size_t i = 0; i < registry.names.size(); ++i) place.emplace(registry.names[i], i);
    size_t next = 0;
    bool otherSeen = false;
    for (std::string const& name : names) {
      auto known = place.find(name);
      if (known == place.end()) {
        otherSeen = true;
        EXPECT_TRUE(ProbeName(name)) << name << " is not in the table";
        continue;
      }
      EXPECT_FALSE(otherSeen) << name << " comes after a name of no table";
      EXPECT_GE(known->second, next) << name << " is out of order";
      next = known->second + 1;
      ++registered;
    }

    if (kWithArguments.count(registry.base)) {
      KXTest::RunResult refused = KXTest::Probe({"factory-create", registry.base, "KXAnything"});
      EXPECT_EQ(refused.status, 1);
      EXPECT_NE(refused.err.find("factory-create.ArgumentsNeeded"), std::string::npos) << refused.err;
      continue;
    }
    KXTest::RunResult made = KXTest::Probe({"factory-create-all", registry.base});
    ASSERT_EQ(made.status, 0) << made.err;
    std::vector<std::string> const lines = OutputLines(made.out);
    ASSERT_EQ(lines.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      std::vector<std::string> const words = Words(lines[i]);
      ASSERT_GE(words.size(), 2u) << lines[i];
      EXPECT_EQ(words[0], names[i]);
      if (ProbeName(names[i])) continue;
      ASSERT_EQ(words.size(), 3u) << lines[i];
      EXPECT_EQ(words[2], names[i]) << "the name makes another class";
    }
  }
  // The classes built so far: the streamers, groups, painter, reports,
  // change-log items, stream factories, engine, image filter, thumbnail maker
  // and the model objects.
  EXPECT_GT(registered, 40);
}

TEST(FactoryRegistriesProbe, SingleCreationsAndRefusals) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // or the error key
  } const cases[] = {
      {{"factory-create", "KX3DDocStreamer", "KX3DDocStreamerKX3"}, 0, "KX3DDocStreamerKX3 KX3DDocStreamerKX3\n"},
      {{"factory-create", "KX3DDocStreamer", "kx3ddocstreamerkx3"}, 0, "null\n"},
      {{"factory-create", "KX3DDocStreamer", "KX3"}, 0, "null\n"},
      {{"factory-create", "KXSystemReport", "KXSystemReportSysctl"}, 0,
       "KXSystemReportSysctl KXSystemReportSysctl\n"},
      // A change-log item is made with the logged class's name; the probe
      // passes the name without "_CL" unless told another.
      {{"factory-create", "KXChangeLogItem", "KXSpecification_CL", "KXWall"}, 0,
       "KXSpecification_CL KXSpecification_CL\n"},
      {{"factory-create", "KXChangeLogItem", "KXWall_CL", "KXWall"}, 0, "null\n"},
      {{"factory-create", "KXHttpHandler", "KXHttpHandler"}, 0, "null\n"},
      {{"factory-create", "KXWUIWidget", "KXUIPAddressBar"}, 1, "factory-create.ArgumentsNeeded"},
      {{"factory-create", "KXUICommand", "KXCmdUndo", "extra"}, 1, "factory-create.ArgumentsNeeded"},
      {{"factory-create", "KXNoSuchBase", "KXCmdUndo"}, 1, "factory-create.UnknownBase"},
      {{"factory-list", "KXNoSuchBase"}, 1, "factory-list.UnknownBase"},
      {{"factory-list", "kxuicommand"}, 1, "factory-list.UnknownBase"},
  };
  for (Case const& c : cases) {
    KXTest::RunResult run = KXTest::Probe(c.args);
    std::string trace;
    for (std::string const& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 0) {
      EXPECT_EQ(run.out, c.out);
    } else {
      EXPECT_NE(run.err.find(c.out), std::string::npos) << run.err;
    }
  }
}

}  // namespace
