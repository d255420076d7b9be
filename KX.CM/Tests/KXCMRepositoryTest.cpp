// The repository base on a folder-backed repository: iterations stored once
// per content with their records, and graphs.

#include <gtest/gtest.h>

#include "KXCMTestHelpers.h"
#include "KXCMTestRepository.h"
#include "KXStreamBufferConst.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"

namespace {

using namespace KXCMTest;

class KXCMRepositoryTest : public ::testing::Test {
 protected:
  KXTest::TempDir dir;
  KXCMTestRepository repository{KXFilePath(FromUtf8(dir.Path()))};

  KXCMIteration Store(std::string const& content, char16_t const* text = u"comment") {
    KXStreamBufferMemory bytes;
    Fill(bytes, content);
    KXCMIteration iteration;
    EXPECT_EQ(repository.SetIteration(bytes, text, KXTime(0x89ABCDEFu, 0x01D00000u), iteration, 0), 0)
        << KXTest::ErrorKeys();
    return iteration;
  }
};

TEST_F(KXCMRepositoryTest, SameContentIsStoredOnce) {
  KXCMIteration first = Store("shared bytes");
  KXCMIteration second = Store("shared bytes");
  EXPECT_TRUE(first.hash == HashOf("shared bytes"));
  EXPECT_TRUE(first.hash == second.hash);
  EXPECT_TRUE(first != second);
  std::string name = "Iterations/" + Utf8(first.hash.ToString());
  EXPECT_EQ(repository.stored[name], 1);
  EXPECT_EQ(repository.stored[name + ".xml"], 1);
  EXPECT_EQ(KXTest::ReadFile(dir.File(name)), "shared bytes");

  KXStreamBufferMemory read;
  ASSERT_EQ(repository.GetIteration(first.hash, read), 0);
  EXPECT_EQ(Bytes(read), "shared bytes");
}

TEST_F(KXCMRepositoryTest, HashOnlyStoresNothing) {
  KXStreamBufferMemory bytes;
  Fill(bytes, "only hashed");
  KXCMIteration iteration;
  ASSERT_EQ(repository.SetIteration(bytes, u"", KXTime(), iteration, 1), 0);
  EXPECT_TRUE(iteration.hash == HashOf("only hashed"));
  EXPECT_FALSE(iteration.key.IsEmpty());
  EXPECT_TRUE(repository.stored.empty());
}

TEST_F(KXCMRepositoryTest, Record) {
  KXCMIteration iteration = Store("with a record", u"a <note> & more");
  std::string record = KXTest::ReadFile(dir.File("Iterations/" + Utf8(iteration.hash.ToString()) + ".xml"));
  EXPECT_EQ(record.rfind("<?xml version='1.0' encoding='UTF-8'?>\n<Iteration ", 0), 0u) << record;
  KXString text, user;
  KXTime time;
  ASSERT_EQ(repository.GetIteration(iteration, text, time, user), 0);
  EXPECT_EQ(Utf8(text), "a <note> & more");
  EXPECT_EQ(Utf8(user), "tester");
  EXPECT_TRUE(time == KXTime(0x89ABCDEFu, 0x01D00000u));

  // A record whose time is not 16 hexadecimal digits is refused.
  KXTest::WriteFile(dir.File("Iterations/" + Utf8(iteration.hash.ToString()) + ".xml"),
                    "<Iteration Time=\"yesterday\" User=\"u\">t</Iteration>");
  EXPECT_EQ(repository.GetIteration(iteration, text, time, user), 1);
  // So is one larger than a record can be.
  KXTest::WriteFile(dir.File("Iterations/" + Utf8(iteration.hash.ToString()) + ".xml"),
                    "<Iteration Time=\"0\">" + std::string(70000, 'x') + "</Iteration>");
  EXPECT_FAILS_WITH(repository.GetIteration(iteration, text, time, user), "GetIteration.TooLarge");
}

// A stream that says it holds more than the repository's limit, without the bytes.
class HugeStream : public KXStreamBufferConst {
 public:
  HugeStream() : KXStreamBufferConst("x", 1) {}
  uint64_t GetSize64() override { return KXCMRepository::kMaxContent + 1; }
};

TEST_F(KXCMRepositoryTest, ContentOverTheHashLimitIsRefused) {
  HugeStream huge;
  KXCMIteration iteration;
  EXPECT_FAILS_WITH(repository.SetIteration(huge, u"", KXTime(), iteration, 0), "SetIteration.TooLarge");
  EXPECT_TRUE(repository.stored.empty());
}

TEST_F(KXCMRepositoryTest, Graphs) {
  KXCMIterationGraph graph, read;
  ASSERT_EQ(graph.AddRoot(Iteration("a", 1)), 0);
  ASSERT_EQ(graph.AddArc(Iteration("a", 1), Iteration("b", 2)), 0);
  ASSERT_EQ(repository.SetIterationGraph(File(7), graph), 0);
  EXPECT_EQ(repository.stored["IterationGraphs/" + Utf8(Key(7).ToString()) + ".xml"], 1);
  ASSERT_EQ(repository.GetIterationGraph(File(7), read), 0);
  EXPECT_EQ(read.GetNodes().GetCount(), 2);
  EXPECT_EQ(repository.GetIterationGraph(File(8), read), 1);
}

}  // namespace
