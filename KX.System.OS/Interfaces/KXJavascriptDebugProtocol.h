#pragma once
// KXJavascriptDebugProtocol: the wire between the program's script debugger
// and an outside debugger client on the same machine. Three channels meet on
// the loopback interface:
//
// - announcements: UDP datagrams (marker 0xF0FF, length, then a message)
//   that tell a client where the debugger server listens;
// - the request connection, opened by the client: each request is framed as
//   u32 length (type and body) and u32 type; each answer as u32 length and
//   u32 status, then the answer body, or, for a failed request, the length
//   4, the status, and the error list as XML counted apart;
// - event connections, opened by the server to the client's own port when a
//   script stops: one request framed as above, answered by the client with
//   u32 length, u32 status and bytes that may hold an error list.
//
// Integers are 32-bit little-endian; a string is its UTF-16LE units and one
// zero unit, so a reader stops at the first zero. Every length that a peer
// sends is bounded before anything is read or allocated for it: a frame
// length below 4 or above MaxFrame ends the exchange.
//
// The access checks of the channels live here too: the owner of the socket
// at the other end of a loopback connection, and of a socket listening at a
// port, are read from the kernel's socket tables.
//
// Errors are recorded under KX.System.OS/Sources/KXJavascriptDebugProtocol.

#include <string_view>

#include "KXFilePath.h"
#include "KXObject.h"
#include "KXString.h"
#include "KXTList.h"

class KXStream;
class KXStreamBufferMemory;
class KXStreamSocket;

class KXJavascriptDebugProtocol {
 public:
  /// The UDP port of the announcements; the server's TCP ports start at Port + 1.
  static constexpr KXUInteger Port = 1022;
  /// The protocol version; a client announcing a higher one is refused.
  static constexpr KXUInteger Version = 1;
  /// The first field of an announcement datagram.
  static constexpr KXUInteger Marker = 0xF0FF;
  /// The largest frame length taken from a peer (1 MiB).
  static constexpr KXUInteger MaxFrame = 1u << 20;

  /// The message types. A received code above 14 reads as Unknown.
  enum class MessageKey : KXUInteger {
    AvailabilityStatus = 0,
    AttachDebuggerRequest = 1,
    DetachDebuggerRequest = 2,
    ListOpenedScriptRequest = 3,
    ToggleBreakpointRequest = 4,
    GetBreakpointsRequest = 5,
    CommandRequest = 6,
    Unused7 = 7,
    EvalScriptRequest = 8,
    ServerActiveRequest = 9,
    ListAllVariableRequest = 10,
    BreakpointTrapEvent = 11,
    DebuggerActiveEvent = 12,
    Unused13 = 13,
    Unknown = 14,
  };

  /// The body of a CommandRequest.
  enum class CommandType : KXUInteger { Run = 0, StepInto = 1, StepOver = 2, StepOut = 3 };

  /// One frame of a BreakpointTrapEvent; on the wire: file, function, line.
  struct StackFrame {
    KXString file;
    /// Empty for a script's top level.
    KXString function;
    KXUInteger line = 0;
  };

  /// A request handler: reads the request body, writes the answer body, and
  /// answers 0, or 1 with the reason in the thread's error list.
  typedef int (KXObject::*RequestMethod)(KXStream& request, KXStream& answer);
  template <class C>
  static RequestMethod Method(int (C::*method)(KXStream&, KXStream&)) {
    return static_cast<RequestMethod>(method);
  }

  // Framing.

  /// Reads one framed message: the u32 length L, the u32 type (a code above
  /// 14 stored as Unknown), then L - 4 bytes into body (emptied first, then
  /// rewound). 0, or 1 with "ReadMsg.BadLength" and L (below 4 or above
  /// MaxFrame; nothing more is read) or the stream's error.
  [[nodiscard]] static int ReadMsg(KXStream& in, MessageKey& type, KXStreamBufferMemory& body);
  /// Writes the answer frame of a request whose handler answered status with
  /// the given body: length (body + 4), status 0 and the body; or, for a
  /// status other than 0, length 4, the status, the u32 size of the thread's
  /// error list as an XML document and that document. 0, or 1 when a write fails.
  [[nodiscard]] static int WriteAnswer(KXStream& out, int status, KXStreamBufferMemory& body);
  /// Answers one request: calls method of target with the body and an empty
  /// answer, writes the answer frame (WriteAnswer) and sends it. 0 when the
  /// answer went out (whatever the status), 1 when a write failed.
  [[nodiscard]] static int ExecuteRequest(KXStreamSocket& socket, KXStream& body, KXObject* target,
                                          RequestMethod method);
  /// Reads the peer's answer to an event: u32 length L (4 to MaxFrame), u32
  /// status, L - 4 bytes. Status 0: answer holds those bytes (emptied first,
  /// then rewound). 0, or 1 with "SendRequest.BadLength", the stream's
  /// error, or for a status other than 0 the error list that the bytes hold
  /// as XML, else "SendRequest.Refused" and the status.
  [[nodiscard]] static int ReadAnswer(KXStream& in, KXStreamBufferMemory& answer);
  /// Sends one request (u32 size, then size bytes of request, which begin
  /// with the type) and reads its answer (ReadAnswer), waiting at most
  /// answerWait milliseconds for its first bytes (negative: no limit). 0, or
  /// 1 with the socket's error, "SendRequest.Timeout" or ReadAnswer's.
  [[nodiscard]] static int SendRequest(KXStreamSocket& socket, KXStream& request, KXUInteger size,
                                       KXStreamBufferMemory& answer, int answerWait = -1);
  /// Sends one announcement datagram to 127.0.0.1 at port: Marker, size, and
  /// size bytes of message (type and body). 0, or 1 with the stream's error
  /// or the datagram's ("SendMessage.BufferOverflow" past 1,499 bytes).
  [[nodiscard]] static int SendMsg(KXStream& message, KXUInteger size, KXUInteger port = Port);

  // Request bodies; each reader answers 0, or 1 with "Read.OutOfBound" when
  // the body ends before its fields do.

  [[nodiscard]] static int ReadMsgContent_AttachDebuggerRequest(KXStream& in, KXUInteger& version, KXUInteger& port);
  [[nodiscard]] static int ReadMsgContent_ToggleBreakpointRequest(KXStream& in, KXFilePath& file, KXUInteger& line);
  [[nodiscard]] static int ReadMsgContent_CommandRequest(KXStream& in, KXUInteger& command);
  [[nodiscard]] static int ReadMsgContent_EvalScriptRequest(KXStream& in, KXString& text);
  [[nodiscard]] static int ReadMsgContent_ListAllVariableRequest(KXStream& in, KXUInteger& depth);
  /// The body is empty: 0.
  [[nodiscard]] static int ReadMsgContent_GetBreakpointsRequest(KXStream& in);

  // Messages (type code first) and answer bodies; each writer answers 0, or 1
  // when a write fails.

  /// Type 0, the process id, the workspace of the running executable (empty
  /// when its manifest names none), port.
  [[nodiscard]] static int WriteMsgContent_AvailabilityStatus(KXStream& out, KXUInteger port);
  /// Type 11, the frame count, the frames innermost first.
  [[nodiscard]] static int WriteMsgContent_BreakpointTrapEvent(KXStream& out, KXTList<StackFrame> const& frames);
  /// Type 12.
  [[nodiscard]] static int WriteMsgContent_DebuggerActiveEvent(KXStream& out);
  /// The count and the names.
  [[nodiscard]] static int WriteMsgContent_ListOpenedScriptAnswer(KXStream& out, KXTList<KXString> const& names);
  /// The count, every line (i32), every name; 1 with
  /// "GetBreakpointsAnswer.Input.Invalid" when the lists differ in length
  /// (nothing written).
  [[nodiscard]] static int WriteMsgContent_GetBreakpointsAnswer(KXStream& out, KXTList<KXInteger> const& lines,
                                                                KXTList<KXString> const& names);
  [[nodiscard]] static int WriteMsgContent_EvalScriptAnswer(KXStream& out, KXString const& text);
  [[nodiscard]] static int WriteMsgContent_ListAllVariableAnswer(KXStream& out, KXString const& text);

  // Access checks.

  /// Whether the process at the other end of a connection accepted on the
  /// loopback interface runs as this process's user: the peer's own socket
  /// (its local port the connection's peer port, its remote port the
  /// connection's local port) must be found, and be this user's.
  static bool IsPeerOfThisUser(KXStreamSocket const& connection);
  /// Whether a socket that accepts connections to 127.0.0.1 listens at port
  /// and every such socket is this user's.
  static bool IsListenerOfThisUser(KXUInteger port);
  /// Appends to owners the user id of every socket of a kernel socket table
  /// (the text of /proc/net/tcp or /proc/net/tcp6) that matches: listening
  /// sockets at localPort that accept connections to 127.0.0.1 (listening),
  /// or connected sockets from 127.0.0.1 at localPort to 127.0.0.1 at
  /// remotePort. Lines that do not parse are skipped.
  static void FindSocketOwners(std::string_view table, KXUInteger localPort, KXUInteger remotePort, bool listening,
                               KXTList<KXUInteger>& owners);
};
