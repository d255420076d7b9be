#pragma once
// The program entry: what runs before and after the application. `main` and
// `SafeMain` live with the executable; this file gives them the runtime's
// steps: the termination signals, the runtime's own command-line options,
// the crash handler, and the end of the run.
//
// Termination signals (SIGTERM, SIGINT) are blocked in every thread and taken
// by one thread that waits for them; it runs the Terminate listeners under
// the main-thread section, so no program code ever runs inside a signal
// handler. Crash signals (SIGILL, SIGBUS, SIGSEGV, a stack overflow too) go
// to a handler on an alternate stack that writes a small pending report with
// async-signal-safe calls only and ends the process with status 97; the next
// start completes the report.
//
// Exit statuses: 0 normal end, 1 failure, 97 after a crash signal.

#include "KXString.h"
#include "KXTList.h"

class KXError;

/// The exit status after a crash signal.
constexpr int kKXMainCrashStatus = 97;

/// Consumes the runtime options of the argument list (argv[1] on), in order:
/// "-Instrumented", "-KXLocalServer", "-ConfigDirectory" DIR,
/// "-SettingsNoRead", "-SettingsNoWrite", "-Locale" LANGUAGE and
/// "-credential" PREFIX USER PASSWORD; an option too near the end for its
/// values is an ordinary argument. Everything else goes, in order, to
/// KXProcessCommandLine. 0, or 1 with the failing option's error.
[[nodiscard]] int KXMainSetArgs(KXTList<KXString> const& arguments);
/// Called by the program entry once it has decoded its arguments: the
/// password of every "-credential PREFIX USER PASSWORD" is overwritten in the
/// process's own argument memory, so that other local users cannot read it
/// from the process list. The other options' values are skipped as
/// KXMainSetArgs skips them.
void KXMainHideCredentialArguments(int argc, char** argv);
/// The end of the run for the application's result: a non-zero result's
/// error list is written for the parent process (KXProcessID set) or else
/// displayed; then the settings are saved and the process services ended.
/// 1 when result is not 0, else 0.
int KXMainEnd(unsigned int result);
/// Hands a failure's error list to the parent process when there is one
/// (KXProcessID), else displays it.
void KXMainReportErrors(KXError const& errors);

/// Blocks SIGTERM and SIGINT in the calling thread (and so in every thread it
/// starts later) and starts the thread that waits for them. Call first.
/// Returns 0, or 1 when the thread cannot start (the signals then keep their
/// default action).
[[nodiscard]] int KXMainInstallTerminateHandler();
/// What the waiting thread does with a termination signal: sends the
/// process's Terminate event under the main-thread section.
void HandlerTerminate(int signal);

/// Completes the pending reports of earlier crashes, then installs
/// ExceptionFilter for SIGILL, SIGBUS and SIGSEGV on an alternate stack.
/// Returns 0, or 1 when the handler cannot be installed.
[[nodiscard]] int KXMainInstallCrashHandler();
/// The crash handler: async-signal-safe calls only; ends the process with
/// kKXMainCrashStatus.
[[noreturn]] void ExceptionFilter(int signal);

/// The log analysis, the crash handler, then the application (the
/// executable's own).
int SafeMain(KXTList<KXString> const& commandLine);
/// Passes the command line unchanged to KXMainApp and returns its result.
int KXMain(KXTList<KXString> const& commandLine);
/// The application main: 0 for a normal end, non-zero for a failure whose
/// reason is left in the thread's error list.
int KXMainApp(KXTList<KXString> const& commandLine);
