// The embedded server over AJP 1.3: the forward-request parser on packets
// built here (Apache's request attributes included, and every truncation),
// the packet exchange on a raw connection (CPing, body chunks both ways, bad
// magic, unknown packets), and Apache httpd's mod_proxy_ajp in front of the
// server, started by the test on loopback ports.

#include <gtest/gtest.h>

#include "KXAJPPacket.h"
#include "KXHttpServerTestKit.h"
#include "KXHttpTestServers.h"

using namespace KXHttpServerTest;

namespace {

// Builds packet payloads.
struct Packet {
  std::string bytes;
  Packet& Byte(unsigned v) {
    bytes += static_cast<char>(v);
    return *this;
  }
  Packet& Int(unsigned v) { return Byte(v >> 8).Byte(v & 0xFF); }
  Packet& Str(std::string const& s) {
    Int(static_cast<unsigned>(s.size()));
    bytes += s;
    return Byte(0);
  }
  Packet& Null() { return Int(0xFFFF); }
  // The packet as the front server sends it: magic, length, payload.
  std::string Framed() const {
    return std::string("\x12\x34", 2) + static_cast<char>(bytes.size() >> 8) + static_cast<char>(bytes.size() & 0xFF) +
           bytes;
  }
};

// A forward request as mod_proxy_ajp sends it.
Packet Forward(unsigned method, std::string const& uri, std::vector<std::pair<unsigned, std::string>> headers,
               std::string const& query = "") {
  Packet p;
  p.Byte(2).Byte(method).Str("HTTP/1.1").Str(uri).Str("10.0.0.7").Null().Str("localhost").Int(80).Byte(0);
  p.Int(static_cast<unsigned>(headers.size()));
  for (auto const& h : headers) p.Int(h.first).Str(h.second);
  if (!query.empty()) p.Byte(0x05).Str(query);
  p.Byte(0x0A).Str("AJP_REMOTE_PORT").Str("51234");
  p.Byte(0x0A).Str("AJP_LOCAL_ADDR").Str("127.0.0.1");
  p.Byte(0x0B).Int(256);
  return p.Byte(0xFF);
}

int Parse(std::string const& payload, KXAJPForwardRequest& request) {
  return KXAJPParseForwardRequest(reinterpret_cast<unsigned char const*>(payload.data()), payload.size(), request);
}

TEST(KXHttpServerAJP, ForwardRequestsParseWholeAndTruncationsFail) {
  KXMainThreadUnsafeScope section;
  std::string packet = Forward(4, "/echo", {{0xA008, "20000"}, {0xA009, "a=1"}, {0xA005, "Basic eDp5"}}, "x=1&y=2").bytes;
  KXAJPForwardRequest request;
  ASSERT_EQ(Parse(packet, request), 0) << KXError::GetLastError().GetFirstKey();
  EXPECT_EQ(request.method, KXHttpMethod::POST);
  EXPECT_EQ(Utf8(request.url), "/echo?x=1&y=2");
  EXPECT_EQ(Utf8(request.remoteAddress), "10.0.0.7");
  EXPECT_EQ(request.contentLength, 20000);
  EXPECT_EQ(Utf8(request.cookie), "a=1");
  EXPECT_EQ(Utf8(request.authorization), "Basic eDp5");

  // Every cut of the packet fails cleanly.
  for (size_t n = 0; n < packet.size(); ++n)
    EXPECT_EQ(Parse(packet.substr(0, n), request), 1) << n;

  // A named header is understood as its coded form would be.
  Packet named;
  named.Byte(2).Byte(2).Str("HTTP/1.1").Str("/a").Str("1.2.3.4").Str("host").Str("h").Int(80).Byte(0).Int(2);
  named.Str("Content-Length").Str("12").Str("X-Other").Str("v").Byte(0xFF);
  ASSERT_EQ(Parse(named.bytes, request), 0);
  EXPECT_EQ(request.contentLength, 12);

  struct Case {
    char const* name;
    std::string payload;
    char const* key;
  };
  std::string unterminated = Forward(2, "/a", {}).bytes;
  unterminated[12] = 'x';  // the zero byte after "HTTP/1.1"
  std::string unknownAttribute = Forward(2, "/a", {}).bytes;
  unknownAttribute.back() = '\x42';
  std::vector<Case> const cases = {
      {"attribute 0x42", unknownAttribute, "ProcessRequestAJP.BadAttribute"},
      {"no zero byte", unterminated, "ProcessRequestAJP.BadPacket"},
      {"bad length", Forward(4, "/a", {{0xA008, "-1"}}).bytes, "ProcessRequestAJP.BadContentLength"},
      {"string past the end", Packet().Byte(2).Byte(2).Int(60000).bytes, "ProcessRequestAJP.BadPacket"},
      {"not a forward request", Packet().Byte(3).bytes, "ProcessRequestAJP.BadPacket"}};
  for (Case const& c : cases) {
    EXPECT_EQ(Parse(c.payload, request), 1) << c.name;
    EXPECT_STREQ(KXError::GetLastError().GetFirstKey(), c.key) << c.name;
  }
}

// Reads one packet written by the server ("AB", length, payload).
std::string ReadPacket(int fd) {
  std::string head;
  char c;
  while (head.size() < 4 && recv(fd, &c, 1, MSG_WAITALL) == 1) head += c;
  if (head.size() < 4 || head[0] != 'A' || head[1] != 'B') return "";
  size_t n = (static_cast<unsigned char>(head[2]) << 8) | static_cast<unsigned char>(head[3]);
  std::string payload(n, '\0');
  if (n && recv(fd, payload.data(), n, MSG_WAITALL) != static_cast<ssize_t>(n)) return "";
  return payload;
}

TEST(KXHttpServerAJP, PacketsOnARawConnection) {
  RunningServer s(1);
  ASSERT_GT(s.Port(), 0);
  int fd = Connect(s.Port());
  ASSERT_GE(fd, 0);

  // CPing gets CPong.
  SendAll(fd, Packet().Byte(10).Framed());
  EXPECT_EQ(ReadPacket(fd), std::string(1, '\x09'));

  // A body of 8,001 bytes goes as chunks of 8,000 and 1, then the end.
  SendAll(fd, Forward(2, "/big", {}, "n=8001").Framed());
  std::string head = ReadPacket(fd);
  ASSERT_GE(head.size(), 3u);
  EXPECT_EQ(head[0], 4);
  EXPECT_EQ((static_cast<unsigned char>(head[1]) << 8) | static_cast<unsigned char>(head[2]), 200);
  std::string first = ReadPacket(fd), second = ReadPacket(fd), end = ReadPacket(fd);
  ASSERT_EQ(first.size(), 8004u);
  EXPECT_EQ(first[0], 3);
  EXPECT_EQ(first.substr(3, 3), "abc");
  ASSERT_EQ(second.size(), 5u);
  EXPECT_EQ(second[3], 'a' + 8000 % 26);
  EXPECT_EQ(end, std::string("\x05\x00", 2));

  // A POST of 20,000 bytes: the first chunk comes unasked, the rest on request.
  std::string body(20000, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
  SendAll(fd, Forward(4, "/echo", {{0xA008, "20000"}}).Framed());
  size_t sent = 0;
  std::vector<size_t> asked;
  for (bool firstChunk = true; sent < body.size(); firstChunk = false) {
    size_t n = 8186;
    if (!firstChunk) {
      std::string ask = ReadPacket(fd);
      ASSERT_EQ(ask.size(), 3u);
      ASSERT_EQ(ask[0], 6);
      n = (static_cast<unsigned char>(ask[1]) << 8) | static_cast<unsigned char>(ask[2]);
      asked.push_back(n);
    }
    n = std::min(n, body.size() - sent);
    Packet chunk;
    chunk.Int(static_cast<unsigned>(n)).bytes += body.substr(sent, n);
    SendAll(fd, chunk.Framed());
    sent += n;
  }
  EXPECT_EQ(asked, (std::vector<size_t>{8000, 3814}));
  head = ReadPacket(fd);
  std::string echoed;
  for (std::string p = ReadPacket(fd); !p.empty() && p[0] == 3; p = ReadPacket(fd)) {
    size_t n = (static_cast<unsigned char>(p[1]) << 8) | static_cast<unsigned char>(p[2]);
    echoed += p.substr(3, n);
  }
  EXPECT_EQ(echoed, "user=\n" + body);

  // An unknown packet closes the connection.
  SendAll(fd, Packet().Byte(99).Byte(1).Byte(2).Framed());
  EXPECT_EQ(ReceiveAll(fd, 3000), "");
  close(fd);

  // So does a packet without the magic bytes; a shutdown packet too.
  for (std::string const& bytes : {std::string("GET / HTTP/1.1\r\n\r\n"), Packet().Byte(7).Framed()}) {
    fd = Connect(s.Port());
    SendAll(fd, bytes);
    EXPECT_EQ(ReceiveAll(fd, 3000), "");
    close(fd);
  }
}

TEST(KXHttpServerAJP, ConnectionsAreCappedAndIdleOnesClose) {
  RunningServer s(1, nullptr, 10000, [](KXHttpServer& server) {
    server.ajpMaxConnections = 3;
    // Long enough that a loaded machine still reuses the newest three
    // before they turn idle.
    server.ajpIdleTimeout = 3000;
  });
  ASSERT_GT(s.Port(), 0);
  auto open = [&] { return static_cast<KXInteger>(s.server.ajpConnections); };
  // Six connections, each served once (a CPing answered), then idle: at the
  // limit, the one idle longest makes room for the next.
  std::vector<int> fds;
  for (int i = 0; i < 6; ++i) {
    fds.push_back(Connect(s.Port()));
    ASSERT_GE(fds.back(), 0);
    SendAll(fds.back(), Packet().Byte(10).Framed());
    ASSERT_EQ(ReadPacket(fds.back()), std::string(1, '\x09')) << i;
  }
  for (int i = 0; i < 100 && open() > 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(open(), 3);
  // The three oldest were closed by the server, the three newest still work.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(ClosedWithin(fds[i], 1000)) << i;
  for (int i = 3; i < 6; ++i) {
    SendAll(fds[i], Packet().Byte(10).Framed());
    EXPECT_EQ(ReadPacket(fds[i]), std::string(1, '\x09')) << i;
  }
  // Idle connections end after the idle deadline.
  for (int i = 0; i < 600 && open() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(open(), 0);
  for (int i = 3; i < 6; ++i) EXPECT_TRUE(ClosedWithin(fds[i], 1000)) << i;
  for (int fd : fds) close(fd);
}

// Apache httpd with mod_proxy_ajp in front of an AJP port, on a free port.
class Apache : public KXHttpTest::Process {
 public:
  bool Start(KXTest::TempDir const& dir, int ajpPort) {
    std::string modules = "/usr/lib/apache2/modules/";
    for (int attempt = 0; attempt < 5; ++attempt) {
      port = KXHttpTest::FreePort();
      KXTest::WriteFile(dir.File("httpd.conf"),
                        "LoadModule mpm_event_module " + modules + "mod_mpm_event.so\n"
                        "LoadModule authz_core_module " + modules + "mod_authz_core.so\n"
                        "LoadModule proxy_module " + modules + "mod_proxy.so\n"
                        "LoadModule proxy_ajp_module " + modules + "mod_proxy_ajp.so\n"
                        "ServerName localhost\nServerRoot " + dir.Path() + "\n"
                        "Listen 127.0.0.1:" + std::to_string(port) + "\n"
                        "PidFile " + dir.File("httpd.pid") + "\nErrorLog " + dir.File("error.log") + "\n"
                        "DefaultRuntimeDir " + dir.Path() + "\n"
                        "ProxyPass \"/\" \"ajp://127.0.0.1:" + std::to_string(ajpPort) + "/\" ping=2\n");
      if (!Process::Start({Binary(), "-X", "-f", dir.File("httpd.conf")}, false)) return false;
      for (int i = 0; i < 100; ++i) {
        if (KXHttpTest::CanConnect(port)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      Stop();
    }
    return false;
  }
  std::string Url(std::string const& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
  static std::string Binary() { return "/usr/sbin/apache2"; }
};

TEST(KXHttpServerAJP, BehindApacheModProxyAjp) {
  KX_REQUIRE_PROGRAM(Apache::Binary(), "apache2-bin");
  KX_REQUIRE_PROGRAM("curl", "curl");
  RunningServer s(1);
  ASSERT_GT(s.Port(), 0);
  KXTest::TempDir dir;
  Apache apache;
  ASSERT_TRUE(apache.Start(dir, s.Port())) << KXTest::ReadFile(dir.File("error.log"));

  auto get = KXTest::Run({"curl", "-s", "-i", "--max-time", "10", apache.Url("/session")});
  EXPECT_EQ(get.out.substr(0, 15), "HTTP/1.1 200 OK") << get.out << KXTest::ReadFile(dir.File("error.log"));
  EXPECT_EQ(Body(get.out), "Hello");
  EXPECT_EQ(SessionOf(get.out).size(), 36u);

  std::string body(20000, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 131) >> 3);
  KXTest::WriteFile(dir.File("body"), body);
  auto post = KXTest::Run({"curl", "-s", "--max-time", "10", "-H", "Expect:", "--data-binary", "@" + dir.File("body"),
                           "-o", dir.File("answer"), apache.Url("/echo")});
  ASSERT_EQ(post.status, 0);
  KXTest::WriteFile(dir.File("expected"), "user=\n" + body);
  auto sums = KXTest::Run({"sha256sum", dir.File("answer"), dir.File("expected")});
  ASSERT_EQ(sums.status, 0);
  size_t newline = sums.out.find('\n');
  EXPECT_EQ(sums.out.substr(0, 64), sums.out.substr(newline + 1, 64)) << sums.out;

  auto missing = KXTest::Run({"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", apache.Url("/nowhere")});
  EXPECT_EQ(missing.out, "404");
  // The CPing before each request (ping=2) was answered: no AJP error logged.
  std::string log = KXTest::ReadFile(dir.File("error.log"));
  EXPECT_EQ(log.find("CPING"), std::string::npos) << log;
  EXPECT_EQ(log.find(":error]"), std::string::npos) << log;
}

}  // namespace
