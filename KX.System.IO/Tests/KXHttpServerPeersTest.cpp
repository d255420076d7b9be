// The embedded server among peers that misbehave, on the loopback: a thousand
// idle connections, a hundred that send their heads a byte at a time, bodies
// that trickle and clients that never read a large answer, beside a normal
// client whose every request must be answered within a second. Trickling
// bytes never keeps a connection: the pace cuts it however often a byte
// comes; a client that takes nothing is cut by the send deadline.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>

#include "KXHttpServerTestKit.h"

using namespace KXHttpServerTest;

namespace {

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Both ends of every connection live in this process.
testing::AssertionResult EnoughDescriptors(rlim_t wanted) {
  rlimit limit;
  getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur < wanted) {
    limit.rlim_cur = std::min(wanted, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
  }
  if (limit.rlim_cur >= wanted) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the test holds " << wanted << " sockets; this machine allows "
                                     << limit.rlim_max << " descriptors (ulimit -Hn)";
}

// A connection that takes in little and reads nothing.
int Deaf(int port, std::string const& request) {
  int fd = Connect(port, 4096);
  if (fd >= 0) SendAll(fd, request);
  return fd;
}

TEST(KXHttpServerPeers, IdleSlowAndDeafPeersDoNotDelayOthers) {
  ASSERT_TRUE(EnoughDescriptors(4096));
  RunningServer s(0, nullptr, 10000, [](KXHttpServer& server) {
    // Only the clients that never read are to be cut during the test.
    server.ratePeriod = 20000;
    server.sendTimeout = 1500;
    server.maxWorkers = 16;
  });
  int port = s.Port();
  ASSERT_GT(port, 0);

  std::vector<int> idle, slowHeads, slowBodies, deaf;
  for (int i = 0; i < 1000; ++i) idle.push_back(Connect(port));
  for (int i = 0; i < 100; ++i) {
    slowHeads.push_back(Connect(port));
    SendAll(slowHeads.back(), "GET /hello HTTP/1.1\r\nX-Slow: ");
  }
  for (int i = 0; i < 10; ++i) {
    slowBodies.push_back(Connect(port));
    SendAll(slowBodies.back(), i % 2 ? "POST /echo HTTP/1.1\r\nContent-Length: 16777216\r\n\r\n"
                                     : "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1000000\r\n");
  }
  // Answers of 32 MiB, streamed, that nobody reads.
  for (int i = 0; i < 6; ++i) deaf.push_back(Deaf(port, "GET /stream?n=33554432 HTTP/1.1\r\n\r\n"));
  for (auto const* group : {&idle, &slowHeads, &slowBodies, &deaf})
    for (int fd : *group) ASSERT_GE(fd, 0);

  std::atomic<bool> done{false};
  std::thread trickle([&] {
    while (!done) {
      for (int fd : slowHeads) SendAll(fd, "a");
      for (int fd : slowBodies) SendAll(fd, "b");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });

  // A normal client, one request after the other, for two seconds.
  auto start = Clock::now();
  int answered = 0;
  int64_t slowest = 0;
  while (MsSince(start) < 2000) {
    auto sent = Clock::now();
    std::string answer = Exchange(port, "GET /hello HTTP/1.1\r\n\r\n");
    slowest = std::max(slowest, MsSince(sent));
    ASSERT_EQ(Body(answer), "Hello") << answer;
    ++answered;
  }
  EXPECT_LT(slowest, 1000);
  EXPECT_GE(answered, 20);

  // The deaf clients were cut by the send deadline; the idle and slow peers
  // are all still open, and hold no worker.
  KXInteger open = -1;
  for (int i = 0; i < 300 && open != 1110; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    open = s.server.requestsInProgress;
  }
  EXPECT_EQ(open, 1110);
  for (int fd : deaf) EXPECT_TRUE(ClosedWithin(fd, 2000));

  done = true;
  trickle.join();
  for (auto const* group : {&idle, &slowHeads, &slowBodies, &deaf})
    for (int fd : *group) close(fd);
}

TEST(KXHttpServerPeers, TricklingIsCutByThePaceNotKeptByEachByte) {
  RunningServer s(0, nullptr, 10000, [](KXHttpServer& server) {
    server.ratePeriod = 300;
    server.minRate = 1024;
  });
  int port = s.Port();
  ASSERT_GT(port, 0);
  struct Case {
    char const* name;
    std::string start;
  } const cases[] = {
      {"a head", "GET /hello HTTP/1.1\r\nX-Slow: "},
      {"a body by length", "POST /echo HTTP/1.1\r\nContent-Length: 16777216\r\n\r\n"},
      {"a chunked body", "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1000000\r\n"},
  };
  for (Case const& c : cases) {
    int fd = Connect(port);
    ASSERT_GE(fd, 0);
    SendAll(fd, c.start);
    auto start = Clock::now();
    bool closed = false;
    // A byte every 20 ms: far below the pace, however regular.
    while (!closed && MsSince(start) < 5000) {
      SendAll(fd, "x");
      closed = ClosedWithin(fd, 20);
    }
    int64_t elapsed = MsSince(start);
    EXPECT_TRUE(closed) << c.name;
    EXPECT_GE(elapsed, 250) << c.name;
    EXPECT_LT(elapsed, 2000) << c.name;  // long before the whole deadlines (10 s and 60 s)
    close(fd);
  }
  // A body that keeps the pace arrives whole.
  std::string body(1 << 20, 'z');
  std::string answer = Exchange(port, "POST /echo HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
                                          "\r\n\r\n" + body);
  EXPECT_EQ(Body(answer), "user=\n" + body);
}

}  // namespace
