// The file stream: buffering, positions, appending, progress and atomic
// replacement (also when the writer is killed half-way).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "KXError.h"
#include "KXStreamAccess.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamCallback.h"
#include "KXStreamFile.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"

namespace {

KXFilePath P(std::string const& s) {
  return KXFilePath(KXString::FromBytes(s.data(), static_cast<KXInteger>(s.size()), KXCP_UTF8));
}

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 23);
  return s;
}

TEST(KXStreamFile, WritesReadsAndReportsPositions) {
  KXTest::TempDir dir;
  std::string data = Pattern(20000);
  {
    KXStreamFile f;
    ASSERT_EQ(f.OpenWrite(P(dir.File("f"))), 0);
    ASSERT_EQ(f.Write(data.data(), 10000), 0);
    EXPECT_EQ(f.GetSize64(), 10000u);
    ASSERT_EQ(f.Write(data.data() + 10000, 10000), 0);
    ASSERT_EQ(f.Close(), 0);
  }
  EXPECT_EQ(KXTest::ReadFile(dir.File("f")), data);

  KXStreamFile f;
  ASSERT_EQ(f.OpenRead(P(dir.File("f"))), 0);
  char buffer[10];
  ASSERT_EQ(f.Read(buffer, 10), 0);
  uint64_t position;
  ASSERT_EQ(f.GetPos64(position), 0);
  EXPECT_EQ(position, 10u);
  ASSERT_EQ(f.SetPos64(19995), 0);
  unsigned done;
  ASSERT_EQ(f.Read(buffer, 10, done), 0);
  EXPECT_EQ(std::string(buffer, done), data.substr(19995));
  ASSERT_EQ(f.Read(buffer, 10, done), 0);
  EXPECT_EQ(done, 0u);
  EXPECT_FAILS_WITH(f.Read(buffer, 1), "Read.OutOfBound");
}

TEST(KXStreamFile, ReadWriteRewindsToWhatWasWritten) {
  KXTest::TempDir dir;
  KXStreamFile f;
  ASSERT_EQ(f.OpenReadWrite(P(dir.File("rw"))), 0);
  ASSERT_EQ(f.Write("hello", 5), 0);
  ASSERT_EQ(f.SetPos64(0), 0);
  char buffer[5];
  ASSERT_EQ(f.Read(buffer, 5), 0);
  EXPECT_EQ(std::string(buffer, 5), "hello");
}

TEST(KXStreamFile, PositionsAndSizesBeyondFourGigabytes) {
  KXTest::TempDir dir;
  std::string path = dir.File("sparse");
  KXTest::WriteFile(path, "head");
  uint64_t const far = (uint64_t{5} << 30) + 3;
  KXStreamFile f;
  ASSERT_EQ(f.OpenReadWrite(P(path)), 0);
  ASSERT_EQ(f.SetPos64(far), 0);
  ASSERT_EQ(f.Write("tail", 4), 0);
  uint64_t position;
  ASSERT_EQ(f.GetPos64(position), 0);
  EXPECT_EQ(position, far + 4);
  EXPECT_EQ(f.GetSize64(), far + 4);
  ASSERT_EQ(f.SetPos64(far), 0);
  char buffer[4];
  ASSERT_EQ(f.Read(buffer, 4), 0);
  EXPECT_EQ(std::string(buffer, 4), "tail");
  ASSERT_EQ(f.Close(), 0);
  EXPECT_EQ(P(path).GetFileSize(), static_cast<int64_t>(far + 4));
}

TEST(KXStreamFile, LongPathsReachTheSystemWhole) {
  // Paths are handed over whole: a long one opens the very file it names, one
  // past the system's limit fails with the whole path in the error.
  KXTest::TempDir dir;
  std::string const part(200, 'd');
  std::string deep = dir.Path();
  for (int i = 0; i < 7; ++i) {
    deep += "/" + part;
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  }
  std::string file = deep + "/f";
  ASSERT_GT(file.size(), 1400u);
  KXStreamFile f;
  ASSERT_EQ(f.OpenWrite(P(file)), 0);
  ASSERT_EQ(f.Write("x", 1), 0);
  ASSERT_EQ(f.Close(), 0);
  EXPECT_EQ(KXTest::ReadFile(file), "x");

  std::string tooLong = deep;
  while (tooLong.size() < 5000) tooLong += "/" + part;
  EXPECT_EQ(f.OpenWrite(P(tooLong + "/f")), 1);
  KXError const& e = KXError::GetLastError();
  EXPECT_STREQ(e.GetFirstKey(), "OpenWrite.fopen");
  ASSERT_GE(e[0].arguments.GetCount(), 1);
  EXPECT_EQ(e[0].arguments[0].Length(), static_cast<KXInteger>(tooLong.size() + 2));
}

TEST(KXStreamFile, AppendsAndReportsOpenFailures) {
  KXTest::TempDir dir;
  KXTest::WriteFile(dir.File("a"), "12345");
  KXStreamFile f;
  ASSERT_EQ(f.OpenWriteToEnd(P(dir.File("a"))), 0);
  ASSERT_EQ(f.Write("678", 3), 0);
  ASSERT_EQ(f.Close(), 0);
  EXPECT_EQ(KXTest::ReadFile(dir.File("a")), "12345678");

  EXPECT_EQ(f.OpenRead(P(dir.File("missing"))), 1);
  KXError const& e = KXError::GetLastError();
  EXPECT_STREQ(e.GetFirstKey(), "OpenRead.open");
  ASSERT_GE(e[0].arguments.GetCount(), 1);  // the path, then the system's text
  EXPECT_TRUE(e[0].arguments[0].EndWith(KXString(u"missing")));

  KXTest::WriteFile(dir.File("empty"), "");
  ASSERT_EQ(f.OpenRead(P(dir.File("empty"))), 0);
  char c;
  unsigned done = 9;
  ASSERT_EQ(f.Read(&c, 1, done), 0);
  EXPECT_EQ(done, 0u);
}

class Recording : public KXStreamCallback {
 public:
  std::vector<std::pair<unsigned, unsigned>> calls;
  void OnProgress(unsigned position, unsigned size) override { calls.push_back({position, size}); }
};

TEST(KXStreamFile, ProgressCountsTheBlocksReadSoFar) {
  KXTest::TempDir dir;
  KXTest::WriteFile(dir.File("f"), Pattern(10000));
  KXStreamFile in;
  ASSERT_EQ(in.OpenRead(P(dir.File("f"))), 0);
  Recording callback;
  in.SetProgressCallback(R<KXStreamCallback>(&callback));
  KXStreamBufferMemory copy;
  ASSERT_EQ(in.CopyTo(copy), 0);
  std::vector<std::pair<unsigned, unsigned>> const expected = {{4096, 10000}, {8192, 10000}, {10000, 10000}};
  EXPECT_EQ(callback.calls, expected);
  EXPECT_EQ(copy.GetSize64(), 10000u);
}

TEST(KXStreamFile, ProgressPastFourGigabytesStaysAtTheLargestFigures) {
  KXTest::TempDir dir;
  std::string path = dir.File("sparse");
  KXTest::WriteFile(path, "");
  uint64_t const size = (uint64_t{5} << 30) + 3;
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
  KXStreamFile in;
  ASSERT_EQ(in.OpenRead(P(path)), 0);
  Recording callback;
  in.SetProgressCallback(R<KXStreamCallback>(&callback));
  ASSERT_EQ(in.SetPos64(size - 10), 0);
  char tail[10];
  ASSERT_EQ(in.Read(tail, 10), 0);
  std::vector<std::pair<unsigned, unsigned>> const expected = {{0xFFFFFFFFu, 0xFFFFFFFFu}};
  EXPECT_EQ(callback.calls, expected);
}

class Cancel : public KXStreamCallback {
 public:
  int calls = 0;
  void OnProgress(unsigned, unsigned) override { ++calls; }
  int Continue() override { return 1; }
};

TEST(KXStreamFile, ACancellingCallbackStopsTheCopyAtTheFirstBlock) {
  KXTest::TempDir dir;
  KXTest::WriteFile(dir.File("big"), Pattern(100000));
  KXTest::WriteFile(dir.File("out"), "");
  KXStreamFile in, out;
  ASSERT_EQ(in.OpenRead(P(dir.File("big"))), 0);
  ASSERT_EQ(out.OpenWrite(P(dir.File("out"))), 0);
  Cancel cancel;
  in.SetProgressCallback(R<KXStreamCallback>(&cancel));
  KXError::GetLastError().Clear();
  EXPECT_EQ(in.CopyTo(out), 1);
  EXPECT_EQ(KXError::GetLastError().GetCount(), 0);
  ASSERT_EQ(out.Close(), 0);
  EXPECT_EQ(KXTest::ReadFile(dir.File("out")), "");
}

TEST(KXStreamFile, AtomicWriteReplacesOnlyAtClose) {
  KXTest::TempDir dir;
  std::string path = dir.File("settings.xml");
  KXTest::WriteFile(path, "old");
  // Not 0600, the mode the temporary file is created with.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  {
    KXStreamFile f;
    ASSERT_EQ(f.OpenWriteAtomic(P(path)), 0);
    ASSERT_EQ(f.Write("new content", 11), 0);
    ASSERT_EQ(f.Flush(), 0);
    EXPECT_EQ(KXTest::ReadFile(path), "old");
  }
  EXPECT_EQ(KXTest::ReadFile(path), "new content");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);  // the target keeps its mode
  KXTList<KXFilePath> left;
  ASSERT_EQ(P(dir.Path()).GetFiles(left, KXFilePath::Star), 0);
  EXPECT_EQ(left.count, 1);  // no temporary file remains
}

TEST(KXStreamFile, AtomicWriteThatCannotReplaceKeepsTheOldFile) {
  KXTest::TempDir dir;
  std::string target = dir.File("target");
  ASSERT_EQ(mkdir(target.c_str(), 0755), 0);  // a folder cannot be replaced by a file
  KXTest::WriteFile(dir.File("target/keep"), "x");
  KXStreamFile f;
  ASSERT_EQ(f.OpenWriteAtomic(P(target)), 0);
  ASSERT_EQ(f.Write("data", 4), 0);
  EXPECT_FAILS_WITH(f.Close(), "Close.rename");
  EXPECT_EQ(KXTest::ReadFile(dir.File("target/keep")), "x");
  KXTList<KXFilePath> left;
  ASSERT_EQ(P(dir.Path()).GetFiles(left, KXFilePath::Star), 0);
  EXPECT_EQ(left.count, 0);
}

TEST(KXStreamFile, AtomicWriteWithAFailedWriteIsNeverCommitted) {
  KXTest::TempDir dir;
  std::string path = dir.File("doc");
  KXTest::WriteFile(path, "old");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A file size limit makes the writes past 8 KiB fail, as a full disk would.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{8192, 8192};
    setrlimit(RLIMIT_FSIZE, &limit);
    KXStreamFile f;
    if (f.OpenWriteAtomic(P(path))) _exit(2);
    std::string data = Pattern(100000);
    int failed = 0;
    for (size_t at = 0; at < data.size(); at += 1000) failed |= f.Write(data.data() + at, 1000);
    if (!failed) _exit(3);
    int closed = f.Close();
    _exit(closed == 1 && KXError::GetLastError().HasKey("Close.WriteFailed") ? 0 : 4);
  }
  int status;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(KXTest::ReadFile(path), "old");
}

// Gives some bytes, then fails, as a download cut off half-way does.
class CutOff : public KXStream {
 public:
  using KXStream::Read;
  int Read(void* data, unsigned size, unsigned& done) override {
    done = 0;
    if (_given) {
      KXError::SetNonSystemError("KX.System.IO/Tests/CutOff", __LINE__, "Test.CutOff");
      return 1;
    }
    _given = true;
    done = size < 7 ? size : 7;
    std::memcpy(data, "partial", done);
    return 0;
  }
  int Write(void const*, unsigned) override { return 1; }

 private:
  bool _given = false;
};

TEST(KXStreamFile, AFileWrittenFromASourceThatFailsKeepsItsOldContent) {
  KXTest::TempDir dir;
  std::string path = dir.File("doc");
  KXTest::WriteFile(path, "old");
  CutOff source;
  KXError::GetLastError().Clear();
  EXPECT_FAILS_WITH(KXStreamAccess::Write(KXString(u"file://") + P(path), source), "Test.CutOff");
  EXPECT_EQ(KXTest::ReadFile(path), "old");
  KXTList<KXFilePath> left;
  ASSERT_EQ(P(dir.Path()).GetFiles(left, KXFilePath::Star), 0);
  EXPECT_EQ(left.count, 1);  // no temporary file remains
}

// Starts "kxprobe write-atomic PATH [MODE]" reading a pipe: its process id,
// and in the end of the pipe to write to.
pid_t StartWriter(std::string const& path, std::string const& mode, int& in) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(ends[0], 0);
    close(ends[1]);
    std::string probe = KXTest::ProbePath();
    execl(probe.c_str(), probe.c_str(), "write-atomic", path.c_str(), mode.empty() ? nullptr : mode.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[0]);
  in = ends[1];
  return pid;
}

TEST(KXStreamFile, AWriterKilledHalfWayLeavesTheOldFile) {
  KXTest::TempDir dir;
  std::string path = dir.File("doc");
  KXTest::WriteFile(path, "the old content");
  int in;
  pid_t pid = StartWriter(path, "", in);
  ASSERT_GE(pid, 0);
  std::string chunk = Pattern(1 << 20);
  for (int i = 0; i < 8; ++i) ASSERT_EQ(write(in, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
  kill(pid, SIGKILL);
  int status;
  waitpid(pid, &status, 0);
  close(in);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(KXTest::ReadFile(path), "the old content");

  // Run to the end, the new content is in place.
  KXTest::RunResult r = KXTest::Probe({"write-atomic", path}, chunk);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(KXTest::ReadFile(path), chunk);
}

// The names in a folder.
std::vector<std::string> Names(std::string const& folder) {
  KXTest::RunResult r = KXTest::Run({"ls", "-A", folder});
  std::vector<std::string> names;
  size_t start = 0;
  for (size_t end = r.out.find('\n'); end != std::string::npos; start = end + 1, end = r.out.find('\n', start))
    names.push_back(r.out.substr(start, end - start));
  return names;
}

// Writers killed at moments spread over a whole write (start-up, writing,
// syncing, naming, renaming): the file is always whole, old or new, with its
// mode, and the next write that completes leaves no temporary file behind.
// Once with unnamed temporaries, once with temporaries named from the start.
TEST(KXStreamFile, WritersKilledAtAnyMomentLeaveTheFileWholeAndNothingBehind) {
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporaries" : "unnamed temporaries");
    KXTest::TempDir dir;
    std::string path = dir.File("doc"), input = dir.File("input");
    auto version = [](int n) { return "version " + std::to_string(n) + "\n" + Pattern(static_cast<size_t>(1 << 18) + n); };
    std::vector<std::string> args{"write-atomic", path};
    if (named) args.push_back("named");
    KXTest::WriteFile(path, version(0));
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    int committed = 0;
    int killed = KXTest::KillProbeRuns(
        20, input,
        [&](int n) {
          KXTest::WriteFile(input, version(n));
          return args;
        },
        [&](int n) {
          std::string content = KXTest::ReadFile(path);
          if (content == version(n)) committed = n;
          EXPECT_EQ(content, version(committed)) << "after writer " << n;
          struct stat st;
          ASSERT_EQ(stat(path.c_str(), &st), 0);
          EXPECT_EQ(st.st_mode & 0777, 0640u);
        });
    EXPECT_GE(killed, 1);

    KXTest::RunResult last = KXTest::Probe(args, "last");
    ASSERT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(KXTest::ReadFile(path), "last");
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"doc", "input"}));
  }
}

// The temporary file of a writer that is still at work is never taken for a
// dead writer's: another write of the same file meanwhile leaves it alone.
TEST(KXStreamFile, ALiveWritersTemporaryIsLeftAlone) {
  KXTest::TempDir dir;
  std::string path = dir.File("doc");
  int in;
  pid_t pid = StartWriter(path, "named", in);
  ASSERT_GE(pid, 0);
  ASSERT_EQ(write(in, "slow ", 5), 5);
  // The other writer's temporary exists once its first bytes are in.
  for (int i = 0; i < 500 && Names(dir.Path()).empty(); ++i) usleep(10000);
  ASSERT_EQ(Names(dir.Path()).size(), 1u);
  {
    KXStreamFile f;
    ASSERT_EQ(f.OpenWriteAtomic(P(path)), 0);
    ASSERT_EQ(f.Write("quick", 5), 0);
    ASSERT_EQ(f.Close(), 0);
  }
  EXPECT_EQ(KXTest::ReadFile(path), "quick");
  ASSERT_EQ(write(in, "writer", 6), 6);
  close(in);
  int status;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(KXTest::ReadFile(path), "slow writer");
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"doc"}));
}

TEST(KXStreamFile, AnAtomicWriteCanBeReadBackAndResized) {
  KXTest::TempDir dir;
  std::string path = dir.File("doc");
  KXStreamFile f;
  ASSERT_EQ(f.OpenWriteAtomic(P(path)), 0);
  ASSERT_EQ(f.Write("0123456789", 10), 0);
  ASSERT_EQ(f.SetPos64(2), 0);
  char two[2];
  ASSERT_EQ(f.Read(two, 2), 0);
  EXPECT_EQ(std::string(two, 2), "23");
  ASSERT_EQ(f.Resize64(6), 0);
  EXPECT_EQ(f.GetSize64(), 6u);
  ASSERT_EQ(f.Close(), 0);
  EXPECT_EQ(KXTest::ReadFile(path), "012345");
}

}  // namespace
