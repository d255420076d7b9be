#include "KXJavascriptDebugProtocol.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

#include "KXError.h"
#include "KXProcess.h"
#include "KXSocketDatagram.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamSocket.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

namespace {
char const kSource[] = "KX.System.OS/Sources/KXJavascriptDebugProtocol";

using MessageKey = KXJavascriptDebugProtocol::MessageKey;

// Reads a frame's length and checks it against the bounds of a frame: 0, or
// 1 with key and the length.
int ReadFrameLength(KXStream& in, KXUInteger& length, char const* key) {
  if (in.ReadUInt(length)) return 1;
  if (length < 4 || length > KXJavascriptDebugProtocol::MaxFrame) {
    KXError::SetNonSystemError(kSource, __LINE__, key) << length;
    return 1;
  }
  return 0;
}

// Replaces body by exactly size bytes of in, rewound: 0 or 1.
int ReadBody(KXStream& in, KXUInteger size, KXStreamBufferMemory& body) {
  body.Reset();
  if (in.CopyTo(body, size)) return 1;
  return body.SetPos64(0);
}

int WriteType(KXStream& out, MessageKey type) { return out.WriteUInt(static_cast<KXUInteger>(type)); }

int WriteStrings(KXStream& out, KXTList<KXString> const& names) {
  for (KXString const& name : names)
    if (out.WriteString(name)) return 1;
  return 0;
}

// ---------------------------------------------------------------------------
// The kernel's socket tables.

// The next blank-separated field of a line, or an empty view at its end.
std::string_view NextField(std::string_view& line) {
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) {
    line = {};
    return {};
  }
  size_t end = line.find_first_of(" \t", start);
  std::string_view field = line.substr(start, end == std::string_view::npos ? line.size() - start : end - start);
  line.remove_prefix(end == std::string_view::npos ? line.size() : end);
  return field;
}

bool ParseHex(std::string_view text, KXUInteger& value) {
  if (text.empty() || text.size() > 8) return false;
  value = 0;
  for (char c : text) {
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                       : -1;
    if (digit < 0) return false;
    value = value << 4 | static_cast<KXUInteger>(digit);
  }
  return true;
}

// An endpoint of a table line, "ADDRESS:PORT" in hexadecimal. The address is
// 8 digits (IPv4) or 32 (IPv6), each group of 8 the value of a 32-bit word
// of the address as it lies in memory; as IPv4 an IPv6 address mapped from
// it (::ffff:a.b.c.d).
struct Endpoint {
  unsigned char bytes[16] = {};
  int size = 0;
  KXUInteger port = 0;

  bool Parse(std::string_view text) {
    size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    std::string_view address = text.substr(0, colon);
    if ((address.size() != 8 && address.size() != 32) || !ParseHex(text.substr(colon + 1), port) || port > 0xFFFF)
      return false;
    size = static_cast<int>(address.size() / 2);
    for (int word = 0; word < size / 4; ++word) {
      KXUInteger value;
      if (!ParseHex(address.substr(static_cast<size_t>(word) * 8, 8), value)) return false;
      std::memcpy(bytes + word * 4, &value, 4);
    }
    static unsigned char const mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (size == 16 && std::memcmp(bytes, mapped, 12) == 0) {
      std::memmove(bytes, bytes + 12, 4);
      size = 4;
    }
    return true;
  }
  bool IsAny() const {
    for (int i = 0; i < size; ++i)
      if (bytes[i]) return false;
    return true;
  }
  bool IsLoopback() const { return size == 4 && bytes[0] == 127; }
  bool Is127001() const { return size == 4 && bytes[0] == 127 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 1; }
};

constexpr KXUInteger kStateListen = 0x0A;

// The state of a table line ("sl local remote st ..."); false for the
// heading and for lines that do not parse.
bool LineState(std::string_view line, KXUInteger& state) {
  std::string_view slot = NextField(line);
  if (slot.empty() || slot.back() != ':') return false;
  NextField(line);
  NextField(line);
  return ParseHex(NextField(line), state);
}

// The text of a kernel socket table; empty when it cannot be read. The
// kernel lists the listening sockets first, so for them reading stops at
// the first complete line of another state: the tables of a busy machine
// hold tens of thousands of connections.
std::string ReadSocketTable(char const* path, bool listeningOnly) {
  std::string text;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  constexpr size_t kBlock = 256 * 1024;
  for (;;) {
    size_t had = text.size();
    text.resize(had + kBlock);
    ssize_t n = read(fd, text.data() + had, kBlock);
    text.resize(had + static_cast<size_t>(n > 0 ? n : 0));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (!listeningOnly) continue;
    size_t end = text.rfind('\n');
    if (end == std::string::npos || end == 0) continue;
    size_t before = text.rfind('\n', end - 1);
    size_t start = before == std::string::npos ? 0 : before + 1;
    KXUInteger state;
    if (LineState(std::string_view(text).substr(start, end - start), state) && state != kStateListen) break;
  }
  close(fd);
  return text;
}

bool AllOfThisUser(KXTList<KXUInteger> const& owners) {
  if (owners.count == 0) return false;
  for (KXUInteger owner : owners)
    if (owner != static_cast<KXUInteger>(geteuid())) return false;
  return true;
}

void FindInTables(KXUInteger localPort, KXUInteger remotePort, bool listening, KXTList<KXUInteger>& owners) {
  for (char const* table : {"/proc/net/tcp", "/proc/net/tcp6"})
    KXJavascriptDebugProtocol::FindSocketOwners(ReadSocketTable(table, listening), localPort, remotePort, listening,
                                                owners);
}

}  // namespace

// ---------------------------------------------------------------------------
// Framing.

int KXJavascriptDebugProtocol::ReadMsg(KXStream& in, MessageKey& type, KXStreamBufferMemory& body) {
  KXUInteger length, code;
  if (ReadFrameLength(in, length, "ReadMsg.BadLength") || in.ReadUInt(code)) return 1;
  KXUInteger const last = static_cast<KXUInteger>(MessageKey::Unknown);
  type = static_cast<MessageKey>(code > last ? last : code);
  return ReadBody(in, length - 4, body);
}

int KXJavascriptDebugProtocol::WriteAnswer(KXStream& out, int status, KXStreamBufferMemory& body) {
  if (status == 0) {
    KXUInteger size = static_cast<KXUInteger>(body.GetSize64());
    return out.WriteUInt(size + 4) || out.WriteUInt(0) || (size && out.Write(body.GetBuffer(), size));
  }
  // The failed request's reasons, as an XML document counted apart.
  KXXmlDom dom;
  KXError(KXError::GetLastError()).Stream(dom);
  KXStreamBufferMemory xml;
  if (KXXmlParser::Stream(dom, xml, 0, 1)) return 1;
  KXUInteger size = static_cast<KXUInteger>(xml.GetSize64());
  return out.WriteUInt(4) || out.WriteUInt(static_cast<KXUInteger>(status)) || out.WriteUInt(size) ||
         out.Write(xml.GetBuffer(), size);
}

int KXJavascriptDebugProtocol::ExecuteRequest(KXStreamSocket& socket, KXStream& body, KXObject* target,
                                              RequestMethod method) {
  KXStreamBufferMemory answer;
  int status = (target->*method)(body, answer);
  if (WriteAnswer(socket, status, answer)) return 1;
  return socket.FlushWrite();
}

int KXJavascriptDebugProtocol::ReadAnswer(KXStream& in, KXStreamBufferMemory& answer) {
  KXUInteger length, status;
  if (ReadFrameLength(in, length, "SendRequest.BadLength") || in.ReadUInt(status) || ReadBody(in, length - 4, answer))
    return 1;
  if (status == 0) return 0;
  // A refusal may carry the peer's reasons.
  KXError list;
  bool carried;
  {
    KXErrorKeepScope keep;
    KXXmlDom dom;
    carried = KXXmlParser::Parse(answer, dom) == 0 && dom.name == u"KXError" && list.Unstream(dom) == 0 &&
              list.GetCount() > 0;
  }
  answer.Reset();
  if (carried) {
    KXError::GetLastError() = list;
    return 1;
  }
  KXError::SetNonSystemError(kSource, __LINE__, "SendRequest.Refused") << status;
  return 1;
}

int KXJavascriptDebugProtocol::SendRequest(KXStreamSocket& socket, KXStream& request, KXUInteger size,
                                           KXStreamBufferMemory& answer, int answerWait) {
  if (socket.WriteUInt(size) || request.CopyTo(socket, size) || socket.FlushWrite()) return 1;
  int ready = 1;
  if (answerWait >= 0 && socket.WaitForData(answerWait, ready)) return 1;
  if (!ready) {
    KXError::SetNonSystemError(kSource, __LINE__, "SendRequest.Timeout") << answerWait;
    return 1;
  }
  return ReadAnswer(socket, answer);
}

int KXJavascriptDebugProtocol::SendMsg(KXStream& message, KXUInteger size, KXUInteger port) {
  KXStreamBufferMemory datagram;
  if (datagram.WriteUInt(Marker) || datagram.WriteUInt(size) || message.CopyTo(datagram, size) || datagram.SetPos64(0))
    return 1;
  return KXSocketDatagram::SendMessage(port, datagram, false);
}

// ---------------------------------------------------------------------------
// Request bodies.

int KXJavascriptDebugProtocol::ReadMsgContent_AttachDebuggerRequest(KXStream& in, KXUInteger& version,
                                                                    KXUInteger& port) {
  return in.ReadUInt(version) || in.ReadUInt(port);
}

int KXJavascriptDebugProtocol::ReadMsgContent_ToggleBreakpointRequest(KXStream& in, KXFilePath& file,
                                                                      KXUInteger& line) {
  KXString name;
  if (in.ReadString(name) || in.ReadUInt(line)) return 1;
  file = name;
  return 0;
}

int KXJavascriptDebugProtocol::ReadMsgContent_CommandRequest(KXStream& in, KXUInteger& command) {
  return in.ReadUInt(command);
}

int KXJavascriptDebugProtocol::ReadMsgContent_EvalScriptRequest(KXStream& in, KXString& text) {
  return in.ReadString(text);
}

int KXJavascriptDebugProtocol::ReadMsgContent_ListAllVariableRequest(KXStream& in, KXUInteger& depth) {
  return in.ReadUInt(depth);
}

int KXJavascriptDebugProtocol::ReadMsgContent_GetBreakpointsRequest(KXStream&) { return 0; }

// ---------------------------------------------------------------------------
// Messages and answers.

int KXJavascriptDebugProtocol::WriteMsgContent_AvailabilityStatus(KXStream& out, KXUInteger port) {
  KXString workspace;
  {
    KXErrorKeepScope keep;
    if (KXProcess::GetWorkspace(workspace, KXFilePath::GetExecutable())) workspace = KXString();
  }
  return WriteType(out, MessageKey::AvailabilityStatus) || out.WriteInt(KXProcess::GetCurrentProcessID()) ||
         out.WriteString(workspace) || out.WriteUInt(port);
}

int KXJavascriptDebugProtocol::WriteMsgContent_BreakpointTrapEvent(KXStream& out, KXTList<StackFrame> const& frames) {
  if (WriteType(out, MessageKey::BreakpointTrapEvent) || out.WriteUInt(static_cast<KXUInteger>(frames.count))) return 1;
  for (StackFrame const& frame : frames)
    if (out.WriteString(frame.file) || out.WriteString(frame.function) || out.WriteUInt(frame.line)) return 1;
  return 0;
}

int KXJavascriptDebugProtocol::WriteMsgContent_DebuggerActiveEvent(KXStream& out) {
  return WriteType(out, MessageKey::DebuggerActiveEvent);
}

int KXJavascriptDebugProtocol::WriteMsgContent_ListOpenedScriptAnswer(KXStream& out, KXTList<KXString> const& names) {
  return out.WriteUInt(static_cast<KXUInteger>(names.count)) || WriteStrings(out, names);
}

int KXJavascriptDebugProtocol::WriteMsgContent_GetBreakpointsAnswer(KXStream& out, KXTList<KXInteger> const& lines,
                                                                    KXTList<KXString> const& names) {
  if (lines.count != names.count) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetBreakpointsAnswer.Input.Invalid") << lines.count << names.count;
    return 1;
  }
  if (out.WriteUInt(static_cast<KXUInteger>(lines.count))) return 1;
  for (KXInteger line : lines)
    if (out.WriteInt(line)) return 1;
  return WriteStrings(out, names);
}

int KXJavascriptDebugProtocol::WriteMsgContent_EvalScriptAnswer(KXStream& out, KXString const& text) {
  return out.WriteString(text);
}

int KXJavascriptDebugProtocol::WriteMsgContent_ListAllVariableAnswer(KXStream& out, KXString const& text) {
  return out.WriteString(text);
}

// ---------------------------------------------------------------------------
// Access checks.

bool KXJavascriptDebugProtocol::IsPeerOfThisUser(KXStreamSocket const& connection) {
  int local = connection.GetLocalPort(), peer = connection.GetPeerPort();
  if (local < 0 || peer < 0) return false;
  KXTList<KXUInteger> owners;
  FindInTables(static_cast<KXUInteger>(peer), static_cast<KXUInteger>(local), false, owners);
  return AllOfThisUser(owners);
}

bool KXJavascriptDebugProtocol::IsListenerOfThisUser(KXUInteger port) {
  KXTList<KXUInteger> owners;
  FindInTables(port, 0, true, owners);
  return AllOfThisUser(owners);
}

void KXJavascriptDebugProtocol::FindSocketOwners(std::string_view table, KXUInteger localPort, KXUInteger remotePort,
                                                 bool listening, KXTList<KXUInteger>& owners) {
  while (!table.empty()) {
    size_t end = table.find('\n');
    std::string_view line = table.substr(0, end);
    table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);

    // "sl local remote st tx:rx tr:when retransmits uid ..."
    std::string_view slot = NextField(line);
    if (slot.empty() || slot.back() != ':') continue;  // the heading
    Endpoint local, remote;
    KXUInteger state, uid;
    if (!local.Parse(NextField(line)) || !remote.Parse(NextField(line)) || !ParseHex(NextField(line), state)) continue;
    for (int skip = 0; skip < 3; ++skip) NextField(line);
    std::string_view uidText = NextField(line);
    auto [past, failure] = std::from_chars(uidText.data(), uidText.data() + uidText.size(), uid);
    if (uidText.empty() || failure != std::errc() || past != uidText.data() + uidText.size()) continue;

    if (local.port != localPort) continue;
    bool matches = listening
                       ? state == kStateListen && (local.IsAny() || local.Is127001())
                       : state != kStateListen && local.IsLoopback() && remote.Is127001() && remote.port == remotePort;
    if (matches) owners.Add(uid);
  }
}
