// The script debugger through kxprobe: a program that outside debugger
// clients can attach to. js-debug starts the debugger server, compiles a
// script once and runs it each time standard input says "run"; the main
// loop runs meanwhile, as in the program, and executes the runs that the
// input's thread hands to it.

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "KXError.h"
#include "KXEventSource.h"
#include "KXJavascriptDebuggerServer.h"
#include "KXMainThreadSection.h"
#include "KXProbe.h"
#include "KXScriptEngine.h"
#include "KXSettings.h"
#include "KXStreamFile.h"
#include "KXStreamReader.h"
#include "KXThread.h"

using namespace KXProbe;

namespace {

// The session: the compiled script, and the thread that reads the commands.
class KXProbeDebugSession : public KXEventSource {
  KX_DECLARE_TYPE()

 public:
  static KXEvent const Begin;

  int Open(std::string const& path) {
    KXString text;
    KXStreamFile file;
    if (file.OpenRead(KXFilePath(Arg(path))) || KXStreamReader::ReadAsText(file, text, KXCP_UTF8)) return 1;
    (void)file.Close();
    return KXScriptEngine::Get(KXScriptEngine::Javascript, _engine) || _engine->CreateContext(_context) ||
           _engine->CreateScript(Arg(path), text, _context, _script, 1, 1);
  }
  ~KXProbeDebugSession() override {
    if (KXThread* reader = _reader.Get()) {
      (void)reader->Wait();
      delete reader;
    }
    delete _script.Get();
    delete _context.Get();
  }

  // Posted before the loop runs: the input is read only once the loop
  // serves the runs.
  void OnBegin(R<KXObject> const&, KXEvent const&, R<KXObject> const&) {
    _reader =
        KXThread::Start(KXString(u"KXProbeDebugInput"), R<KXObject>(this),
                        KXThread::BodyFn(&KXProbeDebugSession::ReadCommands), R<KXObject>(), KXThread::Normal, 0, 0);
    if (!_reader) KXEventSource_ExitCode = 0;
  }

  // The input's thread: "run" runs the script on the main thread and prints
  // its outcome; "quit" or the end of the input ends the loop.
  void ReadCommands(R<KXObject> const&) {
    for (;;) {
      std::string line;
      int c;
      {
        KXMainThreadSafeScope safe;
        while ((c = std::getchar()) != EOF && c != '\n') line += static_cast<char>(c);
      }
      if (c == EOF && line.empty()) break;
      if (line == "quit") break;
      if (line != "run") {
        WriteStdout("unknown " + line + "\n");
        continue;
      }
      if (RunInMainThread(MainFn(&KXProbeDebugSession::Run), R<KXObject>())) {
        char const* key = KXError::GetLastError().GetFirstKey();
        WriteStdout(std::string("ran 1 ") + (key ? key : "Unknown") + "\n");
      } else {
        WriteStdout("ran 0\n");
      }
    }
    (void)RunInMainThread(MainFn(&KXProbeDebugSession::Quit), R<KXObject>());
  }

  unsigned int Run(R<KXObject> const&) {
    R<KXObject> result;
    return static_cast<unsigned int>(_engine->Execute(_script, result, KXString()));
  }
  unsigned int Quit(R<KXObject> const&) {
    KXEventSource_ExitCode = 0;
    return 0;
  }

 private:
  R<KXScriptEngine> _engine;
  R<KXScriptContext> _context;
  R<KXScript> _script;
  R<KXThread> _reader;
};

KX_DEFINE_TYPE(KXProbeDebugSession, KXEventSource)
KX_EVENT_DEFINE(KXProbeDebugSession, Begin);

// Takes "--announce-port N" off the front of the arguments into the server's
// setting (for this run only).
int TakeAnnouncePort(std::vector<std::string>& args) {
  if (args.size() < 2 || args[0] != "--announce-port") return 0;
  int port = -1;
  std::string const& text = args[1];
  auto parsed = std::from_chars(text.data(), text.data() + text.size(), port);
  if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || port < 1 || port > 65535)
    return Fail("JsDebug.BadPort", text);
  KXSettings::GetSettings(u"KXJavascriptDebuggerServer", u"V1")->integers.Set(KXString(u"AnnouncePort"), port);
  args.erase(args.begin(), args.begin() + 2);
  return 0;
}

// Starts the debugger server and runs SCRIPT at each "run" of standard input.
KXProbeVerb jsDebug("js-debug", "[--announce-port N] SCRIPT", -1, [](std::vector<std::string> const& a) {
  std::vector<std::string> args = a;
  if (TakeAnnouncePort(args) || (args.size() != 1 && Fail("JsDebug.Usage", "js-debug [--announce-port N] SCRIPT")))
    return 1;
  KXMainThreadUnsafeScope section;
  KXProbeDebugSession session;
  if (KXJavascriptDebuggerServer::Start()) return 1;
  if (session.Open(args[0])) {
    KXErrorKeepScope keep;
    KXJavascriptDebuggerServer::Stop();
    return 1;
  }
  session.AddCallback(R<KXObject>(&session), KXProbeDebugSession::Begin,
                      KXEventSource::Fn(&KXProbeDebugSession::OnBegin));
  session.PostEvent(KXProbeDebugSession::Begin);
  KXEventSource_ExitCode = -1;
  int const code = KXEventSource::MessageLoop();
  KXJavascriptDebuggerServer::Stop();
  return code;
});

}  // namespace
