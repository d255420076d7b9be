// The program entry: the runtime options as a table, then the program itself
// run for real: exit statuses, the log analysis, a child's error file, the
// termination signals, and crashes (status 97, a pending report completed at
// the next start, a child's report for its parent, the instrumented mode that
// leaves the crash to the system, a stack overflow).

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "KXCallStack.h"
#include "KXError.h"
#include "KXFilePath.h"
#include "KXKey.h"
#include "KXLocaleServices.h"
#include "KXMain.h"
#include "KXMainThreadSection.h"
#include "KXProcess.h"
#include "KXProcessConfig.h"
#include "KXSettings.h"
#include "KXTestKit.h"
#include "KXTestText.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KX_TEST_ASAN 1
#endif

namespace {

using KXTest::FromUtf8;

using KXTest::Utf8;
// ---------------------------------------------------------------------------
// The runtime options, in-process.

TEST(KXMainTest, RuntimeOptionsAreConsumedAndTheRestIsTheCommandLine) {
  KXMainThreadUnsafeScope section;
  struct Case {
    std::vector<std::string> arguments;
    int result;
    std::vector<std::string> left;
  } const cases[] = {
      {{"-Locale", "French", "model.xkx"}, 0, {"model.xkx"}},
      {{"model.xkx", "-Locale"}, 0, {"model.xkx", "-Locale"}},
      {{"-credential", "a", "b"}, 0, {"-credential", "a", "b"}},
      {{"-credential", "https://h.example/", "user", "secret", "x"}, 0, {"x"}},
      {{"-SettingsNoRead", "a", "-SettingsNoWrite"}, 0, {"a"}},
      {{"-Instrumented", "-KXLocalServer", "/x"}, 0, {"/x"}},
      {{"-ConfigDirectory", "/some/folder", "b", "-ConfigDirectory"}, 0, {"b", "-ConfigDirectory"}},
      {{"-locale", "fr", "-settingsnoread"}, 0, {"-locale", "fr", "-settingsnoread"}},
      {{"/AnalyzeLog", "-Locale", "English", "x"}, 0, {"/AnalyzeLog", "x"}},
      {{"-Locale", "xx", "a"}, 1, {}},
  };
  KXFilePath folder;
  KXProcessConfig::GetConfigurationDirectory(folder);
  for (Case const& c : cases) {
    KXTList<KXString> arguments;
    for (std::string const& a : c.arguments) arguments.Add(FromUtf8(a));
    EXPECT_EQ(KXMainSetArgs(arguments), c.result) << c.arguments[0];
    if (c.result) continue;
    std::vector<std::string> left;
    for (KXString const& a : KXProcessCommandLine) left.push_back(Utf8(a));
    EXPECT_EQ(left, c.left) << c.arguments[0];
  }
  EXPECT_EQ(KXCallStack::CurrentCaptureMode, 1);
  EXPECT_EQ(KXSettingsReadEnable, 0);
  EXPECT_EQ(KXSettingsWriteEnable, 0);
  EXPECT_STREQ(getenv("KXLocalServer"), "true");
  KXCallStack::CurrentCaptureMode = 0;
  KXSettingsReadEnable = 1;
  KXSettingsWriteEnable = 1;
  unsetenv("KXLocalServer");
  KXProcessConfig::SetConfigurationDirectory(folder);
  (void)KXLocaleServices::SetLanguage(KXString(u"English"));
  KXProcessCommandLine.RemoveAll();
}

// ---------------------------------------------------------------------------
TEST(KXMainTest, CredentialPasswordIsWipedFromTheArguments) {
  // The arguments as the system lays them out: one block, zero-separated.
  char block[] = "prog\0-Locale\0-credential\0-credential\0https://h/\0ann\0pw-secret\0model.xkx";
  char* argv[8];
  int argc = 0;
  for (char* p = block; argc < 8; p += std::strlen(p) + 1) argv[argc++] = p;
  KXMainHideCredentialArguments(argc, argv);
  EXPECT_STREQ(argv[2], "-credential");  // the value of -Locale, not an option
  EXPECT_STREQ(argv[5], "ann");
  EXPECT_STREQ(argv[6], "");
  EXPECT_EQ(std::string(block, sizeof block).find("pw-secret"), std::string::npos);
  EXPECT_STREQ(argv[7], "model.xkx");
}

// Real runs of the program.

std::string Program() { return std::string(KX_BINARY_DIR) + "/bin/homedesigner"; }

// One run of the program, with its own XDG folders and standard error in a file.
class ProgramRun {
 public:
  ProgramRun(KXTest::TempDir const& dir, std::vector<std::string> const& arguments,
      std::vector<std::string> const& environment = {}) {
    _err = dir.File("stderr-" + std::to_string(++_count));
    std::vector<std::string> env{"XDG_DATA_HOME=" + dir.File("data"), "XDG_CONFIG_HOME=" + dir.File("config"),
                                 "XDG_STATE_HOME=" + dir.File("state"), "XDG_CACHE_HOME=" + dir.File("cache"),
                                 "HOME=" + dir.Path(), "KX_HEADLESS=1"};
    if (char const* tmp = getenv("TMPDIR")) env.push_back(std::string("TMPDIR=") + tmp);
    if (char const* path = getenv("PATH")) env.push_back(std::string("PATH=") + path);
    for (std::string const& e : environment) env.push_back(e);
    std::vector<std::string> argv{Program()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> a, e;
    for (std::string& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    for (std::string& s : env) e.push_back(s.data());
    e.push_back(nullptr);
    _pid = fork();
    if (_pid == 0) {
      rlimit none{0, 0};
      setrlimit(RLIMIT_CORE, &none);  // a crash left to the system leaves no core file
      FILE* err = freopen(_err.c_str(), "w", stderr);
      (void)err;
      FILE* in = freopen("/dev/null", "r", stdin);
      (void)in;
      execve(a[0], a.data(), e.data());
      _exit(127);
    }
  }
  ~ProgramRun() {
    if (_pid > 0 && !_done) {
      kill(_pid, SIGKILL);
      waitpid(_pid, nullptr, 0);
    }
  }

  // Waits until the process has set up a signal disposition: the crash
  // handler caught (SigCgt) or the termination signals blocked (SigBlk).
  bool WaitFor(char const* field, unsigned long long bit) {
    // First the program itself: until exec, the process is a copy of the
    // test, whose own signal dispositions say nothing.
    std::string exe = "/proc/" + std::to_string(_pid) + "/exe";
    char target[4096];
    for (int i = 0;; ++i) {
      ssize_t n = readlink(exe.c_str(), target, sizeof target - 1);
      if (n > 0 && std::string(target, static_cast<size_t>(n)).find("/bin/homedesigner") != std::string::npos) break;
      if (i == 2000) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A start that completes an earlier crash's report hashes the
    // executable, which takes seconds in sanitizer builds.
    for (int i = 0; i < 6000; ++i) {
      std::ifstream status("/proc/" + std::to_string(_pid) + "/status");
      std::string line;
      while (std::getline(status, line)) {
        if (line.rfind(field, 0) != 0) continue;
        unsigned long long mask = std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
        if (mask & bit) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // SIGILL: the sanitizers catch SIGSEGV and SIGBUS from the start, but
  // leave SIGILL alone, so only the program's own handler shows there.
  bool WaitForCrashHandler() { return WaitFor("SigCgt:", 1ull << (SIGILL - 1)); }

  // The exit status, or 128 + the signal; -1 when it does not end in time.
  int Wait(int stopSignal = 0) {
    if (stopSignal && !WaitFor("SigBlk:", 1ull << (SIGTERM - 1))) return -1;
    for (int i = 0; i < 1000; ++i) {
      int status = 0;
      pid_t r = waitpid(_pid, &status, WNOHANG);
      if (r == _pid) {
        _done = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      // The termination listener may not be registered yet when the first
      // signal comes: the signal is repeated until the program ends.
      if (stopSignal && i % 10 == 0) kill(_pid, stopSignal);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  void Signal(int signal) { kill(_pid, signal); }
  std::string Err() const { return KXTest::ReadFile(_err); }

 private:
  pid_t _pid = -1;
  bool _done = false;
  std::string _err;
  static inline int _count = 0;
};

std::vector<std::string> Files(std::string const& folder) {
  KXTList<KXFilePath> list;
  std::vector<std::string> names;
  if (KXFilePath(FromUtf8(folder)).GetFiles(list, KXString(u"*"))) return names;
  for (KXFilePath const& f : list) names.push_back(Utf8(f.basename()));
  return names;
}

std::string Reports(KXTest::TempDir const& dir) { return dir.File("data") + "/Kexvaldrion/ErrorReports"; }

TEST(KXMainTest, ExitStatusesOfRealRuns) {
  KXTest::TempDir dir;
  KXTest::WriteFile(dir.File("log.xml"), "<?xml version='1.0'?><Log><CallStack><Call><Module>m</Module></Call></CallStack></Log>");
  std::string out = dir.File("out.xml");
  struct Case {
    std::vector<std::string> arguments;
    int stop;  // the signal that ends a program that runs until stopped
    int status;
    char const* onStderr;
  } const cases[] = {
      {{"-Locale", "xx"}, 0, 1, "xx"},
      {{"-Locale", "French", "/AnalyzeLog", dir.File("log.xml"), out}, 0, 0, ""},
      {{"/AnalyzeLog", dir.File("missing.xml"), out}, 0, 1, "missing.xml"},
      {{"/AnalyzeLog", dir.File("log.xml")}, SIGTERM, 0, ""},
      {{"-credential", "/AnalyzeLog", dir.File("log.xml"), out + ".not"}, SIGINT, 0, ""},
      {{"model.xkx", "-SettingsNoWrite"}, SIGTERM, 0, ""},
      // Options anywhere on the line take their values; the rest is the
      // command line that the analysis reads.
      {{"-ConfigDirectory", dir.File("config"), "/AnalyzeLog", dir.File("log.xml"), out + ".2"}, 0, 0, ""},
      {{"-KXLocalServer", "/AnalyzeLog", "-SettingsNoRead", dir.File("log.xml"), out + ".3"}, 0, 0, ""},
      {{"/AnalyzeLog", dir.File("log.xml"), out + ".4", "-ConfigDirectory"}, 0, 0, ""},
  };
  for (Case const& c : cases) {
    ProgramRun run(dir, c.arguments);
    EXPECT_EQ(run.Wait(c.stop), c.status) << c.arguments[0] << ": " << run.Err();
    std::string err = run.Err();
    if (*c.onStderr) EXPECT_NE(err.find(c.onStderr), std::string::npos) << err;
    else EXPECT_EQ(err, "") << c.arguments[0];
  }
  for (char const* suffix : {"", ".2", ".3", ".4"})
    EXPECT_EQ(KXTest::ReadFile(out + suffix),
              "<?xml version='1.0' encoding='UTF-8'?>\n<Log><CallStack><Call><Module>m</Module></Call></CallStack></Log>")
        << suffix;
  EXPECT_NE(access((out + ".not").c_str(), F_OK), 0);  // the option took the analysis' words
}

TEST(KXMainTest, AChildWritesItsErrorsForItsParentAndShowsNothing) {
  KXTest::TempDir dir;
  KXMainThreadUnsafeScope section;
  struct Case {
    std::vector<std::string> arguments;
    char const* key;
  } const cases[] = {
      {{"/AnalyzeLog", dir.File("missing.xml"), dir.File("out.xml")}, "OpenRead.open"},
      {{"-Locale", "xx"}, "SetLanguage.UnknownLanguage"},
  };
  for (Case const& c : cases) {
    KXString id = KXKey::Create().ToString();
    ProgramRun run(dir, c.arguments, {"KXProcessID=" + Utf8(id)});
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_EQ(run.Err(), "");
    KXFilePath file;
    ASSERT_EQ(KXProcess::GetErrorFile(id, file), 0);
    std::string xml = KXTest::ReadFile(Utf8(file));
    EXPECT_NE(xml.find(c.key), std::string::npos) << xml;
    (void)file.Delete();
  }
}

TEST(KXMainTest, ACrashEndsWith97AndTheNextStartCompletesTheReport) {
  KXTest::TempDir dir;
  {
    ProgramRun run(dir, {});
    ASSERT_TRUE(run.WaitForCrashHandler());
    run.Signal(SIGSEGV);
    EXPECT_EQ(run.Wait(), 97);
    EXPECT_NE(run.Err().find("## EXCEPTION ##"), std::string::npos) << run.Err();
  }
  std::vector<std::string> files = Files(Reports(dir));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(files[0].find(".Exception.pending"), std::string::npos) << files[0];
  {
    ProgramRun run(dir, {});
    ASSERT_TRUE(run.WaitForCrashHandler());
    EXPECT_EQ(run.Wait(SIGTERM), 0) << run.Err();
  }
  files = Files(Reports(dir));
  ASSERT_EQ(files.size(), 1u);
  ASSERT_NE(files[0].find(".Exception.xml"), std::string::npos) << files[0];
  std::string report = KXTest::ReadFile(Reports(dir) + "/" + files[0]);
  EXPECT_EQ(report.rfind("<?xml version='1.0' encoding='UTF-8'?>\n<Dump ID='Exception'><Time>", 0), 0u) << report;
  EXPECT_NE(report.find("<Executable>homedesigner</Executable><ExecutableSignature>"), std::string::npos);
  EXPECT_NE(report.find("<Crash><Signal>11</Signal><CallStack><Call><Module>"), std::string::npos) << report;
}

// The parent reads the error file as the child's error list; a crash report
// there would be taken for one (and lost). It is kept with the others, and
// the parent learns of the crash from the status (97).
TEST(KXMainTest, AChildsCrashReportIsKeptApartFromItsParentsErrorFile) {
  KXTest::TempDir dir;
  KXMainThreadUnsafeScope section;
  KXString id = KXKey::Create().ToString();
  ProgramRun run(dir, {}, {"KXProcessID=" + Utf8(id)});
  ASSERT_TRUE(run.WaitForCrashHandler());
  run.Signal(SIGBUS);
  EXPECT_EQ(run.Wait(), 97);
  KXFilePath file;
  ASSERT_EQ(KXProcess::GetErrorFile(id, file), 0);
  EXPECT_FALSE(file.IsFile());
  std::vector<std::string> files = Files(Reports(dir));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(files[0].find(".Exception.pending"), std::string::npos) << files[0];
  std::string pending = KXTest::ReadFile(Reports(dir) + "/" + files[0]);
  EXPECT_EQ(pending.rfind("KXCrash\nsignal " + std::to_string(SIGBUS) + "\n", 0), 0u) << pending;
}

TEST(KXMainTest, TheInstrumentedModeLeavesTheCrashToTheSystem) {
  KXTest::TempDir dir;
  ProgramRun run(dir, {"-Instrumented"});
  ASSERT_TRUE(run.WaitFor("SigBlk:", 1ull << (SIGTERM - 1)));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past where a handler would be installed
  run.Signal(SIGSEGV);
  int status = run.Wait();
#ifdef KX_TEST_ASAN
  EXPECT_NE(status, 97);  // the sanitizer's own handler reports it
#else
  EXPECT_EQ(status, 128 + SIGSEGV);
#endif
  EXPECT_EQ(run.Err().find("## EXCEPTION ##"), std::string::npos);
  EXPECT_TRUE(Files(Reports(dir)).empty());
}

// Grows the stack until it overflows.
int Recurse(int depth) {
  volatile char block[1024];
  block[0] = static_cast<char>(depth);
  if (depth == -1) return 0;  // never: it only keeps the compiler from seeing an endless recursion
  return Recurse(depth + 1) + block[0];
}

TEST(KXMainTest, AStackOverflowIsReportedToo) {
  KXTest::TempDir dir;
  EXPECT_EXIT(
      {
        setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
        unsetenv("KXProcessID");
        KXMainThreadUnsafeScope section;
        if (KXMainInstallCrashHandler()) std::exit(5);
        std::exit(Recurse(0));
      },
      ::testing::ExitedWithCode(97), "## EXCEPTION ##");
  std::vector<std::string> files = Files(Reports(dir));
  ASSERT_EQ(files.size(), 1u);
  std::string pending = KXTest::ReadFile(Reports(dir) + "/" + files[0]);
  EXPECT_EQ(pending.rfind("KXCrash\nsignal 11\ntime ", 0), 0u) << pending;
}

}  // namespace
