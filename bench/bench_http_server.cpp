// The embedded web server against nginx serving the same small page on the
// loopback: one client thread per benchmark thread sends a GET on a new
// connection and reads the answer to its end (both servers close after each
// answer), so both are measured the same way; items per second is requests
// per second. nginx runs only when /usr/sbin/nginx is installed.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "KXHttpServer.h"
#include "KXMainThreadSection.h"

namespace {

char const kPage[] = "<html><body>Hello from the loopback</body></html>\n";

// One GET on a new connection, read to the server's close: the bytes read.
size_t Get(int port, char const* path) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  size_t total = 0;
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    std::string request = std::string("GET ") + path + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      char buffer[4096];
      ssize_t n;
      while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) total += static_cast<size_t>(n);
    }
  }
  close(fd);
  return total;
}

class Page : public KXObject {
 public:
  int Serve(KXHttpServer::Request& request) {
    if (request.Response(200, u"OK", u"text/html", sizeof kPage - 1)) return 1;
    return request.output->Write(kPage, sizeof kPage - 1);
  }
};

struct Embedded {
  Embedded() {
    {
      KXMainThreadUnsafeScope section;
      server.AddHandler(u"/page.html", R<KXObject>(&page), KXHttpServer::Handles(&Page::Serve));
    }
    thread = std::thread([this] {
      {
        KXMainThreadUnsafeScope section;
        (void)server.Run(0, 10, KXHttpServer::ProtocolHTTP, KXIPV4::Null);
      }
      KXMainThreadSectionThreadEnd();
    });
    for (int i = 0; i < 500 && Port() <= 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  int Port() {
    KXMainThreadUnsafeScope section;
    return server.GetPort();
  }
  Page page;
  KXHttpServer server;
  std::thread thread;
};

Embedded& GetEmbedded() {
  static auto* embedded = new Embedded;
  return *embedded;
}

// nginx with the page in a private folder, killed at exit.
struct Nginx {
  Nginx() {
    if (access("/usr/sbin/nginx", X_OK) != 0) return;
    char folder[] = "/tmp/kxbenchnginxXXXXXX";
    if (!mkdtemp(folder)) return;
    dir = folder;
    std::ofstream(dir + "/page.html") << kPage;
    port = 20000 + static_cast<int>(getpid() % 20000);
    std::ofstream(dir + "/nginx.conf")
        << "daemon off; master_process off; worker_processes 1;\npid " << dir << "/nginx.pid;\nerror_log " << dir
        << "/error.log;\nevents { worker_connections 256; }\nhttp {\n access_log off;\n client_body_temp_path " << dir
        << "; proxy_temp_path " << dir << "; fastcgi_temp_path " << dir << "; uwsgi_temp_path " << dir
        << "; scgi_temp_path " << dir << ";\n server { listen 127.0.0.1:" << port << "; root " << dir << "; }\n}\n";
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      execl("/usr/sbin/nginx", "nginx", "-p", dir.c_str(), "-c", (dir + "/nginx.conf").c_str(), "-e",
            (dir + "/error.log").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 100 && Get(port, "/page.html") == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ~Nginx() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (dir.empty()) return;
    for (char const* name : {"/page.html", "/nginx.conf", "/error.log", "/nginx.pid"}) unlink((dir + name).c_str());
    rmdir(dir.c_str());
  }
  std::string dir;
  int port = 0;
  pid_t pid = -1;
};

Nginx& GetNginx() {
  static Nginx nginx;
  return nginx;
}

void BM_EmbeddedServer_SmallPage(benchmark::State& state) {
  int port = GetEmbedded().Port();
  for (auto _ : state) {
    if (Get(port, "/page.html") == 0) state.SkipWithError("no answer");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmbeddedServer_SmallPage)->Threads(1)->Threads(8)->UseRealTime();

void BM_Nginx_SmallPage(benchmark::State& state) {
  Nginx& nginx = GetNginx();
  if (nginx.pid <= 0) {
    state.SkipWithError("nginx is not installed");
    return;
  }
  for (auto _ : state) {
    if (Get(nginx.port, "/page.html") == 0) state.SkipWithError("no answer");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Nginx_SmallPage)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
