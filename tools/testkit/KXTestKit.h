#pragma once
// Test helpers: run a program (kxprobe or an outside reference tool) with
// arguments and standard input, make temporary folders, and change an
// environment variable for a scope.

#include <functional>
#include <string>
#include <vector>

namespace KXTest {

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
  /// Processor time the child used (user and system), in seconds: unlike the
  /// time on the clock, it does not grow when the machine is loaded.
  double cpuSeconds = 0;
};

/// Runs argv[0] (searched in PATH when it has no "/") without a shell.
RunResult Run(std::vector<std::string> const& argv, std::string const& input = "");
/// Runs kxprobe with the given arguments.
RunResult Probe(std::vector<std::string> const& args, std::string const& input = "");
/// Path of the kxprobe executable.
std::string ProbePath();
/// Starts kxprobe with the arguments and its standard input read from the
/// file inputPath, without waiting: its process id, or -1. The caller waits
/// for it (for the tests that kill a writer at a random moment).
int StartProbe(std::vector<std::string> const& args, std::string const& inputPath);
/// Starts kxprobe, kills it (SIGKILL) after delayUs microseconds unless it
/// ended first, and waits for it: true when it was killed.
bool KillProbeAfter(std::vector<std::string> const& args, std::string const& inputPath, long delayUs);
/// Runs kxprobe `runs` times, killing each run at a moment spread over the
/// length of a whole run (measured first on three runs of prepare(0), which
/// complete), so that writers die at every stage of their work; the first
/// is killed at once. prepare(n) writes the input of run n and gives its
/// arguments; check(n) looks at what run n left. Returns how many were killed.
int KillProbeRuns(int runs, std::string const& inputPath,
                  std::function<std::vector<std::string>(int)> const& prepare, std::function<void(int)> const& check);
/// Whether a program can be found in PATH (or, for a name with a "/", at
/// that path).
bool HasProgram(std::string const& name);
/// Fails the calling test (and returns from it) when a program the test
/// needs is missing, naming the Debian package that provides it. Tests never
/// skip for a missing tool: tools/packages.txt installs every one.
#define KX_REQUIRE_PROGRAM(program, package)                                              \
  ASSERT_TRUE(KXTest::HasProgram(program)) << (program) << " is missing: install the Debian " \
                                            << "package " << (package) << " (tools/packages.txt)"

/// Switches the process's locale (LC_ALL) to a locale by name, such as
/// "fr_FR.UTF-8", for the life of the object, and back to "C" at its end.
class ScopedLocale {
 public:
  explicit ScopedLocale(char const* name);
  ~ScopedLocale();
  ScopedLocale(ScopedLocale const&) = delete;
  ScopedLocale& operator=(ScopedLocale const&) = delete;
  /// Whether the locale exists here and is in force.
  bool Ok() const { return _ok; }
  std::string const& Name() const { return _name; }

 private:
  std::string _name;
  bool _ok;
};

/// Fails the calling test (and returns from it) when the locale of a
/// ScopedLocale is not generated on this machine: tools/install-deps
/// generates every locale the tests use.
#define KX_REQUIRE_LOCALE(scoped)                                                         \
  ASSERT_TRUE((scoped).Ok()) << "the locale " << (scoped).Name() << " is not generated: " \
                             << "tools/install-deps generates it (Debian package locales)"

/// A fresh private folder, deleted with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(TempDir const&) = delete;
  TempDir& operator=(TempDir const&) = delete;
  std::string const& Path() const { return _path; }
  std::string File(std::string const& name) const { return _path + "/" + name; }

 private:
  std::string _path;
};

/// Sets an environment variable (value nullptr: unsets it) for the life of
/// the object; the destructor puts back the earlier value, or unsets the
/// variable when it had none.
class ScopedEnv {
 public:
  ScopedEnv(char const* name, char const* value);
  ~ScopedEnv();
  ScopedEnv(ScopedEnv const&) = delete;
  ScopedEnv& operator=(ScopedEnv const&) = delete;

 private:
  std::string _name;
  std::string _old;
  bool _had = false;
};

std::string ReadFile(std::string const& path);
void WriteFile(std::string const& path, std::string const& data);

}  // namespace KXTest
