// Child output and socket streams: the cost of copying a child's output in
// the 16-byte pieces that the process wait reads, against a plain pipe read
// in 64 KB pieces; and socket-stream writes of 16 bytes, which the stream
// coalesces into 1,400-byte sends, against a raw send per 16 bytes.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "KXMainThreadSection.h"
#include "KXProcess.h"
#include "KXServerSocket.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamSocket.h"

extern char** environ;

namespace {

constexpr char const* kBytes = "4000000";

void BM_ChildOutputThroughWait(benchmark::State& state) {
  KXMainThreadUnsafeScope section;
  KXTList<KXString> arguments, environment;
  arguments.Add(KXString(u"-c"));
  arguments.Add(KXString(u"4000000"));
  arguments.Add(KXString(u"/dev/zero"));
  for (auto _ : state) {
    KXProcess p;
    KXStreamBufferMemory out;
    int code = 0;
    if (p.Start(KXFilePath(u"/usr/bin/head"), arguments, environment, KXFilePath()) ||
        p.Wait(code, 0, R<KXStream>(&out)) || out.GetSize64() != 4000000) {
      state.SkipWithError("child failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * 4000000);
}
BENCHMARK(BM_ChildOutputThroughWait)->Unit(benchmark::kMillisecond);

void BM_ChildOutputRawPipe(benchmark::State& state) {
  std::vector<char> buffer(65536);
  for (auto _ : state) {
    int ends[2];
    if (pipe(ends)) break;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    char const* argv[] = {"head", "-c", kBytes, "/dev/zero", nullptr};
    pid_t pid;
    posix_spawn(&pid, "/usr/bin/head", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    size_t total = 0;
    ssize_t n;
    while ((n = read(ends[0], buffer.data(), buffer.size())) > 0) total += static_cast<size_t>(n);
    close(ends[0]);
    waitpid(pid, nullptr, 0);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * 4000000);
}
BENCHMARK(BM_ChildOutputRawPipe)->Unit(benchmark::kMillisecond);

// A connected pair over loopback whose far end a thread drains.
struct Loopback {
  KXServerSocket server;
  KXStreamSocket client, peer;
  std::thread drain;
  bool ok = false;
  Loopback() {
    int accepted = 0;
    ok = server.Open(0, KXIPV4::localhost) == 0 && client.Open(u"127.0.0.1", server.GetPort()) == 0 &&
         server.Accept(R<KXStreamSocket>(&peer), 1000, accepted) == 0 && accepted;
    if (ok)
      drain = std::thread([this] {
        unsigned char block[65536];
        unsigned done;
        while (peer.Read(block, sizeof block, done) == 0) {
        }
      });
  }
  ~Loopback() {
    (void)client.Close();  // the benchmark is over; nothing waits for the last bytes
    if (drain.joinable()) drain.join();
  }
};

void BM_SocketStreamWrites16(benchmark::State& state) {
  Loopback pair;
  if (!pair.ok) return state.SkipWithError("no loopback");
  unsigned char piece[16] = {};
  for (auto _ : state)
    for (int i = 0; i < 1000; ++i)
      if (pair.client.Write(piece, sizeof piece)) return state.SkipWithError("write failed");
  (void)pair.client.FlushWrite();
  state.SetBytesProcessed(state.iterations() * 16000);
}
BENCHMARK(BM_SocketStreamWrites16);

void BM_RawSend16(benchmark::State& state) {
  // The same loopback TCP connection, written with one send per 16 bytes.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof where;
  if (bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where) || listen(listener, 1) ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&where), &length))
    return state.SkipWithError("no listener");
  int client = socket(AF_INET, SOCK_STREAM, 0);
  if (connect(client, reinterpret_cast<sockaddr*>(&where), sizeof where)) return state.SkipWithError("no connection");
  int peer = accept(listener, nullptr, nullptr);
  std::thread drain([&] {
    char block[65536];
    while (read(peer, block, sizeof block) > 0) {
    }
  });
  unsigned char piece[16] = {};
  for (auto _ : state)
    for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(send(client, piece, sizeof piece, MSG_NOSIGNAL));
  shutdown(client, SHUT_RDWR);
  close(client);
  drain.join();
  close(peer);
  close(listener);
  state.SetBytesProcessed(state.iterations() * 16000);
}
BENCHMARK(BM_RawSend16);

}  // namespace
