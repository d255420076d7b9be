#pragma once
// Loopback servers for the HTTP tests, started and stopped by the tests
// themselves: the Python test server, plain or TLS (its script and data are
// in KX.System.IO/Tests/Data), nginx serving static files with Basic
// authentication and a redirect, and a test certificate authority made with
// openssl. Each server dies with the test process.

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "KXTestKit.h"

namespace KXHttpTest {

inline std::string DataFile(std::string const& name) {
  return std::string(KX_SOURCE_DIR) + "/KX.System.IO/Tests/Data/" + name;
}

/// A free loopback port (free when asked; the caller binds it soon after).
inline int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  return ntohs(a.sin_port);
}

/// A connected loopback socket, or -1; receiveBuffer (bytes, 0: the
/// system's) makes a client that takes in little.
inline int Connect(int port, int receiveBuffer = 0) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

inline bool CanConnect(int port) {
  int fd = Connect(port);
  if (fd < 0) return false;
  close(fd);
  return true;
}

/// A child process that is killed when this object ends or the test dies.
class Process {
 public:
  Process() = default;
  Process(Process const&) = delete;
  Process& operator=(Process const&) = delete;
  ~Process() { Stop(); }

  /// Starts argv; with readPort, waits for its "PORT <n>" line.
  bool Start(std::vector<std::string> const& argv, bool readPort) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    std::vector<char*> args;
    for (std::string const& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    _pid = fork();
    if (_pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(out[1], 1);
      execv(args[0], args.data());
      _exit(127);
    }
    close(out[1]);
    if (_pid < 0) {
      close(out[0]);
      return false;
    }
    if (!readPort) {
      close(out[0]);
      return true;
    }
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    if (line.compare(0, 5, "PORT ") != 0) return false;
    port = std::stoi(line.substr(5));
    return true;
  }

  /// Whether the process has ended already (it is then reaped).
  bool Exited() {
    if (_pid <= 0) return true;
    if (waitpid(_pid, nullptr, WNOHANG) != _pid) return false;
    _pid = -1;
    return true;
  }

  void Stop() {
    if (_pid <= 0) return;
    kill(_pid, SIGKILL);
    waitpid(_pid, nullptr, 0);
    _pid = -1;
  }

  int port = 0;

 private:
  pid_t _pid = -1;
};

/// The Python test server, plain or (with a certificate and key) TLS.
class PythonServer : public Process {
 public:
  bool Start(std::string const& cert = "", std::string const& key = "") {
    std::vector<std::string> argv{"/usr/bin/python3", DataFile("kx_http_test_server.py")};
    if (!cert.empty()) argv.insert(argv.end(), {"--tls", cert, key});
    return Process::Start(argv, true);
  }
  std::string Url(std::string const& path, char const* scheme = "http") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + path;
  }
};

/// nginx on a free port: /static/hello.txt, /private/secret.txt behind Basic
/// authentication (user "kx", password "s3cret"), and /old, a 302 to
/// /static/hello.txt.
class NginxServer : public Process {
 public:
  static constexpr char const* kHello = "Hello from nginx\n";
  static constexpr char const* kSecret = "the secret page\n";

  /// Whether nginx is installed (tools/packages.txt lists it).
  static bool Installed() { return access(Nginx().c_str(), X_OK) == 0; }

  /// Starts nginx; fails at once when it is not installed or ends before it
  /// listens (its error log then says why).
  bool Start(KXTest::TempDir const& dir) {
    if (!Installed()) return false;
    std::string root = dir.File("www");
    KXTest::Run({"mkdir", "-p", root + "/static", root + "/private", dir.File("tmp")});
    KXTest::WriteFile(root + "/static/hello.txt", kHello);
    KXTest::WriteFile(root + "/private/secret.txt", kSecret);
    KXTest::WriteFile(dir.File("htpasswd"), "kx:{PLAIN}s3cret\n");
    for (int attempt = 0; attempt < 5; ++attempt) {
      port = FreePort();
      std::string t = dir.File("tmp");
      KXTest::WriteFile(dir.File("nginx.conf"),
                        "daemon off; master_process off; worker_processes 1;\n"
                        "pid " + dir.File("nginx.pid") + ";\nerror_log " + dir.File("error.log") + ";\n"
                        "events { worker_connections 64; }\n"
                        "http {\n access_log off;\n"
                        " client_body_temp_path " + t + "; proxy_temp_path " + t + "; fastcgi_temp_path " + t +
                        "; uwsgi_temp_path " + t + "; scgi_temp_path " + t + ";\n"
                        " server {\n  listen 127.0.0.1:" + std::to_string(port) + ";\n  root " + root + ";\n"
                        "  location /private/ { auth_basic \"kx\"; auth_basic_user_file " + dir.File("htpasswd") +
                        "; }\n  location = /old { return 302 /static/hello.txt; }\n }\n}\n");
      if (!Process::Start({Nginx(), "-p", dir.Path(), "-c", dir.File("nginx.conf"), "-e", dir.File("error.log")},
                          false))
        return false;
      for (int i = 0; i < 100 && !Exited(); ++i) {
        if (CanConnect(port)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      // Ended at once: another program took the port first, or nginx cannot
      // run here at all (then the next attempts end the same way, quickly).
      Stop();
    }
    return false;
  }
  std::string Url(std::string const& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
  static std::string Nginx() { return "/usr/sbin/nginx"; }
};

/// A certificate authority and a server certificate for 127.0.0.1 and
/// localhost, made with openssl in the folder.
struct TestCertificates {
  std::string ca, cert, key;
  bool Make(KXTest::TempDir const& dir) {
    ca = dir.File("ca.pem");
    cert = dir.File("server.pem");
    key = dir.File("server.key");
    std::string caKey = dir.File("ca.key"), csr = dir.File("server.csr"), ext = dir.File("san.ext");
    KXTest::WriteFile(ext, "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    return KXTest::Run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caKey, "-out", ca,
                        "-subj", "/CN=KX Test CA", "-days", "2"})
                   .status == 0 &&
           KXTest::Run({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj",
                        "/CN=127.0.0.1"})
                   .status == 0 &&
           KXTest::Run({"openssl", "x509", "-req", "-in", csr, "-CA", ca, "-CAkey", caKey, "-CAcreateserial", "-out",
                        cert, "-days", "2", "-extfile", ext})
                   .status == 0;
  }
};

}  // namespace KXHttpTest
