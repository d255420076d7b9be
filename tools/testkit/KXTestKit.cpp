#include "KXTestKit.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

extern char** environ;

namespace KXTest {

RunResult Run(std::vector<std::string> const& argv, std::string const& input) {
  RunResult r;
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  std::vector<char*> args;
  for (auto const& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (rc != 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    r.err = std::string("spawn failed: ") + std::strerror(rc);
    return r;
  }
  size_t written = 0;
  if (input.empty()) {
    close(in[1]);
    in[1] = -1;
  } else {
    fcntl(in[1], F_SETFL, O_NONBLOCK);
  }
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    pollfd fds[3];
    int nfds = 0;
    if (outOpen) fds[nfds++] = {out[0], POLLIN, 0};
    if (errOpen) fds[nfds++] = {err[0], POLLIN, 0};
    if (in[1] >= 0) fds[nfds++] = {in[1], POLLOUT, 0};
    if (poll(fds, static_cast<nfds_t>(nfds), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < nfds; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == in[1]) {
        ssize_t w = write(in[1], input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        if (w < 0 || written == input.size()) {
          close(in[1]);
          in[1] = -1;
        }
        continue;
      }
      char buffer[65536];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        if (fds[i].fd == out[0]) outOpen = false;
        else errOpen = false;
        continue;
      }
      (fds[i].fd == out[0] ? r.out : r.err).append(buffer, static_cast<size_t>(n));
    }
  }
  if (in[1] >= 0) close(in[1]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  r.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

std::string ProbePath() { return KXPROBE_PATH; }

RunResult Probe(std::vector<std::string> const& args, std::string const& input) {
  std::vector<std::string> argv{ProbePath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv, input);
}

int StartProbe(std::vector<std::string> const& args, std::string const& inputPath) {
  std::vector<std::string> argv{ProbePath()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(inputPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0 || dup2(in, 0) < 0) _exit(126);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  return pid;
}

bool KillProbeAfter(std::vector<std::string> const& args, std::string const& inputPath, long delayUs) {
  pid_t pid = StartProbe(args, inputPath);
  if (pid < 0) return false;
  int status = 0;
  for (long waited = 0;; waited += 200) {
    if (waitpid(pid, &status, WNOHANG) == pid) return false;
    if (waited >= delayUs) break;
    usleep(static_cast<useconds_t>(std::min(200L, delayUs - waited)));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

int KillProbeRuns(int runs, std::string const& inputPath,
                  std::function<std::vector<std::string>(int)> const& prepare, std::function<void(int)> const& check) {
  auto since = [](std::chrono::steady_clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
  };
  // The shortest of the runs that reached their end is the length of a run.
  long whole = 10000000;
  for (int i = 0; i < 3; ++i) {
    auto start = std::chrono::steady_clock::now();
    if (!KillProbeAfter(prepare(0), inputPath, whole)) whole = std::min(whole, since(start));
  }
  std::mt19937 random(static_cast<unsigned>(runs));
  int killed = 0;
  for (int n = 1; n <= runs; ++n) {
    std::vector<std::string> args = prepare(n);
    long step = whole / runs;
    long delay = n == 1 ? 0 : step * (n - 1) + static_cast<long>(random() % static_cast<unsigned>(step + 1));
    auto start = std::chrono::steady_clock::now();
    if (KillProbeAfter(args, inputPath, delay))
      ++killed;
    else
      whole = std::min(whole, since(start));
    check(n);
  }
  return killed;
}

bool HasProgram(std::string const& name) {
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0;
  char const* path = getenv("PATH");
  std::stringstream ss(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(ss, dir, ':'))
    if (access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

ScopedLocale::ScopedLocale(char const* name) : _name(name), _ok(setlocale(LC_ALL, name) != nullptr) {}

ScopedLocale::~ScopedLocale() { setlocale(LC_ALL, "C"); }

TempDir::TempDir() {
  char const* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/kxtest.XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back(0);
  if (mkdtemp(buf.data())) _path = buf.data();
}

TempDir::~TempDir() {
  if (!_path.empty()) Run({"rm", "-rf", "--", _path});
}

ScopedEnv::ScopedEnv(char const* name, char const* value) : _name(name) {
  if (char const* old = getenv(name)) {
    _old = old;
    _had = true;
  }
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (_had)
    setenv(_name.c_str(), _old.c_str(), 1);
  else
    unsetenv(_name.c_str());
}

std::string ReadFile(std::string const& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void WriteFile(std::string const& path, std::string const& data) {
  std::ofstream f(path, std::ios::binary);
  f << data;
}

}  // namespace KXTest
