// The console stream: standard output, its redirection, and its writer.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "KXStreamConsole.h"
#include "KXStreamWriter.h"
#include "KXTestKit.h"
#include "KXTestStreams.h"

using namespace KXTestStreams;

namespace {

// Sends standard output into a file for its life, then gives back what came.
class CapturedStdout {
 public:
  CapturedStdout() : _path(_dir.File("stdout")) {
    std::fflush(stdout);
    _saved = dup(1);
    FILE* f = std::fopen(_path.c_str(), "w");
    dup2(fileno(f), 1);
    std::fclose(f);
  }
  std::string Take() {
    std::fflush(stdout);
    dup2(_saved, 1);
    close(_saved);
    _saved = -1;
    return KXTest::ReadFile(_path);
  }
  ~CapturedStdout() {
    if (_saved >= 0) Take();
  }

 private:
  KXTest::TempDir _dir;
  std::string _path;
  int _saved = -1;
};

TEST(KXStreamConsole, WritesToStandardOutputOrItsRedirection) {
  KXStreamConsole& console = KXStreamConsole::OutStream();
  EXPECT_EQ(&KXStreamConsole::OutWriter().GetStream(), &console);
  {
    CapturedStdout out;
    ASSERT_EQ(console.Write("plain ", 6), 0);
    ASSERT_EQ(console.Write(nullptr, 0), 0);
    ASSERT_EQ(KXStreamConsole::OutWriter().Write(KXString(u"caf\u00e9 ")), 0);
    ASSERT_EQ(KXStreamConsole::OutWriter().Write(42), 0);
    EXPECT_EQ(out.Take(), "plain caf\xc3\xa9 42");
  }
  {
    CapturedStdout out;
    auto* memory = new KXStreamBufferMemory;
    KXStreamConsole::_delegate = memory;
    ASSERT_EQ(KXStreamConsole::OutWriter().Write("redirected"), 0);
    EXPECT_EQ(Bytes(*memory), "redirected");
    // Once the redirection stream is gone, output goes to standard output again.
    delete memory;
    ASSERT_EQ(KXStreamConsole::OutWriter().Write("back"), 0);
    EXPECT_EQ(out.Take(), "back");
    KXStreamConsole::_delegate = nullptr;
  }
}

TEST(KXStreamConsole, IsWriteOnly) {
  char byte;
  unsigned done;
  EXPECT_EQ(KXStreamConsole::OutStream().Read(&byte, 1, done), 1);
  EXPECT_STREQ(FirstKey(), "Read.WriteOnlyStream");
  EXPECT_STREQ(KXError::GetLastError()[0].source, "KX.System.IO/Sources/KXStreamConsole");
  EXPECT_EQ(KXStreamConsole::OutStream().Write(nullptr, 3), 1);
  EXPECT_STREQ(FirstKey(), "Write.BadBuffer");
}

TEST(KXStreamConsole, AClosedOrFullStandardOutputIsHandled) {
  // Results are checked once standard output is back, where failures print.
  std::fflush(stdout);
  int saved = dup(1);
  FILE* full = std::fopen("/dev/full", "w");
  // Without a standard output, writes go nowhere and succeed.
  close(1);
  int closedRc = KXStreamConsole::OutStream().Write("lost", 4);
  // A device that refuses the bytes gives the system's error.
  int fullRc = -1;
  std::string fullKey;
  if (full) {
    dup2(fileno(full), 1);
    std::fclose(full);
    fullRc = KXStreamConsole::OutStream().Write("no room", 7);
    fullKey = FirstKey();
  }
  std::clearerr(stdout);
  dup2(saved, 1);
  close(saved);
  EXPECT_EQ(closedRc, 0);
  if (full) {
    EXPECT_EQ(fullRc, 1);
    EXPECT_EQ(fullKey, "Write");
  }
}

}  // namespace
