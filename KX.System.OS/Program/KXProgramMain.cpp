// The process entry of the program: sets up the runtime, runs the
// application and ends the run (see KXMain.h for the steps it calls).

#include <cstdlib>

#include "KXCallStack.h"
#include "KXError.h"
#include "KXErrorReporting.h"
#include "KXFilePath.h"
#include "KXMain.h"
#include "KXMainThreadSection.h"
#include "KXProcess.h"
#include "KXSystemUpdate.h"
#include "KXThread.h"

namespace {

// Deletes the main thread object when main returns.
struct MainThreadOwner {
  MainThreadOwner() { (void)KXThread::GetMainThread(); }
  ~MainThreadOwner() { KXThread::DeleteMainThread(); }
};

}  // namespace

int SafeMain(KXTList<KXString> const& commandLine) {
  for (KXInteger i = 0; i + 2 < commandLine.count; ++i) {
    if (commandLine[i] != u"/AnalyzeLog") continue;
    if (KXErrorReporting::AnalyzeLog(KXFilePath(commandLine[i + 1]), KXFilePath(commandLine[i + 2]))) return 1;
    std::exit(0);
  }
  if (KXCallStack::CurrentCaptureMode != 1) (void)KXMainInstallCrashHandler();
  return KXMain(commandLine);
}

int main(int argc, char** argv) {
  KXFilePathArgv0 = argc > 0 ? KXString::ConvertCP(argv[0], KXCP_UTF8) : KXString();
  (void)KXMainInstallTerminateHandler();
  KXMainThreadUnsafeScope section;
  MainThreadOwner mainThread;
  KXError::SetDisplay(&KXMainErrorDisplayConsole);

  // A restart after an update passes the whole command line again, as given.
  KXSystemUpdate::SetStartArguments(argc, argv);
  (void)KXFilePath::GetExecutable();
  KXTList<KXString> arguments;
  for (int i = 1; i < argc; ++i) arguments.Add(KXString::ConvertCP(argv[i], KXCP_UTF8));
  KXMainHideCredentialArguments(argc, argv);

  if (KXMainSetArgs(arguments)) {
    // The option's error is shown (or handed to the parent) before the exit.
    KXMainReportErrors(KXError::GetLastError());
    return 1;
  }
  return KXMainEnd(static_cast<unsigned int>(SafeMain(KXProcessCommandLine)));
}
