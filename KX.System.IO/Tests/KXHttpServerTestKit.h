#pragma once
// Helpers of the embedded server's tests: a server run on its own thread on a
// free loopback port, a small site of handlers and forms, raw socket clients
// and curl.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "KXError.h"
#include "KXHttpServer.h"
#include "KXHttpTestServers.h"
#include "KXMainThreadSection.h"
#include "KXSocketTestKit.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamFile.h"
#include "KXTestKit.h"
#include "KXTestText.h"

namespace KXHttpServerTest {

using KXTest::Utf8;
using KXTest::FromUtf8;

/// Handlers and a form of a small site.
class Site : public KXObject {
 public:
  /// "/hello": a fixed text.
  int Hello(KXHttpServer::Request& request) {
    static char const kBody[] = "Hello";
    if (request.Response(200, u"OK", u"text/plain", 5)) return 1;
    return request.output->Write(kBody, 5);
  }
  /// "/session": as "/hello", in a session (made when the request has none).
  int Session(KXHttpServer::Request& request) {
    if (!server || !server->UseSession(request)) return 1;
    return Hello(request);
  }
  /// "/echo": the user, then the body as it came.
  int Echo(KXHttpServer::Request& request) {
    std::string body = "user=" + Utf8(request.user) + "\n";
    body.append(reinterpret_cast<char const*>(request.input->GetBuffer()),
                static_cast<size_t>(request.input->GetSize64()));
    if (request.Response(200, u"OK", u"application/octet-stream", static_cast<KXInteger>(body.size()))) return 1;
    return request.output->Write(body.data(), static_cast<unsigned>(body.size()));
  }
  /// "/big": n bytes of a pattern, n from the query.
  int Big(KXHttpServer::Request& request) {
    KXTDictionary<KXString, KXString> params;
    request.method = KXHttpMethod::GET;
    KXHttpDecodeForm(request.url.SubKXString(request.url.Find(u'?') + 1), params);
    int n = params.Get(u"n").ToInt();
    std::string body(static_cast<size_t>(n), 'x');
    for (int i = 0; i < n; ++i) body[static_cast<size_t>(i)] = static_cast<char>('a' + i % 26);
    if (request.Response(200, u"OK", u"text/plain", n)) return 1;
    return n ? request.output->Write(body.data(), static_cast<unsigned>(n)) : 0;
  }
  /// "/stream": n bytes of a pattern, n from the query, written in pieces
  /// of 64 KiB as a file is streamed.
  int Stream(KXHttpServer::Request& request) {
    KXTDictionary<KXString, KXString> params;
    KXHttpDecodeForm(request.url.SubKXString(request.url.Find(u'?') + 1), params);
    int n = params.Get(u"n").ToInt();
    if (request.Response(200, u"OK", u"application/octet-stream", n)) return 1;
    std::string piece(65536, 'x');
    for (int done = 0; done < n; done += static_cast<int>(piece.size()))
      if (request.output->Write(piece.data(), static_cast<unsigned>(std::min<size_t>(piece.size(), n - done)))) return 1;
    return 0;
  }
  /// "/missing": fails to open a file that is not there, whose path is in the error.
  int Missing(KXHttpServer::Request&) {
    KXStreamFile file;
    return file.OpenRead(KXFilePath(u"/nonexistent-kx-folder/secret/file.txt"));
  }
  /// "/fail": fails with an error of its own.
  int Fail(KXHttpServer::Request&) {
    KXError::SetNonSystemError("KX.System.IO/Tests/KXHttpServerTest", 42, "Site.Broken") << KXString(u"x");
    return 1;
  }
  /// Form "greet": echoes "name" in the message and "to" as the redirection.
  int Greet(KXHttpServer::Request const& request, KXHttpServer::FormOutput& output) {
    std::string title = "Hi <b>" + Utf8(request.user) + "</b>";
    (void)output.title.Write(title.data(), static_cast<unsigned>(title.size()));
    KXString::UTF8 message(output.params.Get(u"name"));
    (void)output.message.Write(message.Get(), static_cast<unsigned>(message.Length()));
    KXString::UTF8 to(output.params.Get(u"to"));
    (void)output.redirect.Write(to.Get(), static_cast<unsigned>(to.Length()));
    return 0;
  }

  /// The server that serves the site.
  KXHttpServer* server = nullptr;
};

/// A server with the site, running on its own thread until the end of the object.
class RunningServer {
 public:
  /// configure sets the server's numbers before it runs.
  explicit RunningServer(int protocol = 0, KXSecPO* principals = nullptr, int readTimeout = 10000,
                         std::function<void(KXHttpServer&)> const& configure = {}, int threads = 4) {
    Setup(principals, readTimeout);
    if (configure) {
      KXMainThreadUnsafeScope section;
      configure(server);
    }
    _thread = KXSocketTestKit::InSection([this, protocol, threads] {
      result = server.Run(0, threads, protocol, KXIPV4::Null);
      if (result) error = KXError::GetLastError().GetShortMessage();
    });
    for (int i = 0; i < 500 && Port() <= 0 && result != 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  void Setup(KXSecPO* principals, int readTimeout) {
    KXMainThreadUnsafeScope section;
    server.readTimeout = readTimeout;
    server.SetPrincipals(principals);
    site.server = &server;
    server.AddHandler(u"/hello", R<KXObject>(&site), KXHttpServer::Handles(&Site::Hello));
    server.AddHandler(u"/session", R<KXObject>(&site), KXHttpServer::Handles(&Site::Session));
    server.AddHandler(u"/echo", R<KXObject>(&site), KXHttpServer::Handles(&Site::Echo));
    server.AddHandler(u"/private/", R<KXObject>(&site), KXHttpServer::Handles(&Site::Echo));
    server.AddHandler(u"/big", R<KXObject>(&site), KXHttpServer::Handles(&Site::Big));
    server.AddHandler(u"/stream", R<KXObject>(&site), KXHttpServer::Handles(&Site::Stream));
    server.AddHandler(u"/missing", R<KXObject>(&site), KXHttpServer::Handles(&Site::Missing));
    server.AddHandler(u"/fail", R<KXObject>(&site), KXHttpServer::Handles(&Site::Fail));
    server.AddForm(u"greet", R<KXObject>(&site), KXHttpServer::Forms(&Site::Greet));
  }
  ~RunningServer() {
    {
      KXMainThreadUnsafeScope section;
      server.Stop();
    }
    _thread.join();
  }
  RunningServer(RunningServer const&) = delete;
  RunningServer& operator=(RunningServer const&) = delete;

  int Port() {
    KXMainThreadUnsafeScope section;
    return server.GetPort();
  }
  std::string Url(std::string const& path) { return "http://127.0.0.1:" + std::to_string(Port()) + path; }

  Site site;
  KXHttpServer server;
  int result = -1;
  KXString error;

 private:
  std::thread _thread;
};

using KXHttpTest::Connect;

inline void SendAll(int fd, std::string const& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

/// Everything the peer sends until it closes or timeoutMs pass without a byte.
inline std::string ReceiveAll(int fd, int timeoutMs = 5000) {
  std::string got;
  char buffer[65536];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) break;
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

/// Whether the peer closed the connection within ms (bytes it sent are read
/// and dropped).
inline bool ClosedWithin(int fd, int ms) {
  auto start = std::chrono::steady_clock::now();
  char buffer[4096];
  for (;;) {
    auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (spent.count() >= ms) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms - static_cast<int>(spent.count())) <= 0) continue;
    if (recv(fd, buffer, sizeof buffer, 0) <= 0) return true;
  }
}

/// Sends bytes on a new connection and returns the whole answer.
inline std::string Exchange(int port, std::string const& bytes) {
  int fd = Connect(port);
  if (fd < 0) return "no connection";
  SendAll(fd, bytes);
  std::string answer = ReceiveAll(fd);
  close(fd);
  return answer;
}

/// The value of a header in an answer ("" when absent), name in any case.
inline std::string Header(std::string const& answer, std::string const& name) {
  std::string lower = answer, wanted = name + ":";
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  for (char& c : wanted) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  size_t at = lower.find("\n" + wanted);
  if (at == std::string::npos) return "";
  at += wanted.size() + 1;
  size_t end = answer.find_first_of("\r\n", at);
  std::string value = answer.substr(at, end - at);
  while (!value.empty() && value[0] == ' ') value.erase(0, 1);
  return value;
}

inline std::string Body(std::string const& answer) {
  size_t at = answer.find("\r\n\r\n");
  return at == std::string::npos ? "" : answer.substr(at + 4);
}

/// The session key of an answer's "set-cookie".
inline std::string SessionOf(std::string const& answer) {
  std::string cookie = Header(answer, "set-cookie");
  size_t at = cookie.find("sessionid=");
  return at == std::string::npos ? "" : cookie.substr(at + 10, 36);
}

}  // namespace KXHttpServerTest
