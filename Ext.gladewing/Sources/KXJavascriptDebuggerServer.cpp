#include "KXJavascriptDebuggerServer.h"

#include "KXError.h"
#include "KXIPV4.h"
#include "KXJavascriptDebugProtocol.h"
#include "KXProcess.h"
#include "KXScriptEngineJavascript.h"
#include "KXServerSocket.h"
#include "KXSettings.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamSocket.h"

KX_DEFINE_TYPE(KXJavascriptDebuggerServer, KXObject)

namespace {

char const kSource[] = "Ext.gladewing/Sources/KXJavascriptDebuggerServer";

using Server = KXJavascriptDebuggerServer;
using Protocol = KXJavascriptDebugProtocol;
using MessageKey = Protocol::MessageKey;
using Debugger = KXScriptEngineJavascriptDebugger;

Server* gServer = nullptr;

// The wait for a client, between two announcements (about ten a second).
constexpr int kAcceptWait = 100;
// The wait for the next request, between two checks for the thread's stop.
constexpr int kRequestWait = 100;
// The pause between two events while a script stays stopped.
constexpr unsigned kEventPause = 10;
// How long a client may take to answer an event.
constexpr int kAnswerWait = 5000;

Debugger::RunningMode ModeOfCommand(KXUInteger command) {
  switch (static_cast<Protocol::CommandType>(command)) {
    case Protocol::CommandType::StepInto:
      return Debugger::StepInto;
    case Protocol::CommandType::StepOver:
      return Debugger::StepOver;
    case Protocol::CommandType::StepOut:
      return Debugger::StepOut;
    default:
      return Debugger::Run;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Life.

int Server::Start() {
  if (gServer) return 0;
  if (Debugger::AllocateIFN()) return 1;
  auto* server = new Server;
  KXSettings const* settings = KXSettings::GetSettings(u"KXJavascriptDebuggerServer", u"V1");
  KXString const announce(u"AnnouncePort");
  server->_announcePort = settings->integers.Contains(announce)
                              ? static_cast<KXUInteger>(settings->integers.Get(announce))
                              : Protocol::Port;
  Debugger::Get()->RegisterBreakpointTrapCallback(R<KXObject>(server),
                                                  Debugger::Callback(&Server::_BreakpointTrapMethod));
  server->_endCallback = KXProcess::GetEventSource()->AddCallback(
      R<KXObject>(server), KXProcess::GetEndEvent(), KXEventSource::Fn(&Server::_OnKXJavascriptDebuggerServerEnd));
  server->_thread = KXThread::Start(KXString(u"KXJSDebugServer"), R<KXObject>(server),
                                    KXThread::BodyFn(&Server::_DebugFunction), R<KXObject>(), KXThread::Normal, 0, 0);
  if (!server->_thread) {
    KXErrorKeepScope keep;
    delete server;
    return 1;
  }
  gServer = server;
  return 0;
}

void Server::Stop() { delete gServer; }

Server* Server::Get() { return gServer; }

Server::KXJavascriptDebuggerServer() = default;

Server::~KXJavascriptDebuggerServer() {
  if (gServer == this) gServer = nullptr;
  if (_endCallback) KXProcess::GetEventSource()->RemoveCallback(_endCallback);
  if (KXThread* thread = _thread.Get()) {
    (void)thread->Stop();
    delete thread;
  }
  Debugger::DeallocateIFN();
}

void Server::_OnKXJavascriptDebuggerServerEnd(R<KXObject> const&, KXEvent const&, R<KXObject> const&) { Stop(); }

bool Server::_IsStopping() const { return _thread && _thread->IsStopping(); }

// ---------------------------------------------------------------------------
// The thread.

void Server::_DebugFunction(R<KXObject> const&) {
  KXServerSocket socket;
  int port = 0;
  for (int i = 0; i < kPortCount && !port && !_IsStopping(); ++i)
    if (socket.Open(kFirstPort + i, KXIPV4::localhost) == 0) port = kFirstPort + i;
  if (!port) {
    _port = -1;
    KXError::SetNonSystemError(kSource, __LINE__, "DebuggerDeamon.ServerSocket.Open.Failed")
        << kFirstPort << kFirstPort + kPortCount - 1;
    return;
  }
  _port = port;
  (void)__DebugFunction(socket, port);
  if (socket.Close()) KXError::SetNonSystemError(kSource, __LINE__, "DebuggerDeamon.ServerSocket.Close.Failed");
}

bool Server::_WaitForRequest(KXStreamSocket& connection) const {
  for (;;) {
    if (_IsStopping()) return false;
    int ready = 0;
    if (connection.WaitForData(kRequestWait, ready)) return false;
    if (ready) return true;
  }
}

int Server::_Announce(int port) {
  KXStreamBufferMemory message;
  return Protocol::WriteMsgContent_AvailabilityStatus(message, static_cast<KXUInteger>(port)) || message.SetPos64(0) ||
         Protocol::SendMsg(message, static_cast<KXUInteger>(message.GetSize64()), _announcePort);
}

void Server::_ServeConnection(KXStreamSocket& connection) {
  // Only this user's processes are served; others get no answer at all.
  if (!Protocol::IsPeerOfThisUser(connection)) return;

  // The first message is an attach, whatever its type but 0. A peer that
  // closes or sends what cannot be read only ends its own connection.
  KXStreamBufferMemory body;
  MessageKey type;
  if (!_WaitForRequest(connection) || Protocol::ReadMsg(connection, type, body) ||
      type == MessageKey::AvailabilityStatus)
    return;
  if (Protocol::ExecuteRequest(connection, body, this, Protocol::Method(&Server::_AttachDebuggerRequestMethod))) {
    _Reinit();
    return;
  }

  // Serve while attached; a broken connection or answer forgets the client.
  while (_attached) {
    if (!_WaitForRequest(connection)) {
      if (_IsStopping()) return;
      _Reinit();
    } else if (_ReadAndProcessMessage(&connection)) {
      _Reinit();
    }
  }
}

int Server::__DebugFunction(KXServerSocket& socket, int port) {
  while (!_IsStopping()) {
    if (_Announce(port)) return 1;
    KXStreamSocket connection;
    int accepted = 0;
    if (socket.Accept(R<KXStreamSocket>(&connection), kAcceptWait, accepted) || !accepted) continue;
    _ServeConnection(connection);
    (void)connection.Close();
  }
  return 0;
}

int Server::_ReadAndProcessMessage(KXStreamSocket* connection) {
  KXStreamBufferMemory body;
  MessageKey type;
  if (Protocol::ReadMsg(*connection, type, body)) return 1;
  Protocol::RequestMethod method;
  switch (type) {
    case MessageKey::DetachDebuggerRequest:
      method = Protocol::Method(&Server::_DetachDebuggerRequestMethod);
      break;
    case MessageKey::ListOpenedScriptRequest:
      method = Protocol::Method(&Server::_ListOpenedScriptRequestMethod);
      break;
    case MessageKey::ToggleBreakpointRequest:
      method = Protocol::Method(&Server::_ToggleBreakpointRequestMethod);
      break;
    case MessageKey::GetBreakpointsRequest:
      method = Protocol::Method(&Server::_GetBreakpointsRequestMethod);
      break;
    case MessageKey::CommandRequest:
      method = Protocol::Method(&Server::_CommandRequestMethod);
      break;
    case MessageKey::EvalScriptRequest:
      method = Protocol::Method(&Server::_EvalScriptRequestMethod);
      break;
    case MessageKey::ServerActiveRequest:
      method = Protocol::Method(&Server::_ServerActiveRequestMethod);
      break;
    case MessageKey::ListAllVariableRequest:
      method = Protocol::Method(&Server::_ListAllVariableRequestMethod);
      break;
    default:
      return 0;  // no answer; the connection stays
  }
  return Protocol::ExecuteRequest(*connection, body, this, method);
}

void Server::_Reinit() {
  _attached = false;
  if (Debugger* debugger = Debugger::Get()) debugger->ClearAllBreakpoint();
}

// ---------------------------------------------------------------------------
// The requests.

int Server::_AttachDebuggerRequestMethod(KXStream& request, KXStream&) {
  KXUInteger version, port;
  if (Protocol::ReadMsgContent_AttachDebuggerRequest(request, version, port)) return 1;
  if (version > Protocol::Version) {
    KXError::SetNonSystemError(kSource, __LINE__, "_AttachDebuggerMethod.Version.Incompatible")
        << version << Protocol::Version;
    return 1;
  }
  _clientPort = port;
  _attached = true;
  return 0;
}

int Server::_DetachDebuggerRequestMethod(KXStream&, KXStream&) {
  _Reinit();
  return 0;
}

int Server::_ListOpenedScriptRequestMethod(KXStream&, KXStream& answer) {
  return Protocol::WriteMsgContent_ListOpenedScriptAnswer(answer, KXScriptEngineJavascript::GetAllOpenedScript());
}

int Server::_ToggleBreakpointRequestMethod(KXStream& request, KXStream&) {
  KXFilePath file;
  KXUInteger line;
  if (Protocol::ReadMsgContent_ToggleBreakpointRequest(request, file, line)) return 1;
  Debugger* debugger = Debugger::Get();
  if (!debugger) return 0;
  bool present = false;
  if (debugger->HasBreakpoint(file, line, present)) return 1;
  return present ? debugger->RemoveBreakpoint(file, line) : debugger->AddBreakpoint(file, line);
}

int Server::_GetBreakpointsRequestMethod(KXStream& request, KXStream& answer) {
  if (Protocol::ReadMsgContent_GetBreakpointsRequest(request)) return 1;
  KXTList<KXInteger> lines;
  KXTList<KXString> names;
  if (Debugger* debugger = Debugger::Get()) {
    KXTList<Debugger::Breakpoint> breakpoints;
    if (debugger->GetBreakpoints(breakpoints)) return 1;
    for (Debugger::Breakpoint const& b : breakpoints) {
      lines.Add(b.line);
      names.Add(b.file);
    }
  }
  return Protocol::WriteMsgContent_GetBreakpointsAnswer(answer, lines, names);
}

int Server::_CommandRequestMethod(KXStream& request, KXStream&) {
  KXUInteger command;
  if (Protocol::ReadMsgContent_CommandRequest(request, command)) return 1;
  if (Debugger* debugger = Debugger::Get()) (void)debugger->OnRunningMode(ModeOfCommand(command));
  return 0;
}

int Server::_EvalScriptRequestMethod(KXStream& request, KXStream& answer) {
  KXString text;
  if (Protocol::ReadMsgContent_EvalScriptRequest(request, text)) return 1;
  Debugger* debugger = Debugger::Get();
  if (!debugger) return 0;
  KXString result;
  if (debugger->EvalScript(text, result)) return 1;
  return Protocol::WriteMsgContent_EvalScriptAnswer(answer, result);
}

int Server::_ServerActiveRequestMethod(KXStream&, KXStream&) { return 0; }

int Server::_ListAllVariableRequestMethod(KXStream& request, KXStream& answer) {
  KXUInteger depth;
  if (Protocol::ReadMsgContent_ListAllVariableRequest(request, depth)) return 1;
  Debugger* debugger = Debugger::Get();
  if (!debugger) return 0;
  KXString listing;
  if (debugger->ListAllVariable(depth, listing)) return 1;
  return Protocol::WriteMsgContent_ListAllVariableAnswer(answer, listing);
}

// ---------------------------------------------------------------------------
// Stops, on the stopped script's thread.

Server::EventOutcome Server::_SendEvent(KXStreamBufferMemory& event) {
  // Events go only to a port at which this user listens.
  if (!_attached || !Protocol::IsListenerOfThisUser(_clientPort)) {
    KXError::SetNonSystemError(kSource, __LINE__, "BreakpointTrap.Client.Refused") << _clientPort;
    return EventOutcome::NoConnection;
  }
  KXStreamSocket socket;
  if (socket.Open(KXIPV4::localhost.ToString(), static_cast<int>(_clientPort))) return EventOutcome::NoConnection;
  KXStreamBufferMemory answer;
  bool const failed =
      event.SetPos64(0) ||
      Protocol::SendRequest(socket, event, static_cast<KXUInteger>(event.GetSize64()), answer, kAnswerWait);
  bool const closeFailed = socket.Close() != 0;
  return failed || closeFailed ? EventOutcome::Failed : EventOutcome::Accepted;
}

int Server::_BreakpointTrapMethod(KXTList<Debugger::StackFrame> const& frames) {
  KXTList<Protocol::StackFrame> wire;
  for (Debugger::StackFrame const& f : frames)
    wire.Add(Protocol::StackFrame{f.file, f.function, static_cast<KXUInteger>(f.line)});
  KXStreamBufferMemory trap;
  if (Protocol::WriteMsgContent_BreakpointTrapEvent(trap, wire) || _SendEvent(trap) != EventOutcome::Accepted) return 1;
  // Hold the script while the client keeps it; serve what the server
  // thread hands over in the meantime.
  KXStreamBufferMemory active;
  if (Protocol::WriteMsgContent_DebuggerActiveEvent(active)) return 1;
  for (;;) {
    Debugger* debugger = Debugger::Get();
    if (!debugger) return 0;
    for (unsigned slice = 0; slice < kEventPause && debugger->IsExecutionBreaked(); ++slice) {
      debugger->ServePending();
      KXThread::Sleep(1);
    }
    debugger->ServePending();
    if (!debugger->IsExecutionBreaked()) return 0;
    EventOutcome const outcome = _SendEvent(active);
    if (outcome == EventOutcome::NoConnection) return 1;
    if (outcome == EventOutcome::Failed) (void)debugger->OnRunningMode(Debugger::Run);
  }
}
