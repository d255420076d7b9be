#pragma once
// KXProcess: a child process started from an argument vector (never through
// a shell) with its standard output and error merged into one pipe, waited
// for with an optional time limit that kills the child's whole process
// group, and whose error list comes back to the parent through a file when
// the child is one of the program's own executables. Its statics are the
// process-wide services: the command line left after the runtime's options,
// the environment, the platform, the executable manifest "KXMN" (module,
// workspace, version), memory and CPU statistics, and the events Terminate,
// End and LowMemory.
//
// The protocol with a child: the parent puts a new key's text into the
// child's environment variable KXProcessID; a child that ends on error
// writes its error list as XML to the file that GetErrorFile names for that
// key (a private folder of the temporary folder); the parent, once the child
// has ended, reads that file back into its own error list.

#include <cstdint>

#include "KXEvent.h"
#include "KXEventSource.h"
#include "KXFilePath.h"
#include "KXKey.h"
#include "KXObject.h"
#include "KXString.h"
#include "KXTList.h"
#include "KXTime.h"
#include "KXType.h"

class KXError;
class KXStream;
class KXStreamCursor;
class KXXmlDom;

/// "KXProcess::Terminate": sent when the process is asked to terminate.
extern KXEvent const KXProcessTerminateEvent;
/// "KXProcess::End": sent at the normal end of the program.
extern KXEvent const KXProcessEndEvent;
/// "KXProcess::LowMemory": sent when memory runs short.
extern KXEvent const KXProcessLowMemoryEvent;
/// The command-line arguments left after the runtime's start-up options.
extern KXTList<KXString> KXProcessCommandLine;

class KXProcess : public KXObject {
  KX_DECLARE_TYPE()

 public:
  struct Stats {
    uint64_t virtualSize = 0;   // bytes
    uint64_t residentSize = 0;  // bytes
    float cpuTime = 0;          // seconds, user and system
    KXInteger threadCount = 0;
    KXTime startTime;
  };

  /// Exit codes that Wait reports besides the child's own status (0 to 255).
  static constexpr int kExitKilled = 99;         // ended by the kill signal (the time limit)
  static constexpr int kExitSignal = 1000;       // + the number of any other ending signal
  static constexpr int kExitWaitFailed = 999;    // the wait itself failed
  static constexpr int kExitCrashStatus = 97;    // the status of a child of ours that crashed
  /// The longest text (in UTF-8 bytes) of an argument, path or environment entry.
  static constexpr int kMaxText = 4095;

  /// No child.
  KXProcess();
  /// Waits for a child that was neither waited for nor detached (no time
  /// limit, output to standard output); the caller's error list is kept.
  ~KXProcess() override;

  /// Starts executable (a path: no search) with arguments after the program
  /// name, the complete environment (plus KXProcessID) and a working folder
  /// (empty, or one that cannot be entered: the parent's). The child runs in
  /// its own session and process group and inherits no descriptor but its
  /// output pipe. A program that cannot be executed ends the child with
  /// status 1. 0, or 1 with "Start.Running" (a child is still attached),
  /// "Start.TooLong" (a text longer than kMaxText bytes), "Start.pipe" or
  /// "Start.fork".
  [[nodiscard]] int Start(KXFilePath const& executable, KXTList<KXString> const& arguments,
                          KXTList<KXString> const& environment, KXFilePath const& workFolder);
  /// Copies the child's output to output (null: standard output) until the
  /// pipe closes, then waits for the child's end; a timeout (milliseconds,
  /// 0 for none) kills the child's process group. exitCode: the child's
  /// status, kExitKilled, kExitSignal + signal, or kExitWaitFailed. 0; or 1
  /// with the child's own error list (from its error file), "Wait.Crashed"
  /// with the exit code (ended by a signal other than the kill, or with the
  /// crash status), "Wait.ProcessException" (an error file that cannot be
  /// read back), "Wait.waitpid", "Wait.Watchdog" or the output stream's
  /// error. The child is reaped and the pipe closed on every path. Without a
  /// child: exitCode 0 and 0.
  [[nodiscard]] int Wait(int& exitCode, int timeout, R<KXStream> const& output);
  /// Lets the child outlive this object and the program: its remaining
  /// output goes on to this program's standard output and it is reaped when
  /// it ends. Returns 0.
  int Detach();

  KXKey const& GetID() const { return _id; }
  int GetPID() const { return _pid; }

  /// Replaces the running program by executable with the argument vector
  /// basename + arguments and the environment (without KXProcessID), in the
  /// current working folder. Returns only on failure: 1 with
  /// "execve.returned".
  [[nodiscard]] static int Replace(KXFilePath const& executable, KXTList<KXString> const& arguments,
                                   KXTList<KXString> const& environment, KXFilePath const& workFolder);
  /// The watchdog of one timed wait (the body of the thread "KXProcessWait"):
  /// after the waiter's time limit, kills the process group of the process
  /// that the waiter still names; deletes the waiter.
  static void WaitThread(R<KXObject> const& waiter);

  // Process-wide services.

  /// list becomes a copy of KXProcessCommandLine. Returns 0.
  static int GetCommandLine(KXTList<KXString>& list);
  /// Appends every "name=value" entry of the process environment. Returns 0.
  static int GetEnvironment(KXTList<KXString>& list);
  /// Sets name in an environment list: the first "name=" entry is replaced,
  /// else "name=value" is appended and the list sorted. Returns 0.
  static int SetVariable(KXTList<KXString>& list, KXString const& name, KXString const& value);
  /// The value of the first "name=" entry; empty when none.
  static KXString GetVariable(KXTList<KXString> const& list, KXString const& name);
  /// "linux".
  static KXString GetPlatform();
  static int GetCurrentProcessID();
  static KXFilePath GetMainExecutable();
  /// The manifest of an executable as an element "KXMN" (the built-in one
  /// for the running executable): 0, or 1 with the file's or the parser's
  /// error ("GetManifest.NotFound" when the file holds none).
  [[nodiscard]] static int GetManifest(KXFilePath const& executable, KXXmlDom& dom);
  /// The manifest's "Module", "Workspace" or "Version": 0, or 1 with
  /// "GetVersion.Unknown" and the executable.
  [[nodiscard]] static int GetModule(KXString& text, KXFilePath const& executable);
  [[nodiscard]] static int GetWorkspace(KXString& text, KXFilePath const& executable);
  [[nodiscard]] static int GetVersion(KXString& text, KXFilePath const& executable);
  /// Finds the first occurrence of pattern (length bytes, at most 1,024) at
  /// or after from: 0 with its offset in position (from for an empty
  /// pattern), or 1 ("SearchInFile.PatternTooLong" with the length, the
  /// stream's error, "Read.OutOfBound" when there is none).
  [[nodiscard]] static int SearchInFile(KXStreamCursor& stream, char const* pattern, int length, uint64_t from,
                                        uint64_t& position);
  /// Memory, CPU time, threads and start time of this process: 0, or 1 with
  /// "GetStats.MissingFields" and the line, or "GetStats.ps".
  [[nodiscard]] static int GetStats(Stats& stats);

  /// The file that carries the error list of the child whose KXProcessID is
  /// processID: a file named by the key's text in a private folder (mode
  /// 0700, this user's) of the temporary folder, created when missing.
  /// Parent and child both find it here. 0, or 1 with "GetErrorFile.BadID"
  /// (not a key's text), "GetErrorFile.mkdir" or "GetErrorFile.UnsafeFolder"
  /// (the folder is not a private folder of this user).
  [[nodiscard]] static int GetErrorFile(KXString const& processID, KXFilePath& file);
  /// The child's side: when KXProcessID is set, writes the error list as
  /// error XML to a new file named by GetErrorFile. 0 when written; 1 when
  /// the variable is not set ("WriteErrorFile.NotAChild") or writing failed.
  [[nodiscard]] static int WriteErrorFile(KXError const& error);

  static R<KXEventSource> GetEventSource();
  static KXEvent GetEndEvent() { return KXProcessEndEvent; }
  static KXEvent GetLowMemoryEvent() { return KXProcessLowMemoryEvent; }
  /// Sends Terminate on the process event source, last listener first.
  static void Terminate();
  /// Sends End the same way.
  static void End();

  /// When the program was loaded.
  static KXTime _startTime;

 private:
  /// Finishes a wait once the child has ended: reaps it, reads its error file.
  [[nodiscard]] int _Reap(int& exitCode, KXObjectRefBase const& waiter);
  void _StopWatchdog(KXObjectRefBase const& waiter);

  KXKey _id;
  int _pid = -1;
  int _outputPipe = -1;
};
