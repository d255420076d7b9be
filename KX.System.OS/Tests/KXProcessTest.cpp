// Child processes: merged output, exit codes, time limits that kill the
// whole process group, the error file protocol, descriptors that do not
// leak, detaching; and the process services (environment lists, manifest,
// statistics, events).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "KXError.h"
#include "KXEvent.h"
#include "KXMainThreadSection.h"
#include "KXProcess.h"
#include "KXStreamBufferMemory.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestText.h"

namespace {

using KXTest::FromUtf8;
using KXTest::Utf8;

struct Outcome {
  int result = -1;
  int exitCode = -12345;
  std::string output;
  double seconds = 0;
};

class KXProcessTest : public testing::Test {
 protected:
  KXMainThreadUnsafeScope section;

  // Runs the program to its end and collects what it wrote.
  static Outcome Run(std::vector<std::string> const& argv, int timeout = 0, KXProcess* keep = nullptr) {
    KXProcess local;
    KXProcess& p = keep ? *keep : local;
    KXTList<KXString> arguments, environment;
    for (size_t i = 1; i < argv.size(); ++i) arguments.Add(FromUtf8(argv[i]));
    KXProcess::GetEnvironment(environment);
    Outcome o;
    auto start = std::chrono::steady_clock::now();
    if (p.Start(KXFilePath(FromUtf8(argv[0])), arguments, environment, KXFilePath())) return o;
    KXStreamBufferMemory out;
    o.result = p.Wait(o.exitCode, timeout, R<KXStream>(&out));
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    o.output.assign(reinterpret_cast<char const*>(out.GetBuffer()), static_cast<size_t>(out.GetSize64()));
    return o;
  }
  static Outcome Shell(std::string const& script, int timeout = 0) { return Run({"/bin/sh", "-c", script}, timeout); }

  static bool Exists(int pid) { return kill(pid, 0) == 0 || errno != ESRCH; }
};

TEST_F(KXProcessTest, OutputAndErrorsArriveMergedAndTheStatusIsTheChilds) {
  Outcome o = Shell("echo out; echo err >&2; printf 'no line break'; exit 3");
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.exitCode, 3);
  EXPECT_EQ(o.output, "out\nerr\nno line break");

  std::string big(100000, 'x');
  o = Run({"/usr/bin/head", "-c", "100000", "/dev/zero"});
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(o.output, std::string(100000, '\0'));
}

TEST_F(KXProcessTest, ExitCodesFollowHowTheChildEnded) {
  struct Case {
    char const* script;
    int exitCode;
    int result;
    char const* key;
  } const cases[] = {
      {"exit 0", 0, 0, nullptr},
      {"exit 255", 255, 0, nullptr},
      {"kill -KILL $$", 99, 0, nullptr},
      {"kill -TERM $$", 1015, 1, "Wait.Crashed"},
      {"kill -SEGV $$", 1011, 1, "Wait.Crashed"},
      {"exit 97", 97, 1, "Wait.Crashed"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.script);
    Outcome o = Shell(c.script);
    EXPECT_EQ(o.exitCode, c.exitCode);
    EXPECT_EQ(o.result, c.result);
    if (c.key) {
      EXPECT_TRUE(KXError::GetLastError().HasKey(c.key));
    }
  }
  // A program that cannot be executed: the child ends with 1, the wait succeeds.
  Outcome o = Run({"/nonexistent/program"});
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.output, "");
}

TEST_F(KXProcessTest, ATimeLimitKillsTheWholeProcessGroup) {
  struct Case {
    char const* script;
    int exitCode;
    char const* output;
  } const cases[] = {
      {"sleep 30", 99, ""},
      // A grandchild holding the output pipe must not keep the wait going.
      {"(sleep 30; echo late) & echo started; wait", 99, "started\n"},
      // The child ends at once; its grandchild still holds the pipe.
      {"sleep 30 & echo parent done", 0, "parent done\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.script);
    Outcome o = Shell(c.script, 1000);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.exitCode, c.exitCode);
    EXPECT_EQ(o.output, c.output);
    EXPECT_GE(o.seconds, 0.9);
    EXPECT_LT(o.seconds, 10);
  }
  // A child that ends in time is not killed afterwards.
  Outcome o = Shell("echo quick", 1000);
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_LT(o.seconds, 0.9);
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // the watchdog's time passes harmlessly
}

TEST_F(KXProcessTest, TheChildsErrorListComesBackThroughItsFile) {
  KXProcess p;
  Outcome o = Run({KXTest::ProbePath(), "child-fail", "Child.Failed"}, 0, &p);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.exitCode, 1);
  KXError const& error = KXError::GetLastError();
  ASSERT_EQ(error.GetCount(), 1);
  EXPECT_STREQ(error[0].key, "Child.Failed");
  EXPECT_STREQ(error[0].source, "tools/kxprobe/KXProbeProcess");
  ASSERT_EQ(error[0].arguments.GetCount(), 1);
  EXPECT_EQ(error[0].arguments[0], u"from the child");

  KXFilePath file;
  ASSERT_EQ(KXProcess::GetErrorFile(p.GetID().ToString(), file), 0);
  EXPECT_FALSE(file.IsFile()) << "the file is deleted once read";
}

TEST_F(KXProcessTest, AnErrorFileThatIsNotXmlIsKeptAndReported) {
  KXFilePath any;
  ASSERT_EQ(KXProcess::GetErrorFile(KXKey::Create().ToString(), any), 0);
  setenv("KX_TEST_ERROR_DIR", KXString::UTF8(any.dirname()).Get(), 1);
  KXProcess p;
  Outcome o = Run({"/bin/sh", "-c", "echo 'not xml' > \"$KX_TEST_ERROR_DIR/$KXProcessID\"; exit 1"}, 0, &p);
  unsetenv("KX_TEST_ERROR_DIR");
  EXPECT_EQ(o.result, 1);
  EXPECT_TRUE(KXTest::HasErrorKey("Wait.ProcessException"));
  EXPECT_EQ(KXError::GetLastError()[0].arguments[0], u"1");
  KXFilePath file;
  ASSERT_EQ(KXProcess::GetErrorFile(p.GetID().ToString(), file), 0);
  EXPECT_TRUE(file.IsFile());
  EXPECT_EQ(file.Delete(), 0);
}

// The same services from another executable: a child's output and exit
// code, a grandchild's error list handed up through its file, and a stack
// whose names resolve.
TEST_F(KXProcessTest, TheProbeRunsChildrenAndResolvesItsStack) {
  KXTest::RunResult run = KXTest::Probe({"run-child", "/bin/sh", "-c", "echo out; echo err >&2; exit 4"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "out\nerr\nexit 4\n");
  run = KXTest::Probe({"run-child", KXTest::ProbePath(), "child-fail", "Grandchild.Failed"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Grandchild.Failed"), std::string::npos) << run.err;
  run = KXTest::Probe({"backtrace"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("main\t"), std::string::npos) << run.out;
}

// An error list without an error would make the wait fail with no reason.
TEST_F(KXProcessTest, AnEmptyErrorListStillGivesAReason) {
  KXFilePath any;
  ASSERT_EQ(KXProcess::GetErrorFile(KXKey::Create().ToString(), any), 0);
  setenv("KX_TEST_ERROR_DIR", KXString::UTF8(any.dirname()).Get(), 1);
  KXProcess p;
  Outcome o = Run({"/bin/sh", "-c", "echo '<KXError></KXError>' > \"$KX_TEST_ERROR_DIR/$KXProcessID\"; exit 3"}, 0, &p);
  unsetenv("KX_TEST_ERROR_DIR");
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.exitCode, 3);
  ASSERT_EQ(KXError::GetLastError().GetCount(), 1);
  EXPECT_STREQ(KXError::GetLastError()[0].key, "Wait.ProcessException");
  KXFilePath file;
  ASSERT_EQ(KXProcess::GetErrorFile(p.GetID().ToString(), file), 0);
  EXPECT_FALSE(file.IsFile()) << "a list that was read is deleted";
}

TEST_F(KXProcessTest, TheChildInheritsNoDescriptorButItsOutput) {
  int leaky = open("/dev/null", O_RDONLY);  // deliberately not close-on-exec
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  Outcome o = Shell("ls /proc/$$/fd");
  close(leaky);
  close(sockets[0]);
  close(sockets[1]);
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(o.output, "0\n1\n2\n");
}

TEST_F(KXProcessTest, TheChildRunsInItsOwnSessionWithNoBlockedSignals) {
  sigset_t blocked, old;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &blocked, &old);
  // The programs report on themselves, as the child left them at exec.
  Outcome stat = Run({"/bin/cat", "/proc/self/stat"});
  Outcome status = Run({"/bin/grep", "SigBlk", "/proc/self/status"});
  pthread_sigmask(SIG_SETMASK, &old, nullptr);

  // After the command name: state, parent, process group, session.
  std::istringstream fields(stat.output.substr(stat.output.rfind(')') + 2));
  std::string state, parent, group, session;
  fields >> state >> parent >> group >> session;
  int pid = std::stoi(stat.output);
  EXPECT_EQ(std::stoi(group), pid);
  EXPECT_EQ(std::stoi(session), pid);
  EXPECT_EQ(status.output, "SigBlk:\t0000000000000000\n");
}

TEST_F(KXProcessTest, StartIsRefusedWhileAChildIsAttachedAndWaitWithoutOneSucceeds) {
  KXProcess p;
  int code = -1;
  EXPECT_EQ(p.Wait(code, 0, R<KXStream>()), 0);
  EXPECT_EQ(code, 0);

  KXTList<KXString> arguments, environment;
  arguments.Add(KXString(u"0.2"));
  ASSERT_EQ(p.Start(KXFilePath(u"/bin/sleep"), arguments, environment, KXFilePath()), 0);
  int first = p.GetPID();
  EXPECT_EQ(p.Start(KXFilePath(u"/bin/sleep"), arguments, environment, KXFilePath()), 1);
  EXPECT_TRUE(KXTest::HasErrorKey("Start.Running"));
  EXPECT_EQ(p.GetPID(), first);
  EXPECT_EQ(p.Wait(code, 0, R<KXStream>()), 0);
  EXPECT_EQ(p.GetPID(), -1);
  EXPECT_EQ(p.Start(KXFilePath(u"/bin/sleep"), arguments, environment, KXFilePath()), 0);
  EXPECT_EQ(p.Wait(code, 0, R<KXStream>()), 0);
}

TEST_F(KXProcessTest, TextsAreNeverCut) {
  KXProcess p;
  KXTList<KXString> arguments, environment;
  std::string longText(KXProcess::kMaxText + 1, 'a');
  arguments.Add(FromUtf8(longText));
  EXPECT_EQ(p.Start(KXFilePath(u"/bin/echo"), arguments, environment, KXFilePath()), 1);
  EXPECT_TRUE(KXTest::HasErrorKey("Start.TooLong"));
  EXPECT_EQ(p.GetPID(), -1);

  Outcome o = Run({"/bin/echo", std::string(KXProcess::kMaxText, 'b')});
  EXPECT_EQ(o.output, std::string(KXProcess::kMaxText, 'b') + "\n");
}

TEST_F(KXProcessTest, TheWorkingFolderAndTheEnvironmentAreTheGivenOnes) {
  KXTest::TempDir dir;
  KXProcess p;
  KXTList<KXString> arguments, environment;
  arguments.Add(KXString(u"-c"));
  arguments.Add(KXString(u"pwd; echo \"$ONLY\"; echo \"$KXProcessID\"; env | wc -l"));
  environment.Add(KXString(u"ONLY=this"));
  KXStreamBufferMemory out;
  ASSERT_EQ(p.Start(KXFilePath(u"/bin/sh"), arguments, environment, KXFilePath(FromUtf8(dir.Path()))), 0);
  int code;
  ASSERT_EQ(p.Wait(code, 0, R<KXStream>(&out)), 0);
  std::string text(reinterpret_cast<char const*>(out.GetBuffer()), static_cast<size_t>(out.GetSize64()));
  char real[4096];
  ASSERT_NE(realpath(dir.Path().c_str(), real), nullptr);
  std::string expected = std::string(real) + "\nthis\n" + Utf8(p.GetID().ToString()) + "\n";
  EXPECT_EQ(text.substr(0, expected.size()), expected);

  // A folder that cannot be entered leaves the child in ours.
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  Outcome o = Run({"/bin/pwd"});
  EXPECT_EQ(o.output, std::string(here) + "\n");
}

// A stream whose writes fail.
class Refusing : public KXStream {
 public:
  int Write(void const*, unsigned) override {
    KXError::SetNonSystemError("KX.System.OS/Tests/Refusing", __LINE__, "Write.Full");
    return 1;
  }
  int Read(void*, unsigned, unsigned& done) override {
    done = 0;
    return 0;
  }
};

TEST_F(KXProcessTest, AFailingOutputStreamStillReapsTheChild) {
  KXProcess p;
  KXTList<KXString> arguments, environment;
  arguments.Add(KXString(u"-c"));
  arguments.Add(KXString(u"echo something; exit 0"));
  ASSERT_EQ(p.Start(KXFilePath(u"/bin/sh"), arguments, environment, KXFilePath()), 0);
  int pid = p.GetPID();
  Refusing refusing;
  int code;
  EXPECT_EQ(p.Wait(code, 0, R<KXStream>(&refusing)), 1);
  EXPECT_TRUE(KXTest::HasErrorKey("Write.Full"));
  EXPECT_EQ(p.GetPID(), -1);
  EXPECT_FALSE(Exists(pid)) << "reaped, not a zombie";
}

TEST_F(KXProcessTest, ADetachedChildKeepsWritingToOurOutputAndIsReaped) {
  int capture[2];
  ASSERT_EQ(pipe(capture), 0);
  int savedOut = dup(1);
  dup2(capture[1], 1);
  close(capture[1]);

  KXProcess p;
  KXTList<KXString> arguments, environment;
  arguments.Add(KXString(u"-c"));
  arguments.Add(KXString(u"echo early; sleep 0.3; echo late"));
  ASSERT_EQ(p.Start(KXFilePath(u"/bin/sh"), arguments, environment, KXFilePath()), 0);
  int pid = p.GetPID();
  EXPECT_EQ(p.Detach(), 0);
  EXPECT_EQ(p.GetPID(), -1);
  int code = -1;
  EXPECT_EQ(p.Wait(code, 0, R<KXStream>()), 0);
  EXPECT_EQ(code, 0);

  dup2(savedOut, 1);
  close(savedOut);
  std::string got;
  char buffer[256];
  ssize_t n;
  {
    KXMainThreadSafeScope safe;
    while ((n = read(capture[0], buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
  }
  close(capture[0]);
  EXPECT_EQ(got, "early\nlate\n");
  for (int i = 0; i < 200 && Exists(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(Exists(pid)) << "reaped";
}

TEST_F(KXProcessTest, DestroyingARunningChildWaitsAndKeepsTheCallersErrors) {
  KXError::SetNonSystemError("KX.System.OS/Tests/Caller", __LINE__, "Caller.Failed");
  int pid;
  {
    KXProcess p;
    KXTList<KXString> arguments, environment;
    arguments.Add(KXString(u"-c"));
    arguments.Add(KXString(u"sleep 0.1; exit 7"));
    ASSERT_EQ(p.Start(KXFilePath(u"/bin/sh"), arguments, environment, KXFilePath()), 0);
    pid = p.GetPID();
  }
  EXPECT_FALSE(Exists(pid));
  EXPECT_STREQ(KXError::GetLastError().GetFirstKey(), "Caller.Failed");
}

TEST(KXProcessServicesTest, SetAndGetVariable) {
  KXTList<KXString> env;
  env.Add(KXString(u"PATHX=1"));
  env.Add(KXString(u"B=2"));
  EXPECT_TRUE(KXProcess::GetVariable(env, KXString(u"PATH")).IsEmpty());
  EXPECT_EQ(KXProcess::GetVariable(env, KXString(u"PATHX")), u"1");

  ASSERT_EQ(KXProcess::SetVariable(env, KXString(u"A"), KXString(u"0")), 0);
  ASSERT_EQ(env.count, 3);
  EXPECT_EQ(env[0], u"A=0");
  EXPECT_EQ(env[1], u"B=2");
  EXPECT_EQ(env[2], u"PATHX=1");

  env.Add(KXString(u"B=3"));
  ASSERT_EQ(KXProcess::SetVariable(env, KXString(u"B"), KXString(u"9")), 0);
  EXPECT_EQ(env[1], u"B=9");
  EXPECT_EQ(env[3], u"B=3") << "only the first entry changes";
}

TEST(KXProcessServicesTest, TheEnvironmentIsTheProcesss) {
  setenv("KX_TEST_VARIABLE", "caf\xc3\xa9", 1);
  KXTList<KXString> env;
  ASSERT_EQ(KXProcess::GetEnvironment(env), 0);
  unsetenv("KX_TEST_VARIABLE");
  EXPECT_EQ(KXProcess::GetVariable(env, KXString(u"KX_TEST_VARIABLE")), u"café");
  EXPECT_EQ(KXProcess::GetPlatform(), u"linux");
  EXPECT_EQ(KXProcess::GetCurrentProcessID(), getpid());
}

TEST(KXProcessServicesTest, TheManifestOfThisAndOfAnotherExecutable) {
  KXString module, workspace, version, other;
  ASSERT_EQ(KXProcess::GetModule(module, KXFilePath::GetExecutable()), 0);
  ASSERT_EQ(KXProcess::GetWorkspace(workspace, KXFilePath::GetExecutable()), 0);
  ASSERT_EQ(KXProcess::GetVersion(version, KXFilePath::GetExecutable()), 0);
  EXPECT_EQ(module, u"KX.3D.Modeller");
  EXPECT_EQ(workspace, u"Production_MUV");
  KXTime built;
  ASSERT_EQ(built.FromString(version), 0);
  EXPECT_LT(built.Compare(KXTime::GetNow() + 86400.f), 0);
  EXPECT_GT(built.Compare(KXTime::FromUTC(2024, 1, 1, 0, 0, 0)), 0);
  ASSERT_NE(KXFilePath::_getWorkspace, nullptr);
  EXPECT_EQ(KXFilePath::_getWorkspace(), u"Production_MUV");

  // Another executable of ours carries the same text in its file.
  ASSERT_EQ(KXProcess::GetModule(other, KXFilePath(FromUtf8(KXTest::ProbePath()))), 0);
  EXPECT_EQ(other, u"KX.3D.Modeller");
}

TEST(KXProcessServicesTest, TheManifestSearchFindsEveryOccurrence) {
  KXTest::TempDir dir;
  std::string open = std::string("<KX") + "MN>", close = std::string("</KX") + "MN>";
  struct Case {
    std::string content;
    char const* module;  // null: no manifest
  } const cases[] = {
      {"\x7f" "ELF junk <" + open + "<Module>M1</Module>" + close + " tail", "M1"},
      {"<KX<" + open + "<Module>M2</Module>" + close, "M2"},
      {"no manifest here " + open + " but no end", nullptr},
      {"", nullptr},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.content);
    KXTest::WriteFile(dir.File("exe"), c.content);
    KXString module;
    int r = KXProcess::GetModule(module, KXFilePath(FromUtf8(dir.File("exe"))));
    if (c.module) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(module, FromUtf8(c.module));
    } else {
      EXPECT_EQ(r, 1);
      EXPECT_TRUE(KXTest::HasErrorKey("GetVersion.Unknown"));
    }
  }
}

TEST(KXProcessServicesTest, SearchInFileLimitsAndEmptyPatterns) {
  KXStreamBufferMemory s;
  ASSERT_EQ(s.Write("abcabcabd", 9), 0);
  uint64_t position = 99;
  ASSERT_EQ(KXProcess::SearchInFile(s, "abcabd", 6, 0, position), 0);
  EXPECT_EQ(position, 3u);
  ASSERT_EQ(KXProcess::SearchInFile(s, "", 0, 4, position), 0);
  EXPECT_EQ(position, 4u);
  EXPECT_EQ(KXProcess::SearchInFile(s, "abc", 3, 4, position), 1);
  std::string huge(1025, 'a');
  EXPECT_EQ(KXProcess::SearchInFile(s, huge.data(), 1025, 0, position), 1);
  EXPECT_TRUE(KXTest::HasErrorKey("SearchInFile.PatternTooLong"));
}

TEST(KXProcessServicesTest, StatisticsComeFromProc) {
  // A command name with blanks and a parenthesis must not shift the fields.
  char name[17] = {};
  prctl(PR_GET_NAME, name);
  prctl(PR_SET_NAME, "a) b (c");
  // Spend 0.3 s of processor time, however busy the machine is.
  timespec used{};
  volatile uint64_t spin = 0;
  do {
    for (int i = 0; i < 100000; ++i) spin = spin + 1;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
  } while (used.tv_sec == 0 && used.tv_nsec < 300000000);
  KXProcess::Stats stats;
  int r = KXProcess::GetStats(stats);
  prctl(PR_SET_NAME, name);
  ASSERT_EQ(r, 0);
  long page = sysconf(_SC_PAGESIZE);
  EXPECT_GT(stats.residentSize, 0u);
  EXPECT_EQ(stats.residentSize % static_cast<uint64_t>(page), 0u);
  EXPECT_GE(stats.virtualSize, stats.residentSize);
  EXPECT_GE(stats.cpuTime, 0.25f);
  EXPECT_GE(stats.threadCount, 1);
  EXPECT_EQ(stats.startTime, KXProcess::_startTime);

  std::ifstream status("/proc/self/status");
  std::string line;
  uint64_t rssKb = 0;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) rssKb = std::stoull(line.substr(6));
  EXPECT_NEAR(static_cast<double>(stats.residentSize) / 1024.0, static_cast<double>(rssKb), rssKb * 0.25);
}

TEST(KXProcessServicesTest, TheErrorFileLivesInAPrivateFolderAndTakesOnlyKeys) {
  KXTest::TempDir tmp;
  KXTest::ScopedEnv tmpdir("TMPDIR", tmp.Path().c_str());
  std::string folder = tmp.File("KXProcess-" + std::to_string(getuid()));

  KXString key = KXKey::Create().ToString();
  KXFilePath file;
  ASSERT_EQ(KXProcess::GetErrorFile(key, file), 0);
  EXPECT_EQ(file, FromUtf8(folder) + u"/" + key);
  struct stat st;
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  KXString upper = key;
  upper.ToUpper();
  for (KXString const& bad : {KXString(u"../../etc/passwd"), KXString(u"../../../../../../tmp/x-aaaa-bbbb-cccc-dddd"),
                              KXString(u"zzzzzzzz-zzzz-zzzz-zzzz-zzzzzzzzzzzz"), upper, KXString()}) {
    SCOPED_TRACE(Utf8(bad));
    EXPECT_EQ(KXProcess::GetErrorFile(bad, file), 1);
    EXPECT_TRUE(KXTest::HasErrorKey("GetErrorFile.BadID"));
  }

  // A folder of that name that is not private, or not a folder, is refused.
  chmod(folder.c_str(), 0755);
  EXPECT_EQ(KXProcess::GetErrorFile(key, file), 1);
  EXPECT_TRUE(KXTest::HasErrorKey("GetErrorFile.UnsafeFolder"));
  rmdir(folder.c_str());
  std::string elsewhere = tmp.File("elsewhere");
  mkdir(elsewhere.c_str(), 0700);
  ASSERT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);
  EXPECT_EQ(KXProcess::GetErrorFile(key, file), 1);
  EXPECT_TRUE(KXTest::HasErrorKey("GetErrorFile.UnsafeFolder"));
}

class Listener : public KXObject {
 public:
  std::string* log;
  char const* name;
  void On(R<KXObject> const&, KXEvent const& event, R<KXObject> const&) {
    *log += name;
    *log += Utf8(KXString(event.GetName())) + ";";
  }
};

TEST(KXProcessServicesTest, ProcessEventsAreRegisteredAndSentLastListenerFirst) {
  for (char16_t const* name : {u"KXProcess::Terminate", u"KXProcess::End", u"KXProcess::LowMemory"}) {
    int found = 0;
    KXEvent event = *KXEvent::GetEvents().Get(KXString(name), found);
    EXPECT_TRUE(found);
    EXPECT_EQ(KXString(event.GetName()), KXString(name));
  }
  std::string log;
  Listener a, b;
  a.log = b.log = &log;
  a.name = "a:";
  b.name = "b:";
  R<KXEventSource> source = KXProcess::GetEventSource();
  auto ida = source->AddCallback(R<KXObject>(&a), KXProcess::GetEndEvent(), KXEventSource::Fn(&Listener::On));
  auto idb = source->AddCallback(R<KXObject>(&b), KXProcess::GetEndEvent(), KXEventSource::Fn(&Listener::On));
  auto idt = source->AddCallback(R<KXObject>(&a), KXProcessTerminateEvent, KXEventSource::Fn(&Listener::On));
  KXProcess::End();
  KXProcess::Terminate();
  source->RemoveCallback(ida);
  source->RemoveCallback(idb);
  source->RemoveCallback(idt);
  EXPECT_EQ(log, "b:KXProcess::End;a:KXProcess::End;a:KXProcess::Terminate;");
}

}  // namespace
