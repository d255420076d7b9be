#include "KXMain.h"

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "KXCallStack.h"
#include "KXError.h"
#include "KXErrorReporting.h"
#include "KXFilePath.h"
#include "KXKey.h"
#include "KXLocaleServices.h"
#include "KXMainThreadSection.h"
#include "KXPlatSys.h"
#include "KXProcess.h"
#include "KXProcessConfig.h"
#include "KXSettings.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamHttp.h"
#include "KXThread.h"
#include "KXTime.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

namespace {

// ---------------------------------------------------------------------------
// Termination signals.

void* WaitForTermination(void*) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    HandlerTerminate(signal);
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// The crash handler. Everything it needs is prepared when it is installed:
// the file to write and the alternate stack.

char gCrashFile[PATH_MAX];
char const kConsoleMark[] = "\n\n## EXCEPTION ##\n\n";

void WriteText(int fd, char const* text) { (void)KXPlatSys::WriteAll(fd, text, strlen(text)); }

void WriteNumber(int fd, uint64_t value, unsigned base, int width) {
  char digits[32];
  int n = 0;
  do {
    unsigned d = static_cast<unsigned>(value % base);
    digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
    value /= base;
  } while (value && n < 32);
  while (n < width && n < 32) digits[n++] = '0';
  char text[32];
  for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
  (void)KXPlatSys::WriteAll(fd, text, static_cast<size_t>(n));
}

// The storage text of the current KXTime: the low word, then the high word,
// eight hexadecimal digits each.
void WriteNow(int fd) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t ticks = static_cast<uint64_t>(now.tv_sec) * 10000000ull + static_cast<uint64_t>(now.tv_nsec) / 100 +
                   KXTime::kEpochOffset;
  WriteNumber(fd, ticks & 0xFFFFFFFFull, 16, 8);
  WriteNumber(fd, ticks >> 32, 16, 8);
}

bool SetAlternateStack() {
  static void* stack = nullptr;
  size_t size = 64 * 1024 + static_cast<size_t>(SIGSTKSZ);
  if (!stack) stack = std::malloc(size);
  if (!stack) return false;
  stack_t alternate{};
  alternate.ss_sp = stack;
  alternate.ss_size = size;
  alternate.ss_flags = 0;
  return sigaltstack(&alternate, nullptr) == 0;
}

bool PreparePendingReport() {
  KXFilePath file = KXErrorReporting::GetReportFolder() +
                    (KXKey::Create().ToString() + KXErrorReporting::kPendingExtension);
  KXString::UTF8 path(file);
  if (static_cast<size_t>(path.Length()) >= sizeof gCrashFile) return false;
  std::memcpy(gCrashFile, static_cast<char const*>(path), static_cast<size_t>(path.Length()) + 1);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------

int KXMainSetArgs(KXTList<KXString> const& arguments) {
  KXProcessCommandLine.RemoveAll();
  KXInteger n = arguments.count;
  for (KXInteger i = 0; i < n; ++i) {
    KXString const& a = arguments[i];
    KXInteger left = n - 1 - i;
    if (a == u"-Instrumented") {
      KXCallStack::CurrentCaptureMode = 1;
    } else if (a == u"-KXLocalServer") {
      setenv("KXLocalServer", "true", 1);
    } else if (a == u"-ConfigDirectory" && left >= 1) {
      if (KXProcessConfig::SetConfigurationDirectory(KXFilePath(arguments[++i]))) return 1;
    } else if (a == u"-SettingsNoRead") {
      KXSettingsReadEnable = 0;
    } else if (a == u"-SettingsNoWrite") {
      KXSettingsWriteEnable = 0;
    } else if (a == u"-Locale" && left >= 1) {
      if (KXLocaleServices::SetLanguage(arguments[++i])) return 1;
    } else if (a == u"-credential" && left >= 3) {
      // The three values serve the HTTP authentication and nothing else.
      if (KXStreamHttp::SetAuthentication(arguments[i + 1], arguments[i + 2], arguments[i + 3])) return 1;
      i += 3;
    } else {
      KXProcessCommandLine.Add(a);
    }
  }
  return 0;
}

void KXMainHideCredentialArguments(int argc, char** argv) {
  // The same walk as KXMainSetArgs: an option takes its values only when
  // there are enough arguments left for them.
  for (int i = 1; i < argc; ++i) {
    char const* a = argv[i];
    if (!a) continue;
    if ((!std::strcmp(a, "-ConfigDirectory") || !std::strcmp(a, "-Locale")) && i + 1 < argc) {
      ++i;
    } else if (!std::strcmp(a, "-credential") && i + 3 < argc) {
      if (char* secret = argv[i + 3]) std::memset(secret, 0, std::strlen(secret));
      i += 3;
    }
  }
}

void KXMainReportErrors(KXError const& errors) {
  // A copy: the list given may be the thread's own, which a refused or
  // failed write replaces with its reason.
  KXError list = errors;
  if (KXProcess::WriteErrorFile(list) == 0) return;
  KXError::GetLastError() = list;
  KXError::Display();
}

int KXMainEnd(unsigned int result) {
  if (result != 0) KXMainReportErrors(KXError::GetLastError());
  KXThread::GetMainThread()->Cleanup();
  if (KXSettings::SaveAll()) KXError::Display();
  KXProcess::End();
  return result != 0 ? 1 : 0;
}

int KXMainInstallTerminateHandler() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return 1;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  int failed = pthread_create(&thread, &attributes, &WaitForTermination, nullptr);
  pthread_attr_destroy(&attributes);
  if (failed) {
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return 1;
  }
  return 0;
}

void HandlerTerminate(int) {
  KXMainThreadUnsafeScope section;
  KXProcess::Terminate();
}

int KXMainInstallCrashHandler() {
  // A child's crash report is kept with the others, never in the error file
  // its parent reads: the parent learns of the crash from the exit status.
  // The program that started the child completes that report at its next
  // start; children leave pending reports alone.
  char const* id = getenv("KXProcessID");
  if (!id || !*id) KXErrorReporting::Get()->CompletePendingReports();
  if (!PreparePendingReport()) gCrashFile[0] = '\0';
  // Loads the unwinder now: its first use may allocate, which the handler
  // must not do.
  void* warmUp[4];
  (void)backtrace(warmUp, 4);
  if (!SetAlternateStack()) return 1;

  struct sigaction action{};
  action.sa_handler = &ExceptionFilter;
  sigemptyset(&action.sa_mask);
  // On the alternate stack, so that a stack overflow is caught too; a fault
  // inside the handler ends the process by the default action.
  action.sa_flags = SA_ONSTACK | SA_RESETHAND;
  int failed = 0;
  for (int signal : {SIGILL, SIGBUS, SIGSEGV}) failed |= sigaction(signal, &action, nullptr);
  return failed ? 1 : 0;
}

void ExceptionFilter(int signal) {
  if (gCrashFile[0]) {
    int fd = open(gCrashFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      WriteText(fd, "KXCrash\nsignal ");
      WriteNumber(fd, static_cast<uint64_t>(signal), 10, 1);
      WriteText(fd, "\ntime ");
      WriteNow(fd);
      WriteText(fd, "\nstack\n");
      void* frames[64];
      int count = backtrace(frames, 64);
      backtrace_symbols_fd(frames, count, fd);
      close(fd);
    }
  }
  WriteText(2, kConsoleMark);
  _exit(kKXMainCrashStatus);
}
