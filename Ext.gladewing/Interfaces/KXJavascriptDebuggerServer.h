#pragma once
// KXJavascriptDebuggerServer: lets an outside debugger client on the same
// machine attach to the program. Its thread "KXJSDebugServer" announces the
// server by datagrams to the loopback port of the setting "AnnouncePort" of
// ("KXJavascriptDebuggerServer", "V1") (1022 when unset), listens on the
// first free loopback TCP port from 1023 to 1072, serves one client at a
// time, and answers its requests about scripts, breakpoints, variables and
// evaluations through the debugger engine. When a script stops, the stopped
// thread tells the client by connecting to the port the client named, and
// holds the script until the client lets it go on.
//
// The debugger is off until Start. Only the user who runs the program may
// use it: a connection whose peer runs as another user is closed without an
// answer, and events go to the client's port only while a process of the
// same user listens there. A peer that misbehaves ends its own connection,
// never the server.
//
// Errors are recorded under "KXJavascriptDebuggerServer".

#include "KXEventSource.h"
#include "KXObject.h"
#include "KXScriptEngineJavascriptDebugger.h"
#include "KXThread.h"

class KXServerSocket;
class KXStream;
class KXStreamBufferMemory;
class KXStreamSocket;

class KXJavascriptDebuggerServer : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// The first TCP port tried, and how many are tried.
  static constexpr int kFirstPort = 1023;
  static constexpr int kPortCount = 50;

  /// Makes the server of the process and its debugger when none exists (main
  /// thread): 0, or 1 with the debugger's or the thread's error.
  [[nodiscard]] static int Start();
  /// Stops and deletes the server and its debugger; also done at the process's end.
  static void Stop();
  /// The server, or null.
  static KXJavascriptDebuggerServer* Get();

  ~KXJavascriptDebuggerServer() override;

  /// The port the server listens at, once it listens; 0 before, -1 when no
  /// port could be opened.
  int GetPort() const { return _port; }

  // The thread.

  void _DebugFunction(R<KXObject> const& argument);
  /// Announce, accept and serve until the thread is asked to stop (0), or
  /// an announcement cannot be sent (1).
  [[nodiscard]] int __DebugFunction(KXServerSocket& socket, int port);
  /// Reads and answers one request: 0, or 1 when the connection broke or an
  /// answer could not be written.
  [[nodiscard]] int _ReadAndProcessMessage(KXStreamSocket* connection);
  /// Forgets the client and every breakpoint.
  void _Reinit();

  // The requests, each reading its body and writing its answer body.

  [[nodiscard]] int _AttachDebuggerRequestMethod(KXStream& request, KXStream& answer);
  [[nodiscard]] int _DetachDebuggerRequestMethod(KXStream& request, KXStream& answer);
  [[nodiscard]] int _ListOpenedScriptRequestMethod(KXStream& request, KXStream& answer);
  [[nodiscard]] int _ToggleBreakpointRequestMethod(KXStream& request, KXStream& answer);
  [[nodiscard]] int _GetBreakpointsRequestMethod(KXStream& request, KXStream& answer);
  [[nodiscard]] int _CommandRequestMethod(KXStream& request, KXStream& answer);
  [[nodiscard]] int _EvalScriptRequestMethod(KXStream& request, KXStream& answer);
  [[nodiscard]] int _ServerActiveRequestMethod(KXStream& request, KXStream& answer);
  [[nodiscard]] int _ListAllVariableRequestMethod(KXStream& request, KXStream& answer);

  /// The debugger engine's trap callback, on the stopped script's thread:
  /// tells the client and holds the script while the client keeps it. 0
  /// once the script may go on, 1 when an exchange with the client failed.
  [[nodiscard]] int _BreakpointTrapMethod(KXTList<KXScriptEngineJavascriptDebugger::StackFrame> const& frames);

  void _OnKXJavascriptDebuggerServerEnd(R<KXObject> const& sender, KXEvent const& event, R<KXObject> const& argument);

 private:
  /// How an event exchange with the client ended.
  enum class EventOutcome { Accepted, NoConnection, Failed };

  KXJavascriptDebuggerServer();
  /// Sends one announcement: 0 or 1.
  [[nodiscard]] int _Announce(int port);
  /// The life of one accepted connection: the peer's check, the attach,
  /// then the requests while the client stays attached.
  void _ServeConnection(KXStreamSocket& connection);
  /// Waits for the next bytes of a connection while the thread runs on:
  /// true when bytes (or the peer's close) are there.
  bool _WaitForRequest(KXStreamSocket& connection) const;
  /// Connects to the client's event port and sends the whole event.
  EventOutcome _SendEvent(KXStreamBufferMemory& event);
  bool _IsStopping() const;

  R<KXThread> _thread;
  bool _attached = false;
  KXUInteger _clientPort = 0;
  KXUInteger _announcePort = 0;
  int _port = 0;
  KXEventSource::CallbackID _endCallback = 0;
};
