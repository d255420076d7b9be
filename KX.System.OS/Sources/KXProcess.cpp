#include "KXProcess.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "KXError.h"
#include "KXMainThreadSection.h"
#include "KXMutex.h"
#include "KXPlatSys.h"
#include "KXStream.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamFile.h"
#include "KXStringList.h"
#include "KXThread.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

extern char** environ;

KX_DEFINE_TYPE(KXProcess, KXObject)

constinit KXEvent const KXProcessTerminateEvent{u"KXProcess::Terminate"};
constinit KXEvent const KXProcessEndEvent{u"KXProcess::End"};
constinit KXEvent const KXProcessLowMemoryEvent{u"KXProcess::LowMemory"};
KXTList<KXString> KXProcessCommandLine;
KXTime KXProcess::_startTime = KXTime::GetNow();

namespace {

char const kSource[] = "KX.System.OS/Sources/KXProcess";
// The output is copied in pieces of at most this many bytes.
constexpr unsigned kPiece = 16;
constexpr int kMaxPattern = 1024;

KXEventRegister gRegisterTerminate(u"KXProcess", u"Terminate", KXProcessTerminateEvent);
KXEventRegister gRegisterEnd(u"KXProcess", u"End", KXProcessEndEvent);
KXEventRegister gRegisterLowMemory(u"KXProcess", u"LowMemory", KXProcessLowMemoryEvent);

// ---------------------------------------------------------------------------
// The built-in manifest of every executable built on this runtime. It is a
// constant of the program's data, so the manifest search of another of our
// executables finds it in the file too. BuildDate and Version are the build
// time in the storage text of KXTime.

constexpr int Digit(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

constexpr int MonthOf(char const* date) {
  char const names[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  for (int m = 0; m < 12; ++m)
    if (names[3 * m] == date[0] && names[3 * m + 1] == date[1] && names[3 * m + 2] == date[2]) return m + 1;
  return 1;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
constexpr int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

constexpr uint64_t BuildTicks() {
  char const date[] = __DATE__;  // "Mmm dd yyyy"
  char const time[] = __TIME__;  // "hh:mm:ss"
  int day = Digit(date[4]) * 10 + Digit(date[5]);
  int year = Digit(date[7]) * 1000 + Digit(date[8]) * 100 + Digit(date[9]) * 10 + Digit(date[10]);
  int64_t seconds = DaysFromCivil(year, MonthOf(date), day) * 86400 +
                    (Digit(time[0]) * 10 + Digit(time[1])) * 3600 + (Digit(time[3]) * 10 + Digit(time[4])) * 60 +
                    Digit(time[6]) * 10 + Digit(time[7]);
  return static_cast<uint64_t>(seconds) * 10000000u + KXTime::kEpochOffset;
}

struct ManifestText {
  char text[512] = {};
  int length = 0;

  constexpr void Append(char const* s) {
    while (*s) text[length++] = *s++;
  }
  constexpr void AppendHex(uint32_t value) {
    for (int shift = 28; shift >= 0; shift -= 4) text[length++] = "0123456789abcdef"[(value >> shift) & 15];
  }
  constexpr void AppendTime(uint64_t ticks) {
    AppendHex(static_cast<uint32_t>(ticks));
    AppendHex(static_cast<uint32_t>(ticks >> 32));
  }
  constexpr ManifestText() {
    uint64_t ticks = BuildTicks();
    Append("<?xml version='1.0' encoding='UTF-8'?><KXMN><BuildDate>");
    AppendTime(ticks);
    Append("</BuildDate><Version>");
    AppendTime(ticks);
    Append("</Version><Workspace>Production_MUV</Workspace><Module>KX.3D.Modeller</Module></KXMN>");
  }
};

constexpr ManifestText kManifest;

// ---------------------------------------------------------------------------

KXString FromUtf8(char const* text) { return KXString::ConvertCP(text, KXCP_UTF8); }

// Zero-terminated UTF-8 texts and their vector, made before a fork so that
// the child only reads memory.
class CStrings {
 public:
  /// Adds a text; false when it is longer than limit bytes (limit < 0: none).
  bool Add(KXString const& text, int limit) {
    KXTList<char>* bytes = _texts.Add();
    text.ToUTF8(*bytes);
    if (limit >= 0 && bytes->count > limit) return false;
    bytes->Add('\0');
    return true;
  }
  /// The null-terminated vector; valid until the next Add.
  char** Vector() {
    _vector.RemoveAll();
    for (KXTList<char>& t : _texts) _vector.Add(t.items);
    _vector.Add(nullptr);
    return _vector.items;
  }
  char const* operator[](KXInteger i) const { return _texts[i].items; }

 private:
  KXTList<KXTList<char>> _texts;
  KXTList<char*> _vector;
};

void RecordTooLong(KXString const& text) {
  KXString::UTF8 bytes(text);
  KXError::SetNonSystemError(kSource, __LINE__, "Start.TooLong") << text.SubKXString(0, 64) << bytes.Length();
}

// Moves a descriptor to 3 or above (close-on-exec), so that duplicating it
// onto 1 and 2 in a child always clears that flag.
int AboveStandard(int fd) {
  if (fd > 2) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return moved;
}

void ResetSignal(int number) {
  struct sigaction action{};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
}

// Closes every descriptor from first on (async-signal-safe).
void CloseFrom(unsigned first, int maxFd) {
  if (close_range(first, ~0U, 0) == 0) return;
  for (int fd = static_cast<int>(first); fd < maxFd; ++fd) close(fd);
}

// The child between fork and exec: async-signal-safe calls only, on memory
// prepared by the parent.
[[noreturn]] void RunChild(int output, char const* path, char* const* argv, char* const* envp, char const* folder,
                           int maxFd) {
  setsid();  // its own session and process group: a time-out kills the whole group
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);  // the parent's blocked signals are not the child's
  ResetSignal(SIGPIPE);                      // ignored here for the sockets' sake only
  if (dup2(output, 1) < 0 || dup2(output, 2) < 0) _exit(1);
  CloseFrom(3, maxFd);
  if (folder) (void)chdir(folder);
  execve(path, argv, envp);
  _exit(1);
}

int MaxDescriptor() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > 65536) return 65536;
  return static_cast<int>(limit.rlim_cur);
}

void KillGroup(int pid) {
  if (kill(-pid, SIGKILL) != 0) kill(pid, SIGKILL);  // not yet its own group leader
}

// Forwards what a detached child still writes to this program's standard
// output from a process of its own, which outlives this one and ends when
// the child closes its output.
bool ForwardInBackground(int pipe, int maxFd) {
  pid_t first = fork();
  if (first == 0) {
    if (fork() != 0) _exit(0);  // the middle process ends at once: init adopts the forwarder
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    for (int fd = 3; fd < pipe; ++fd) close(fd);
    CloseFrom(static_cast<unsigned>(pipe) + 1, maxFd);
    char buffer[4096];
    for (;;) {
      ssize_t n = read(pipe, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) _exit(0);
      (void)KXPlatSys::WriteAll(1, buffer, static_cast<size_t>(n));  // a closed output still drains the pipe
    }
  }
  if (first < 0) return false;
  KXMainThreadSafeScope safe;
  while (waitpid(first, nullptr, 0) < 0 && errno == EINTR) {
  }
  return true;
}

struct Detached {
  int pid;
  int pipe;  // still to drain here when no forwarder could start; else -1
};

// Reaps a detached child (draining its pipe first when needed).
void* Reap(void* argument) {
  Detached d = *static_cast<Detached*>(argument);
  delete static_cast<Detached*>(argument);
  if (d.pipe >= 0) {
    char buffer[4096];
    for (;;) {
      ssize_t n = read(d.pipe, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      (void)KXPlatSys::WriteAll(1, buffer, static_cast<size_t>(n));
    }
    close(d.pipe);
  }
  while (waitpid(d.pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return nullptr;
}

void StartReaper(int pid, int pipe) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  auto* d = new Detached{pid, pipe};
  if (pthread_create(&thread, &attributes, Reap, d) != 0) {
    delete d;
    if (pipe >= 0) close(pipe);
  }
  pthread_attr_destroy(&attributes);
}

// The watchdog of one timed wait.
class ProcessWaiter : public KXObject {
 public:
  ProcessWaiter(int ms, KXProcess* p) : lock(1), timeout(ms), process(p) {}
  void Run(R<KXObject> const&) { KXProcess::WaitThread(R<KXObject>(this)); }

  KXMutex lock;
  int timeout;
  R<KXProcess> process;
};

int ManifestEntry(KXString& text, KXFilePath const& executable, char16_t const* name) {
  KXXmlDom dom;
  if (KXProcess::GetManifest(executable, dom) == 0) {
    if (KXXmlDom const* child = dom.GetChild(KXString(name))) {
      text = child->text;
      return 0;
    }
  }
  KXError::SetNonSystemError(kSource, __LINE__, "GetVersion.Unknown") << executable;
  return 1;
}

// The workspace suffix of the program's data folder: from the manifest of
// the running executable, read once.
KXString WorkspaceOfThisExecutable() {
  static KXString workspace;
  static bool read = false;
  if (!read) {
    read = true;
    KXErrorQuietScope quiet;
    if (KXProcess::GetWorkspace(workspace, KXFilePath::GetExecutable())) workspace = KXString();
  }
  return workspace;
}

struct InstallWorkspace {
  InstallWorkspace() { KXFilePath::_getWorkspace = WorkspaceOfThisExecutable; }
} gInstallWorkspace;

// The first line of a small file; false when it cannot be read.
bool ReadFirstLine(KXString const& path, KXString& line) {
  KXString::UTF8 native(path);
  char buffer[4096];
  ssize_t n;
  {
    KXMainThreadSafeScope safe;
    int fd = open(native, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    n = read(fd, buffer, sizeof buffer - 1);
    close(fd);
  }
  if (n < 0) return false;
  buffer[n] = 0;
  if (char* end = std::strchr(buffer, '\n')) *end = 0;
  line = FromUtf8(buffer);
  return true;
}

bool ToUInt64(KXString const& text, uint64_t& value) {
  KXString::UTF8 bytes(text);
  auto r = std::from_chars(bytes.Get(), bytes.Get() + bytes.Length(), value);
  return r.ec == std::errc() && r.ptr == bytes.Get() + bytes.Length() && bytes.Length() > 0;
}

// The fields of a line between single blanks, or between runs of blanks.
void Fields(KXString const& line, KXTList<KXString>& fields, bool dropEmpty) {
  KXTList<KXString> all;
  line.Split(all, u' ');
  for (KXString const& f : all)
    if (!dropEmpty || !f.IsEmpty()) fields.Add(f);
}

int MissingFields(KXString const& line) {
  KXError::SetNonSystemError(kSource, __LINE__, "GetStats.MissingFields") << line;
  return 1;
}

// Memory figures from the ps command, where /proc is missing.
int StatsFromPs(int pid, KXProcess::Stats& stats) {
  KXTList<KXString> arguments, environment;
  arguments.Add(KXString(u"-o"));
  arguments.Add(KXString(u"cputime,rss,vsize"));
  arguments.Add(KXString(u"-p"));
  arguments.Add(KXString::Format(pid));
  KXProcess::GetEnvironment(environment);
  KXProcess ps;
  KXStreamBufferMemory out;
  int code = 0;
  if (ps.Start(KXFilePath(u"/bin/ps"), arguments, environment, KXFilePath(u"/"))) return 1;
  if (ps.Wait(code, 0, R<KXStream>(&out))) return 1;
  if (code) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetStats.ps") << code;
    return 1;
  }
  KXString text = KXString::FromBytes(reinterpret_cast<char const*>(out.GetBuffer()),
                                      static_cast<KXInteger>(out.GetSize64()), KXCP_UTF8);
  KXTList<KXString> lines, fields;
  text.Split(lines, u'\n');
  KXString line = lines.count > 1 ? lines[1] : KXString();
  line.Trim();
  Fields(line, fields, true);
  uint64_t rss, vsize;
  if (fields.count != 3 || !ToUInt64(fields[1], rss) || !ToUInt64(fields[2], vsize)) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetStats.ps") << line;
    return 1;
  }
  stats.residentSize = rss * 1024;
  stats.virtualSize = vsize * 1024;
  stats.cpuTime = 0;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------

KXProcess::KXProcess() = default;

KXProcess::~KXProcess() {
  if (_pid >= 0) {
    KXErrorKeepScope keep;
    int code;
    (void)Wait(code, 0, R<KXStream>());
  } else if (_outputPipe >= 0) {
    close(_outputPipe);
  }
}

int KXProcess::Start(KXFilePath const& executable, KXTList<KXString> const& arguments,
                     KXTList<KXString> const& environment, KXFilePath const& workFolder) {
  if (_pid >= 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "Start.Running") << _pid;
    return 1;
  }
  KXKey id = KXKey::Create();

  // Everything the child needs is made here: after the fork it may only
  // call async-signal-safe functions.
  CStrings path, argv, envp, folder;
  if (!path.Add(executable, kMaxText)) return RecordTooLong(executable), 1;
  if (!argv.Add(executable.basename(), kMaxText)) return RecordTooLong(executable), 1;
  for (KXString const& a : arguments)
    if (!argv.Add(a, kMaxText)) return RecordTooLong(a), 1;
  KXTList<KXString> childEnvironment(environment);
  SetVariable(childEnvironment, KXString(u"KXProcessID"), id.ToString());
  for (KXString const& e : childEnvironment)
    if (!envp.Add(e, kMaxText)) return RecordTooLong(e), 1;
  bool enter = !workFolder.IsEmpty() && workFolder.IsDirectory();
  if (enter && !folder.Add(workFolder, kMaxText)) return RecordTooLong(workFolder), 1;
  char** argVector = argv.Vector();
  char** envVector = envp.Vector();
  int maxFd = MaxDescriptor();

  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    KXError::SetSystemError(kSource, __LINE__, "Start.pipe");
    return 1;
  }
  ends[0] = AboveStandard(ends[0]);
  ends[1] = AboveStandard(ends[1]);
  if (ends[0] < 0 || ends[1] < 0) {
    KXError::SetSystemError(kSource, __LINE__, "Start.pipe");
    if (ends[0] >= 0) close(ends[0]);
    if (ends[1] >= 0) close(ends[1]);
    return 1;
  }

  pid_t pid = fork();
  if (pid == 0) RunChild(ends[1], path[0], argVector, envVector, enter ? folder[0] : nullptr, maxFd);
  close(ends[1]);
  if (pid < 0) {
    KXError::SetSystemError(kSource, __LINE__, "Start.fork");
    close(ends[0]);
    _pid = -1;
    return 1;
  }
  _id = id;
  _pid = pid;
  _outputPipe = ends[0];
  return 0;
}

int KXProcess::Wait(int& exitCode, int timeout, R<KXStream> const& output) {
  if (_pid < 0 || _outputPipe < 0) {
    exitCode = 0;
    return 0;
  }

  R<ProcessWaiter> waiter;
  KXError failure;  // a failure of the wait itself, reported after the child is reaped
  if (timeout > 0) {
    auto* w = new ProcessWaiter(timeout, this);
    R<KXThread> thread = KXThread::Start(KXString(u"KXProcessWait"), R<KXObject>(w),
                                         KXThread::BodyFn(&ProcessWaiter::Run), R<KXObject>(), KXThread::Normal, 1, 0);
    if (thread) {
      waiter = w;
    } else {
      // No watchdog can keep the time limit: keep it at once.
      delete w;
      KXError::SetApplicativeError(kSource, __LINE__, "Wait.Watchdog") << _pid;
      failure = KXError::GetLastError();
      KillGroup(_pid);
    }
  }

  char piece[kPiece];
  for (;;) {
    ssize_t n;
    {
      KXMainThreadSafeScope safe;
      do n = read(_outputPipe, piece, kPiece);
      while (n < 0 && errno == EINTR);
    }
    if (n <= 0) break;
    if (KXStream* out = output.Get()) {
      int failed;
      {
        KXMainThreadSafeScope safe;
        failed = out->Write(piece, static_cast<unsigned>(n));
      }
      if (failed) {
        // Stop copying; the child is still reaped below, and the stream's
        // error is the answer.
        failure = KXError::GetLastError();
        break;
      }
    } else {
      KXMainThreadSafeScope safe;
      (void)KXPlatSys::WriteAll(1, piece, static_cast<size_t>(n));
    }
  }
  close(_outputPipe);
  _outputPipe = -1;

  int result = _Reap(exitCode, waiter);
  if (failure.GetCount()) {
    KXError::GetLastError() = failure;
    return 1;
  }
  return result;
}

void KXProcess::_StopWatchdog(KXObjectRefBase const& ref) {
  // Under the section, like the watchdog's own check: once the reference is
  // cleared, a watchdog woken now or later kills nothing.
  if (auto* w = static_cast<ProcessWaiter*>(ref.GetObject())) {
    w->process = nullptr;
    w->lock.Release();
  }
}

int KXProcess::_Reap(int& exitCode, KXObjectRefBase const& waiter) {
  // Wait for the end without reaping: while the child is not reaped its pid
  // and group cannot be reused, so a watchdog that fires meanwhile cannot
  // hit another process.
  siginfo_t info{};
  int r;
  {
    KXMainThreadSafeScope safe;
    do r = waitid(P_PID, static_cast<id_t>(_pid), &info, WEXITED | WNOWAIT);
    while (r < 0 && errno == EINTR);
  }
  _StopWatchdog(waiter);
  int status = 0;
  if (r == 0) {
    KXMainThreadSafeScope safe;
    do r = waitpid(_pid, &status, 0);
    while (r < 0 && errno == EINTR);
  }
  if (r < 0) {
    KXError::SetSystemError(kSource, __LINE__, "Wait.waitpid") << _pid;
    exitCode = kExitWaitFailed;
    _pid = -1;
    return 1;
  }
  _pid = -1;
  bool crashed = false;
  if (WIFEXITED(status)) {
    exitCode = WEXITSTATUS(status);
    crashed = exitCode == kExitCrashStatus;
  } else if (WIFSIGNALED(status)) {
    int signal = WTERMSIG(status);
    exitCode = signal == SIGKILL ? kExitKilled : kExitSignal + signal;
    crashed = signal != SIGKILL;
  } else {
    exitCode = kExitWaitFailed;
  }

  // The child's error file, when it left one.
  KXFilePath file;
  bool found;
  {
    KXErrorKeepScope keep;
    found = GetErrorFile(_id.ToString(), file) == 0 && file.IsFile();
  }
  if (found) {
    KXStreamFile in;
    if (in.OpenRead(file)) {
      (void)file.Delete();
    } else {
      KXXmlDom dom;
      KXError list;
      if (KXXmlParser::Parse(in, dom) == 0 && dom.name == u"KXError" && list.Unstream(dom) == 0) {
        (void)in.Close();  // read only: closing it loses nothing
        (void)file.Delete();
        if (list.GetCount() == 0) {
          // An empty list would report the failure without a reason.
          KXError::SetNonSystemError(kSource, __LINE__, "Wait.ProcessException") << exitCode;
          return 1;
        }
        KXError::GetLastError() = list;
        return 1;
      }
      KXError::SetNonSystemError(kSource, __LINE__, "Wait.ProcessException") << exitCode;
      return 1;
    }
  }
  if (crashed) {
    KXError::SetNonSystemError(kSource, __LINE__, "Wait.Crashed") << exitCode;
    return 1;
  }
  return 0;
}

int KXProcess::Detach() {
  if (_pid < 0) return 0;
  int pipe = _outputPipe;
  if (pipe >= 0 && ForwardInBackground(pipe, MaxDescriptor())) {
    close(pipe);
    pipe = -1;
  }
  StartReaper(_pid, pipe);
  _pid = -1;
  _outputPipe = -1;
  return 0;
}

int KXProcess::Replace(KXFilePath const& executable, KXTList<KXString> const& arguments,
                       KXTList<KXString> const& environment, KXFilePath const&) {
  // Every descriptor of ours is close-on-exec, so nothing leaks into the new
  // program, and a failed exec leaves the sockets of this one intact.
  CStrings path, argv, envp;
  path.Add(executable, -1);
  argv.Add(executable.basename(), -1);
  for (KXString const& a : arguments) argv.Add(a, -1);
  KXString id(u"KXProcessID=");
  for (KXString const& e : environment)
    if (!e.BeginWith(id)) envp.Add(e, -1);
  execve(path[0], argv.Vector(), envp.Vector());
  KXError::SetSystemError(kSource, __LINE__, "execve.returned") << executable;
  return 1;
}

void KXProcess::WaitThread(R<KXObject> const& ref) {
  auto* w = static_cast<ProcessWaiter*>(ref.Get());
  if (!w) return;
  (void)w->lock.Get(w->timeout);
  KXProcess* process = w->process.Get();
  if (process && process->_pid >= 0) KillGroup(process->_pid);
  delete w;
}

// ---------------------------------------------------------------------------

int KXProcess::GetCommandLine(KXTList<KXString>& list) {
  list = KXProcessCommandLine;
  return 0;
}

int KXProcess::GetEnvironment(KXTList<KXString>& list) {
  for (char** e = environ; e && *e; ++e) list.Add(FromUtf8(*e));
  return 0;
}

int KXProcess::SetVariable(KXTList<KXString>& list, KXString const& name, KXString const& value) {
  KXString prefix = name + u"=";
  for (KXString& entry : list) {
    if (entry.BeginWith(prefix)) {
      entry = prefix + value;
      return 0;
    }
  }
  list.Add(prefix + value);
  list._QuickSort(KXStringList::_QuickSort, KXObjectRefBase::Null, 0, list.count - 1);
  return 0;
}

KXString KXProcess::GetVariable(KXTList<KXString> const& list, KXString const& name) {
  KXString prefix = name + u"=";
  for (KXString const& entry : list)
    if (entry.BeginWith(prefix)) return entry.SubKXString(prefix.Length());
  return KXString();
}

KXString KXProcess::GetPlatform() { return KXString(u"linux"); }

int KXProcess::GetCurrentProcessID() { return static_cast<int>(getpid()); }

KXFilePath KXProcess::GetMainExecutable() { return KXFilePath::GetExecutable(); }

int KXProcess::GetManifest(KXFilePath const& executable, KXXmlDom& dom) {
  if (executable == KXFilePath::GetExecutable()) {
    KXStreamBufferConst text(kManifest.text, static_cast<unsigned>(kManifest.length));
    return KXXmlParser::Parse(text, dom);
  }
  KXStreamFile file;
  if (file.OpenRead(executable)) return 1;
  // Made at run time: the tags as literals would be found in our own files.
  KXString::UTF8 open(KXString(u"<KXMN>")), close(KXString(u"</KXMN>"));
  uint64_t start = 0, end = 0;
  if (SearchInFile(file, open.Get(), open.Length(), 0, start) ||
      SearchInFile(file, close.Get(), close.Length(), start, end)) {
    KXError::SetApplicativeError(kSource, __LINE__, "GetManifest.NotFound") << executable;
    return 1;
  }
  uint64_t size = end + static_cast<uint64_t>(close.Length()) - start;
  KXStreamBufferMemory manifest;
  if (size > UINT32_MAX || file.SetPos64(start) || file.CopyTo(manifest, static_cast<unsigned>(size)) ||
      manifest.SetPos64(0))
    return 1;
  return KXXmlParser::Parse(manifest, dom);
}

int KXProcess::GetModule(KXString& text, KXFilePath const& executable) {
  return ManifestEntry(text, executable, u"Module");
}

int KXProcess::GetWorkspace(KXString& text, KXFilePath const& executable) {
  return ManifestEntry(text, executable, u"Workspace");
}

int KXProcess::GetVersion(KXString& text, KXFilePath const& executable) {
  return ManifestEntry(text, executable, u"Version");
}

int KXProcess::SearchInFile(KXStreamCursor& stream, char const* pattern, int length, uint64_t from,
                            uint64_t& position) {
  if (stream.SetPos64(from)) return 1;
  if (length > kMaxPattern) {
    KXError::SetNonSystemError(kSource, __LINE__, "SearchInFile.PatternTooLong") << length;
    return 1;
  }
  if (length <= 0) {
    position = from;
    return 0;
  }
  // Knuth-Morris-Pratt: after a mismatch the bytes already matched are not
  // read again, and no occurrence is skipped (not even "<KXMN>" right after
  // another "<").
  int fallback[kMaxPattern];
  fallback[0] = 0;
  for (int i = 1, k = 0; i < length; ++i) {
    while (k > 0 && pattern[i] != pattern[k]) k = fallback[k - 1];
    if (pattern[i] == pattern[k]) ++k;
    fallback[i] = k;
  }
  unsigned char block[4096];
  uint64_t at = from;
  int matched = 0;
  for (;;) {
    unsigned done = 0;
    if (stream.Read(block, sizeof block, done)) return 1;
    if (done == 0) {
      unsigned char byte;
      return stream.ReadSafe(&byte, 1) ? 1 : 1;  // records the end of the data
    }
    for (unsigned i = 0; i < done; ++i) {
      char c = static_cast<char>(block[i]);
      while (matched > 0 && c != pattern[matched]) matched = fallback[matched - 1];
      if (c == pattern[matched]) ++matched;
      if (matched == length) {
        position = at + i + 1 - static_cast<uint64_t>(length);
        return 0;
      }
    }
    at += done;
  }
}

int KXProcess::GetStats(Stats& stats) {
  int pid = GetCurrentProcessID();
  KXString folder = KXString(u"/proc/") + KXString::Format(pid) + u"/";
  KXString line;
  if (KXFilePath(folder + u"statm").IsFile()) {
    if (!ReadFirstLine(folder + u"statm", line)) return MissingFields(line);
    KXTList<KXString> fields;
    Fields(line, fields, false);
    uint64_t size, resident;
    if (fields.count < 2 || !ToUInt64(fields[0], size) || !ToUInt64(fields[1], resident)) return MissingFields(line);
    uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    stats.virtualSize = size * page;
    stats.residentSize = resident * page;
  } else if (StatsFromPs(pid, stats)) {
    return 1;
  }
  stats.startTime = _startTime;
  stats.threadCount = 0;

  if (KXFilePath(folder + u"stat").IsFile()) {
    if (!ReadFirstLine(folder + u"stat", line)) return MissingFields(line);
    // The command name in parentheses may hold blanks and parentheses: the
    // fields are counted after the last ")", from field 3 on.
    KXInteger close = line.ReverseFind(u')');
    KXTList<KXString> fields;
    if (close >= 0) Fields(line.SubKXString(close + 2), fields, false);
    uint64_t user, system, threads;
    if (fields.count < 18 || !ToUInt64(fields[11], user) || !ToUInt64(fields[12], system) ||
        !ToUInt64(fields[17], threads))
      return MissingFields(line);
    stats.cpuTime = static_cast<float>(static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK)));
    stats.threadCount = static_cast<KXInteger>(threads);
  }
  return 0;
}

int KXProcess::GetErrorFile(KXString const& processID, KXFilePath& file) {
  KXKey key;
  if (processID.Length() != 36 || key.FromString(processID) || key.ToString() != processID) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetErrorFile.BadID") << processID.SubKXString(0, 64);
    return 1;
  }
  uid_t uid = getuid();
  KXFilePath folder =
      KXFilePath::GetTemporaryDirectory() + (KXString(u"KXProcess-") + KXString::Format(static_cast<unsigned>(uid)));
  KXString::UTF8 native(folder);
  if (mkdir(native, 0700) != 0 && errno != EEXIST) {
    KXError::SetSystemError(kSource, __LINE__, "GetErrorFile.mkdir") << folder;
    return 1;
  }
  // An existing folder must be this user's own private folder, not a link
  // or a folder that someone else made to catch or plant error files.
  struct stat st;
  if (lstat(native, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid || (st.st_mode & 077) != 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetErrorFile.UnsafeFolder") << folder;
    return 1;
  }
  file = folder + processID;
  return 0;
}

int KXProcess::WriteErrorFile(KXError const& error) {
  KXError list = error;  // the thread's list may be the one given
  char const* id = getenv("KXProcessID");
  if (!id || !*id) {
    KXError::SetNonSystemError(kSource, __LINE__, "WriteErrorFile.NotAChild");
    return 1;
  }
  KXFilePath file;
  if (GetErrorFile(FromUtf8(id), file)) return 1;
  KXXmlDom dom;
  list.Stream(dom);
  KXStreamBufferMemory xml;
  if (KXXmlParser::Stream(dom, xml, 1, 1)) return 1;

  KXString::UTF8 native(file);
  KXMainThreadSafeScope safe;
  int fd = open(native, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    KXError::SetSystemError(kSource, __LINE__, "WriteErrorFile.open") << file;
    return 1;
  }
  if (!KXPlatSys::WriteAll(fd, xml.GetBuffer(), static_cast<size_t>(xml.GetSize64()))) {
    KXError::SetSystemError(kSource, __LINE__, "WriteErrorFile.write") << file;
    close(fd);
    unlink(native);
    return 1;
  }
  if (close(fd) != 0) {
    KXError::SetSystemError(kSource, __LINE__, "WriteErrorFile.write") << file;
    unlink(native);
    return 1;
  }
  return 0;
}

R<KXEventSource> KXProcess::GetEventSource() {
  static KXEventSource* const source = new KXEventSource;
  return R<KXEventSource>(source);
}

void KXProcess::Terminate() { GetEventSource()->SendEventBackward(KXProcessTerminateEvent, R<KXObject>()); }

void KXProcess::End() { GetEventSource()->SendEventBackward(KXProcessEndEvent, R<KXObject>()); }
