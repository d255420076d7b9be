// The debugger wire: golden bytes of every message, body and answer, the
// announcement datagram, frames read back with their bounds, the event
// answers of a client, a request answered over loopback, and the socket
// owners read from the kernel's tables.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "../../KX.System.IO/Tests/KXSocketTestKit.h"
#include "KXError.h"
#include "KXIPV4.h"
#include "KXJavascriptDebugProtocol.h"
#include "KXProcess.h"
#include "KXServerSocket.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamSocket.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestText.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

using namespace std::string_literals;

namespace {

using Protocol = KXJavascriptDebugProtocol;
using MessageKey = Protocol::MessageKey;

// Wire pieces, written independently of the code under test.
std::string U32(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
std::string Str(std::u16string const& s) {
  std::string out;
  for (char16_t c : s) out += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  return out + std::string(2, '\0');
}

std::string Bytes(KXStreamBufferMemory& m) {
  return m.GetBuffer() ? std::string(reinterpret_cast<char const*>(m.GetBuffer()), m.GetSize64()) : std::string();
}

// What a writer puts into a fresh buffer; "<failed>" when it answers 1.
template <class Write>
std::string Written(Write write) {
  KXStreamBufferMemory out;
  if (write(out)) return "<failed>";
  return Bytes(out);
}

KXTList<KXString> Names(std::initializer_list<char16_t const*> names) {
  KXTList<KXString> list;
  for (char16_t const* n : names) list.Add(KXString(n));
  return list;
}

class KXJavascriptDebugProtocolTest : public testing::Test {
 protected:
  KXMainThreadUnsafeScope section;
};

TEST_F(KXJavascriptDebugProtocolTest, MessagesAndAnswerBodiesHaveTheirWireBytes) {
  KXString workspace;
  ASSERT_EQ(KXProcess::GetWorkspace(workspace, KXFilePath::GetExecutable()), 0);
  KXTList<Protocol::StackFrame> frames;
  frames.Add({KXString(u"kxcm://doc/a.js"), KXString(u"f\u00e9"), 7});
  frames.Add({KXString(u"b.js"), KXString(), 1});
  KXTList<KXInteger> lines;
  lines.Add(12);
  lines.Add(-1);

  struct Case {
    char const* what;
    std::string got, expected;
  } cases[] = {
      {"availability", Written([](KXStream& o) { return Protocol::WriteMsgContent_AvailabilityStatus(o, 1025); }),
       U32(0) + U32(static_cast<uint32_t>(getpid())) + Str(std::u16string(workspace.Get(), workspace.Length())) +
           U32(1025)},
      {"trap", Written([&](KXStream& o) { return Protocol::WriteMsgContent_BreakpointTrapEvent(o, frames); }),
       U32(11) + U32(2) + Str(u"kxcm://doc/a.js") + Str(u"f\u00e9") + U32(7) + Str(u"b.js") + Str(u"") + U32(1)},
      {"trap, no frame", Written([](KXStream& o) { return Protocol::WriteMsgContent_BreakpointTrapEvent(o, {}); }),
       U32(11) + U32(0)},
      {"active", Written([](KXStream& o) { return Protocol::WriteMsgContent_DebuggerActiveEvent(o); }), U32(12)},
      {"scripts", Written([](KXStream& o) {
         return Protocol::WriteMsgContent_ListOpenedScriptAnswer(o, Names({u"a", u"bc"}));
       }),
       U32(2) + Str(u"a") + Str(u"bc")},
      {"breakpoints", Written([&](KXStream& o) {
         return Protocol::WriteMsgContent_GetBreakpointsAnswer(o, lines, Names({u"x.js", u"y.js"}));
       }),
       U32(2) + U32(12) + U32(0xFFFFFFFF) + Str(u"x.js") + Str(u"y.js")},
      {"evaluation", Written([](KXStream& o) { return Protocol::WriteMsgContent_EvalScriptAnswer(o, u"42"); }),
       Str(u"42")},
      {"listing",
       Written([](KXStream& o) { return Protocol::WriteMsgContent_ListAllVariableAnswer(o, u"<1,a,Number,1>"); }),
       Str(u"<1,a,Number,1>")},
  };
  EXPECT_EQ(KXTest::Utf8(workspace), "Production_MUV");
  for (Case const& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST_F(KXJavascriptDebugProtocolTest, BreakpointListsOfDifferentLengthsAreRefused) {
  KXTList<KXInteger> lines;
  lines.Add(3);
  KXStreamBufferMemory out;
  EXPECT_FAILS_WITH(Protocol::WriteMsgContent_GetBreakpointsAnswer(out, lines, Names({u"a", u"b"})),
                    "GetBreakpointsAnswer.Input.Invalid");
  EXPECT_EQ(out.GetSize64(), 0u);
}

// A UDP socket bound to 127.0.0.1 at a free port.
struct Receiver {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  unsigned port = 0;
  Receiver() {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = KXIPV4::localhost.ToNetwork();
    socklen_t length = sizeof where;
    if (bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0)
      getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length);
    port = ntohs(where.sin_port);
  }
  ~Receiver() { close(fd); }
  // The next datagram, or "<none>" when none comes in time.
  std::string Next(int milliseconds = 2000) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, milliseconds) != 1) return "<none>";
    char buffer[4096];
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    return n < 0 ? "<error>" : std::string(buffer, static_cast<size_t>(n));
  }
};

TEST_F(KXJavascriptDebugProtocolTest, AnAnnouncementIsOneDatagramOfMarkerLengthAndMessage) {
  Receiver to;
  ASSERT_NE(to.port, 0u);
  KXStreamBufferMemory message;
  ASSERT_EQ(Protocol::WriteMsgContent_AvailabilityStatus(message, 1023), 0);
  std::string bytes = Bytes(message);
  ASSERT_EQ(message.SetPos64(0), 0);
  ASSERT_EQ(Protocol::SendMsg(message, static_cast<KXUInteger>(bytes.size()), to.port), 0);
  EXPECT_EQ(to.Next(), U32(0xF0FF) + U32(static_cast<uint32_t>(bytes.size())) + bytes);

  // 8 bytes of head and 1,491 of message fill a datagram; one more is refused.
  for (unsigned size : {1491u, 1492u}) {
    std::string big(size, 'x');
    KXStreamBufferConst in(big.data(), size);
    if (size == 1491) {
      ASSERT_EQ(Protocol::SendMsg(in, size, to.port), 0);
      EXPECT_EQ(to.Next().size(), 1499u);
    } else {
      EXPECT_FAILS_WITH(Protocol::SendMsg(in, size, to.port), "SendMessage.BufferOverflow");
      EXPECT_EQ(to.Next(200), "<none>");
    }
  }
}

TEST_F(KXJavascriptDebugProtocolTest, FramesAreReadWithinTheirBounds) {
  struct Case {
    char const* what;
    std::string wire;
    int result;
    MessageKey type;
    std::string body;
    char const* key;
  } cases[] = {
      {"server active, empty", U32(4) + U32(9), 0, MessageKey::ServerActiveRequest, "", nullptr},
      {"body kept, rest unread", U32(8) + U32(6) + U32(2) + "next", 0, MessageKey::CommandRequest, U32(2), nullptr},
      {"70000 reads as 14", U32(4) + U32(70000), 0, MessageKey::Unknown, "", nullptr},
      {"code 13", U32(4) + U32(13), 0, MessageKey::Unused13, "", nullptr},
      {"shorter than its type", U32(3) + U32(9), 1, MessageKey::Unknown, "", "ReadMsg.BadLength"},
      {"zero length", U32(0), 1, MessageKey::Unknown, "", "ReadMsg.BadLength"},
      {"8 MiB", U32(8u << 20) + U32(9), 1, MessageKey::Unknown, "", "ReadMsg.BadLength"},
      {"1 MiB + 1", U32((1u << 20) + 1) + U32(9), 1, MessageKey::Unknown, "", "ReadMsg.BadLength"},
      {"body cut short", U32(12) + U32(4) + "abc", 1, MessageKey::Unknown, "", "Read.OutOfBound"},
      {"length cut short", "\x04", 1, MessageKey::Unknown, "", "Read.OutOfBound"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    KXStreamBufferConst in(c.wire.data(), static_cast<unsigned>(c.wire.size()));
    KXStreamBufferMemory body;
    MessageKey type = MessageKey::Unknown;
    KXError::GetLastError().Clear();
    ASSERT_EQ(Protocol::ReadMsg(in, type, body), c.result);
    if (c.key) {
      EXPECT_TRUE(KXTest::HasErrorKey(c.key));
      continue;
    }
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(Bytes(body), c.body);
    uint64_t position = 1;
    EXPECT_EQ(body.GetPos64(position), 0);
    EXPECT_EQ(position, 0u);
  }
  // A whole mebibyte is a frame.
  std::string big = U32(1u << 20) + U32(8) + std::string((1u << 20) - 4, 'a');
  KXStreamBufferConst in(big.data(), static_cast<unsigned>(big.size()));
  KXStreamBufferMemory body;
  MessageKey type;
  ASSERT_EQ(Protocol::ReadMsg(in, type, body), 0);
  EXPECT_EQ(body.GetSize64(), (1u << 20) - 4);
}

TEST_F(KXJavascriptDebugProtocolTest, RequestBodiesAreReadFieldByField) {
  // A string stops at its zero unit; the bytes after it are the next field.
  std::string toggle = Str(u"C:\\dir\\a.js") + U32(17) + "extra";
  KXStreamBufferConst in(toggle.data(), static_cast<unsigned>(toggle.size()));
  KXFilePath file;
  KXUInteger line = 0;
  ASSERT_EQ(Protocol::ReadMsgContent_ToggleBreakpointRequest(in, file, line), 0);
  EXPECT_EQ(file, KXString(u"C:\\dir\\a.js"));
  EXPECT_EQ(line, 17u);

  std::string attach = U32(1) + U32(5000);
  KXStreamBufferConst attachIn(attach.data(), static_cast<unsigned>(attach.size()));
  KXUInteger version = 0, port = 0;
  ASSERT_EQ(Protocol::ReadMsgContent_AttachDebuggerRequest(attachIn, version, port), 0);
  EXPECT_EQ(version, 1u);
  EXPECT_EQ(port, 5000u);

  std::string eval = Str(u"a + 1") + Str(u"ignored");
  KXStreamBufferConst evalIn(eval.data(), static_cast<unsigned>(eval.size()));
  KXString text;
  ASSERT_EQ(Protocol::ReadMsgContent_EvalScriptRequest(evalIn, text), 0);
  EXPECT_EQ(text, KXString(u"a + 1"));

  // Bodies too short for their fields.
  std::string shortAttach = U32(1) + "\x01\x02";
  KXStreamBufferConst shortIn(shortAttach.data(), static_cast<unsigned>(shortAttach.size()));
  EXPECT_FAILS_WITH(Protocol::ReadMsgContent_AttachDebuggerRequest(shortIn, version, port), "Read.OutOfBound");
  std::string noZero = "a\0b"s.substr(0, 3);
  KXStreamBufferConst noZeroIn(noZero.data(), static_cast<unsigned>(noZero.size()));
  EXPECT_FAILS_WITH(Protocol::ReadMsgContent_ToggleBreakpointRequest(noZeroIn, file, line), "Read.OutOfBound");
  KXStreamBufferConst empty(nullptr, 0);
  KXUInteger value;
  EXPECT_FAILS_WITH(Protocol::ReadMsgContent_CommandRequest(empty, value), "Read.OutOfBound");
  EXPECT_FAILS_WITH(Protocol::ReadMsgContent_ListAllVariableRequest(empty, value), "Read.OutOfBound");
  EXPECT_EQ(Protocol::ReadMsgContent_GetBreakpointsRequest(empty), 0);
}

TEST_F(KXJavascriptDebugProtocolTest, AnswersCarryTheirBodyOrTheErrorListCountedApart) {
  KXStreamBufferMemory none;
  EXPECT_EQ(Written([&](KXStream& o) { return Protocol::WriteAnswer(o, 0, none); }), U32(4) + U32(0));

  KXStreamBufferMemory body;
  ASSERT_EQ(body.WriteString(u"r"), 0);
  EXPECT_EQ(Written([&](KXStream& o) { return Protocol::WriteAnswer(o, 0, body); }), U32(8) + U32(0) + Str(u"r"));

  KXError::SetNonSystemError("KX.Test/Sources/KXDebugTest", 12, "Eval.Failed") << KXString(u"a<b&\"c\"");
  std::string wire = Written([&](KXStream& o) { return Protocol::WriteAnswer(o, 1, body); });
  ASSERT_GE(wire.size(), 12u);
  EXPECT_EQ(wire.substr(0, 8), U32(4) + U32(1));
  std::string xml = wire.substr(12);
  EXPECT_EQ(wire.substr(8, 4), U32(static_cast<uint32_t>(xml.size())));
  EXPECT_EQ(xml.rfind("<?xml", 0), 0u) << xml;

  KX_REQUIRE_PROGRAM("xmllint", "libxml2-utils");
  KXTest::RunResult lint = KXTest::Run({"xmllint", "--noout", "-"}, xml);
  EXPECT_EQ(lint.status, 0) << lint.err;

  KXXmlDom dom;
  KXStreamBufferConst in(xml.data(), static_cast<unsigned>(xml.size()));
  ASSERT_EQ(KXXmlParser::Parse(in, dom), 0);
  KXError list;
  ASSERT_EQ(list.Unstream(dom), 0);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_STREQ(list[0].key, "Eval.Failed");
  EXPECT_EQ(list[0].arguments[0], KXString(u"a<b&\"c\""));
}

std::string ErrorXml(char const* key) {
  KXError::SetNonSystemError("KX.Test/Sources/KXDebugClient", 3, key);
  KXXmlDom dom;
  KXError(KXError::GetLastError()).Stream(dom);
  KXStreamBufferMemory xml;
  EXPECT_EQ(KXXmlParser::Stream(dom, xml, 0, 1), 0);
  KXError::GetLastError().Clear();
  return Bytes(xml);
}

TEST_F(KXJavascriptDebugProtocolTest, AClientsAnswerToAnEventIsReadWithinItsBounds) {
  std::string list = ErrorXml("Client.Busy");
  struct Case {
    char const* what;
    std::string wire;
    int result;
    std::string answer;
    char const* key;
  } cases[] = {
      {"accepted", U32(4) + U32(0), 0, "", nullptr},
      {"accepted, bytes after", U32(7) + U32(0) + "abc" + "next", 0, "abc", nullptr},
      {"refused with a list", U32(4 + static_cast<uint32_t>(list.size())) + U32(2) + list, 1, "", "Client.Busy"},
      {"refused with other bytes", U32(9) + U32(1) + "<oops", 1, "", "SendRequest.Refused"},
      {"refused, nothing after", U32(4) + U32(3), 1, "", "SendRequest.Refused"},
      {"shorter than its status", U32(2) + "\0\0"s, 1, "", "SendRequest.BadLength"},
      {"8 MiB", U32(8u << 20) + U32(0), 1, "", "SendRequest.BadLength"},
      {"cut short", U32(10) + U32(0) + "ab", 1, "", "Read.OutOfBound"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    KXStreamBufferConst in(c.wire.data(), static_cast<unsigned>(c.wire.size()));
    KXStreamBufferMemory answer;
    KXError::GetLastError().Clear();
    ASSERT_EQ(Protocol::ReadAnswer(in, answer), c.result);
    if (c.key) {
      EXPECT_TRUE(KXTest::HasErrorKey(c.key));
    } else {
      EXPECT_EQ(Bytes(answer), c.answer);
    }
  }
}

// A target whose requests answer with what the request holds, or fail.
class EchoTarget : public KXObject {
 public:
  int Echo(KXStream& request, KXStream& answer) {
    KXString text;
    if (request.ReadString(text)) return 1;
    return answer.WriteString(text + u"!");
  }
  int Fail(KXStream&, KXStream& answer) {
    (void)answer.WriteString(u"never sent");
    KXError::SetNonSystemError("KX.Test/Sources/EchoTarget", 1, "Echo.Refused");
    return 1;
  }
};

TEST_F(KXJavascriptDebugProtocolTest, RequestsAreAnsweredOverLoopbackAndAFailureKeepsTheConnection) {
  KXServerSocket listener;
  ASSERT_EQ(listener.Open(0, KXIPV4::localhost), 0);
  std::thread server = KXSocketTestKit::InSection([&] {
    KXStreamSocket connection;
    int accepted = 0;
    if (listener.Accept(R<KXStreamSocket>(&connection), 5000, accepted) || !accepted) return;
    EchoTarget target;
    for (;;) {
      KXStreamBufferMemory body;
      MessageKey type;
      if (Protocol::ReadMsg(connection, type, body)) break;
      auto method = type == MessageKey::EvalScriptRequest ? Protocol::Method(&EchoTarget::Echo)
                                                          : Protocol::Method(&EchoTarget::Fail);
      if (Protocol::ExecuteRequest(connection, body, &target, method)) break;
    }
  });

  // The client side: a request, as SendRequest frames it, read back raw.
  KXStreamSocket client;
  ASSERT_EQ(client.Open(u"127.0.0.1", listener.GetPort()), 0);
  auto exchange = [&](std::string const& request, size_t answerSize) {
    KXStreamBufferConst in(request.data(), static_cast<unsigned>(request.size()));
    std::string frame = U32(static_cast<uint32_t>(request.size())) + request;
    EXPECT_EQ(client.Write(frame.data(), static_cast<unsigned>(frame.size())), 0);
    std::string got(answerSize, '\0');
    EXPECT_EQ(client.Read(got.data(), static_cast<unsigned>(answerSize)), 0);
    return got;
  };
  EXPECT_EQ(exchange(U32(8) + Str(u"hi"), 16), U32(12) + U32(0) + Str(u"hi!"));
  std::string failed = exchange(U32(5), 12);
  ASSERT_EQ(failed.substr(0, 8), U32(4) + U32(1));
  uint32_t size = static_cast<uint8_t>(failed[8]) | static_cast<uint8_t>(failed[9]) << 8 |
                  static_cast<uint8_t>(failed[10]) << 16 |
                  static_cast<uint32_t>(static_cast<uint8_t>(failed[11])) << 24;
  std::string xml(size, '\0');
  ASSERT_EQ(client.Read(xml.data(), size), 0);
  EXPECT_NE(xml.find("Echo.Refused"), std::string::npos) << xml;
  // Still usable.
  EXPECT_EQ(exchange(U32(8) + Str(u"x"), 14), U32(10) + U32(0) + Str(u"x!"));
  EXPECT_EQ(client.Close(), 0);
  KXSocketTestKit::Join(server);
}

TEST_F(KXJavascriptDebugProtocolTest, AnEventIsSentAndItsAnswerRead) {
  KXServerSocket listener;
  ASSERT_EQ(listener.Open(0, KXIPV4::localhost), 0);
  std::string seen;
  std::thread client = KXSocketTestKit::InSection([&] {
    KXStreamSocket connection;
    int accepted = 0;
    if (listener.Accept(R<KXStreamSocket>(&connection), 5000, accepted) || !accepted) return;
    char head[8];
    if (connection.Read(head, 8)) return;
    seen.assign(head, 8);
    std::string answer = U32(6) + U32(0) + "ok";
    (void)connection.Write(answer.data(), static_cast<unsigned>(answer.size()));
    (void)connection.Close();
  });
  KXStreamSocket socket;
  ASSERT_EQ(socket.Open(u"127.0.0.1", listener.GetPort()), 0);
  KXStreamBufferMemory event, answer;
  ASSERT_EQ(Protocol::WriteMsgContent_DebuggerActiveEvent(event), 0);
  ASSERT_EQ(event.SetPos64(0), 0);
  EXPECT_EQ(Protocol::SendRequest(socket, event, 4, answer), 0);
  EXPECT_EQ(Bytes(answer), "ok");
  KXSocketTestKit::Join(client);
  EXPECT_EQ(seen, U32(4) + U32(12));
}

TEST_F(KXJavascriptDebugProtocolTest, SocketOwnersAreFoundInAKernelTable) {
  // Lines as the kernel writes them on a little-endian machine (IPv4 words
  // in memory order): a listener at 127.0.0.1:1023 (uid 1000), one at
  // 0.0.0.0:1023 (uid 0), one at 10.0.0.5:1023 (uid 7, not reachable at
  // 127.0.0.1), a connection 127.0.0.1:40000 -> 127.0.0.1:1023 (uid 1000),
  // one from 40000 to another host's 1023 (uid 9), and IPv6 lines: a
  // listener at [::]:2000 (uid 5) and a mapped connection
  // [::ffff:127.0.0.1]:40001 -> [::ffff:127.0.0.1]:1024 (uid 6).
  std::string const v4 =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0100007F:03FF 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 1 1\n"
      "   1: 00000000:03FF 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 2 1\n"
      "   2: 0500000A:03FF 00000000:0000 0A 00000000:00000000 00:00000000 00000000     7        0 3 1\n"
      "   3: 0100007F:9C40 0100007F:03FF 01 00000000:00000000 00:00000000 00000000  1000        0 4 1\n"
      "   4: 0100007F:9C40 08080808:03FF 01 00000000:00000000 00:00000000 00000000     9        0 5 1\n"
      "   5: garbage line\n"
      "   6: 0100007F:03FF 00000000:0000 0A 00000000:00000000 00:00000000 00000000  -1\n";
  std::string const v6 =
      "  sl  local_address                         remote_address                        st\n"
      "   0: 00000000000000000000000000000000:07D0 00000000000000000000000000000000:0000 0A "
      "00000000:00000000 00:00000000 00000000     5        0 6 1\n"
      "   1: 0000000000000000FFFF00000100007F:9C41 0000000000000000FFFF00000100007F:0400 01 "
      "00000000:00000000 00:00000000 00000000     6        0 7 1\n";
  auto owners = [](std::string const& table, KXUInteger local, KXUInteger remote, bool listening) {
    KXTList<KXUInteger> found;
    Protocol::FindSocketOwners(table, local, remote, listening, found);
    std::string text;
    for (KXUInteger uid : found) text += std::to_string(uid) + " ";
    return text;
  };
  uint16_t probe = 1;
  if (*reinterpret_cast<unsigned char*>(&probe) != 1) GTEST_SKIP() << "the fixture's words are little-endian";
  EXPECT_EQ(owners(v4, 1023, 0, true), "1000 0 ");
  EXPECT_EQ(owners(v4, 40000, 1023, false), "1000 ");
  EXPECT_EQ(owners(v4, 40000, 1024, false), "");
  EXPECT_EQ(owners(v4, 1024, 0, true), "");
  EXPECT_EQ(owners(v6, 2000, 0, true), "5 ");
  EXPECT_EQ(owners(v6, 40001, 1024, false), "6 ");
  EXPECT_EQ(owners("", 1023, 0, true), "");
}

TEST_F(KXJavascriptDebugProtocolTest, OwnersOfRealLoopbackSocketsAreThisUser) {
  KXServerSocket listener;
  ASSERT_EQ(listener.Open(0, KXIPV4::localhost), 0);
  KXUInteger port = static_cast<KXUInteger>(listener.GetPort());
  EXPECT_TRUE(Protocol::IsListenerOfThisUser(port));

  KXStreamSocket client, accepted;
  ASSERT_EQ(client.Open(u"127.0.0.1", listener.GetPort()), 0);
  int got = 0;
  ASSERT_EQ(listener.Accept(R<KXStreamSocket>(&accepted), 1000, got), 0);
  ASSERT_EQ(got, 1);
  EXPECT_TRUE(Protocol::IsPeerOfThisUser(accepted));
  EXPECT_FALSE(Protocol::IsPeerOfThisUser(KXStreamSocket()));

  ASSERT_EQ(listener.Close(), 0);
  EXPECT_FALSE(Protocol::IsListenerOfThisUser(port));  // nobody listens
}

// A child process running as nobody: it listens at a port of its own and
// connects to a given port, then waits until it is let go.
class NobodysSockets {
 public:
  explicit NobodysSockets(int connectTo) {
    if (pipe(_told) || pipe(_waits)) return;
    _child = fork();
    if (_child == 0) Child(connectTo);
    close(_told[1]);
    close(_waits[0]);
    if (_child > 0 && read(_told[0], &_port, sizeof _port) != static_cast<ssize_t>(sizeof _port)) _port = 0;
  }
  ~NobodysSockets() {
    close(_waits[1]);
    close(_told[0]);
    int status = 0;
    if (_child > 0) waitpid(_child, &status, 0);
  }
  /// The port the child listens at; 0 when it could not.
  uint16_t Port() const { return _port; }

 private:
  [[noreturn]] void Child(int connectTo) {
    close(_told[0]);
    close(_waits[1]);
    if (setgid(65534) || setuid(65534)) _exit(1);
    int own = socket(AF_INET, SOCK_STREAM, 0), out = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof where;
    if (bind(own, reinterpret_cast<sockaddr*>(&where), sizeof where) || listen(own, 1) ||
        getsockname(own, reinterpret_cast<sockaddr*>(&where), &length))
      _exit(1);
    uint16_t port = ntohs(where.sin_port);
    where.sin_port = htons(static_cast<uint16_t>(connectTo));
    if (connect(out, reinterpret_cast<sockaddr*>(&where), sizeof where) ||
        write(_told[1], &port, sizeof port) != static_cast<ssize_t>(sizeof port))
      _exit(1);
    char byte;
    (void)!read(_waits[0], &byte, 1);  // until the parent closes its end
    _exit(0);
  }

  int _told[2] = {-1, -1};
  int _waits[2] = {-1, -1};
  pid_t _child = -1;
  uint16_t _port = 0;
};

TEST_F(KXJavascriptDebugProtocolTest, AnotherUsersListenerAndConnectionAreNotThisUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a socket as another user";
  KXServerSocket listener;
  ASSERT_EQ(listener.Open(0, KXIPV4::localhost), 0);
  NobodysSockets nobody(listener.GetPort());
  ASSERT_NE(nobody.Port(), 0);
  KXStreamSocket accepted;
  int got = 0;
  ASSERT_EQ(listener.Accept(R<KXStreamSocket>(&accepted), 2000, got), 0);
  ASSERT_EQ(got, 1);
  EXPECT_FALSE(Protocol::IsPeerOfThisUser(accepted));
  EXPECT_FALSE(Protocol::IsListenerOfThisUser(nobody.Port()));
}

}  // namespace
