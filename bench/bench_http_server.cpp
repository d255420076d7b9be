// The embedded server against nginx on the loopback, in the same run.
//
// BM_WrkFileAgainstNginx: the probe's folder server (kxprobe serve, 10
// workers, as the page server runs) and nginx (one worker, keepalive_timeout
// 0) serve the same 712-byte file; wrk -t2 -c16 --latency loads each in
// turn, a few rounds apiece, and the medians of requests per second and of
// the 99th latency percentile are reported with their ratios (ours / nginx).
// Both close every connection after its answer.
//
// BM_EmbeddedServer_SmallPage and BM_Nginx_SmallPage: a page from memory
// (the dispatch path alone) against nginx, one GET per new connection from
// each benchmark thread; items per second is requests per second.
//
// nginx and wrk come from tools/packages.txt; a missing one ends its
// benchmark with an error naming the package.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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

// A private folder with the pages both servers serve, removed at exit.
struct Site {
  Site() {
    char folder[] = "/tmp/kxbenchsiteXXXXXX";
    if (!mkdtemp(folder)) return;
    dir = folder;
    std::ofstream(dir + "/page.html") << kPage;
    // 712 bytes of text, as a small page of a site.
    std::string file;
    for (int i = 0; file.size() < 712; ++i) file += "line " + std::to_string(i) + " of a small page\n";
    file.resize(712);
    std::ofstream(dir + "/file.html") << file;
  }
  ~Site() {
    if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
  }
  std::string dir;
};

Site& GetSite() {
  static Site site;
  return site;
}

// A child process killed at exit.
struct Child {
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  pid_t pid = -1;
  int port = 0;
};

// nginx on the site, closing every connection, one worker.
struct Nginx : Child {
  Nginx() {
    if (access("/usr/sbin/nginx", X_OK) != 0) return;
    std::string dir = GetSite().dir;
    port = 20000 + static_cast<int>(getpid() % 20000);
    std::ofstream(dir + "/nginx.conf")
        << "daemon off; master_process off; worker_processes 1;\npid " << dir << "/nginx.pid;\nerror_log " << dir
        << "/error.log;\nevents { worker_connections 1024; }\nhttp {\n access_log off; keepalive_timeout 0;\n"
        << " client_body_temp_path " << dir << "; proxy_temp_path " << dir << "; fastcgi_temp_path " << dir
        << "; uwsgi_temp_path " << dir << "; scgi_temp_path " << dir << ";\n server { listen 127.0.0.1:" << port
        << "; root " << dir << "; }\n}\n";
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
};

Nginx& GetNginx() {
  static Nginx nginx;
  return nginx;
}

// kxprobe serve on the site: the port it prints.
struct Probe : Child {
  Probe() {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(out[1], 1);
      execl(KXPROBE_PATH, "kxprobe", "serve", "0", GetSite().dir.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    if (line.compare(0, 5, "PORT ") == 0) port = std::stoi(line.substr(5));
  }
};

Probe& GetProbe() {
  static Probe probe;
  return probe;
}

struct WrkResult {
  double requestsPerSecond = 0;
  double p99Ms = 0;
  bool ok = false;
};

// wrk -t2 -c16 --latency for some seconds against a URL.
WrkResult Wrk(int port, int seconds) {
  std::string command = "wrk -t2 -c16 -d" + std::to_string(seconds) + "s --latency http://127.0.0.1:" +
                        std::to_string(port) + "/file.html 2>&1";
  WrkResult result;
  FILE* out = popen(command.c_str(), "r");
  if (!out) return result;
  char line[512];
  bool errors = false;
  while (std::fgets(line, sizeof line, out)) {
    double value;
    char unit[8];
    if (std::sscanf(line, " 99%% %lf%7s", &value, unit) == 2) {
      std::string u = unit;
      result.p99Ms = u == "us" ? value / 1000 : u == "s" ? value * 1000 : value;
    }
    if (std::sscanf(line, "Requests/sec: %lf", &value) == 1) result.requestsPerSecond = value;
    if (std::string(line).find("Non-2xx") != std::string::npos || std::string(line).find("Socket errors") == 0)
      errors = true;
  }
  result.ok = pclose(out) == 0 && !errors && result.requestsPerSecond > 0;
  return result;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_WrkFileAgainstNginx(benchmark::State& state) {
  if (std::system("command -v wrk > /dev/null") != 0) {
    state.SkipWithError("wrk is missing: install the Debian package wrk");
    return;
  }
  Nginx& nginx = GetNginx();
  if (nginx.pid <= 0) {
    state.SkipWithError("nginx is missing: install the Debian package nginx");
    return;
  }
  Probe& probe = GetProbe();
  if (probe.port <= 0) {
    state.SkipWithError("kxprobe serve did not start");
    return;
  }
  std::vector<double> oursRps, nginxRps, oursP99, nginxP99;
  for (auto _ : state) {
    // Rounds in turn, so that both meet the same state of the machine.
    for (int round = 0; round < 3; ++round) {
      WrkResult ours = Wrk(probe.port, 3), theirs = Wrk(nginx.port, 3);
      if (!ours.ok || !theirs.ok) {
        state.SkipWithError("wrk failed or saw errors");
        return;
      }
      oursRps.push_back(ours.requestsPerSecond);
      nginxRps.push_back(theirs.requestsPerSecond);
      oursP99.push_back(ours.p99Ms);
      nginxP99.push_back(theirs.p99Ms);
    }
  }
  state.counters["ours_rps"] = Median(oursRps);
  state.counters["nginx_rps"] = Median(nginxRps);
  state.counters["rps_ratio"] = Median(oursRps) / Median(nginxRps);
  state.counters["ours_p99_ms"] = Median(oursP99);
  state.counters["nginx_p99_ms"] = Median(nginxP99);
  state.counters["p99_ratio"] = Median(oursP99) / Median(nginxP99);
}
BENCHMARK(BM_WrkFileAgainstNginx)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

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
    state.SkipWithError("nginx is missing: install the Debian package nginx");
    return;
  }
  for (auto _ : state) {
    if (Get(nginx.port, "/page.html") == 0) state.SkipWithError("no answer");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Nginx_SmallPage)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
