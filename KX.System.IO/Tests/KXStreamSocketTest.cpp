// Socket streams and listening sockets over loopback: an echo round trip,
// write coalescing, waits, a peer that goes away, and the failures of
// streams and listeners that are not connected.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <vector>

#include "KXError.h"
#include "KXServerSocket.h"
#include "KXSocketTestKit.h"
#include "KXStreamSocket.h"
#include "KXTestErrors.h"

using namespace KXSocketTestKit;

namespace {

class KXStreamSocketTest : public testing::Test {
 protected:
  KXMainThreadUnsafeScope section;
  KXServerSocket server;

  void SetUp() override { ASSERT_EQ(server.Open(0, KXIPV4::localhost), 0); }

  // Connects client to the server and accepts the connection into peer.
  void Connect(KXStreamSocket& client, KXStreamSocket& peer) {
    ASSERT_EQ(client.Open(u"127.0.0.1", server.GetPort()), 0);
    int accepted = 0;
    ASSERT_EQ(server.Accept(R<KXStreamSocket>(&peer), 1000, accepted), 0);
    ASSERT_EQ(accepted, 1);
  }

  // Reads exactly n bytes from a stream.
  static std::vector<unsigned char> ReadExactly(KXStreamSocket& s, size_t n) {
    std::vector<unsigned char> got(n);
    size_t have = 0;
    while (have < n) {
      unsigned done = 0;
      if (s.Read(got.data() + have, static_cast<unsigned>(n - have), done)) break;
      have += done;
    }
    got.resize(have);
    return got;
  }
};

TEST_F(KXStreamSocketTest, EchoRoundTripThroughSocketStreams) {
  std::vector<unsigned char> data(200000);
  std::mt19937 random(7);
  for (auto& b : data) b = static_cast<unsigned char>(random());

  std::thread echo = InSection([&] {
    KXStreamSocket peer;
    int accepted = 0;
    if (server.Accept(R<KXStreamSocket>(&peer), 5000, accepted) || !accepted) return;
    unsigned char block[4096];
    for (;;) {
      unsigned done = 0;
      if (peer.Read(block, sizeof block, done)) break;  // the client closed
      if (peer.Write(block, done) || peer.FlushWrite()) break;
    }
  });

  KXStreamSocket client;
  ASSERT_EQ(client.Open(u"localhost", server.GetPort()), 0);
  EXPECT_EQ(client.GetTarget(), KXIPV4());  // Open does not set the target
  // Write and read in turns, so neither side's buffers fill up.
  std::vector<unsigned char> back;
  for (size_t at = 0; at < data.size(); at += 10000) {
    ASSERT_EQ(client.Write(data.data() + at, 10000), 0);
    std::vector<unsigned char> part = ReadExactly(client, 10000);
    back.insert(back.end(), part.begin(), part.end());
  }
  EXPECT_EQ(client.Close(), 0);
  Join(echo);
  EXPECT_EQ(back, data);
}

TEST_F(KXStreamSocketTest, WritesGoOutInFullBuffersAndTheRestWaitsForAFlush) {
  KXStreamSocket client, peer;
  Connect(client, peer);
  EXPECT_EQ(peer.GetTarget(), KXIPV4::localhost);

  std::vector<unsigned char> data(3000, 'x');
  ASSERT_EQ(client.Write(data.data(), 3000), 0);
  EXPECT_EQ(client.GetPending(), 200);
  EXPECT_EQ(ReadExactly(peer, 2800).size(), 2800u);
  int ready = 1;
  ASSERT_EQ(peer.WaitForData(50, ready), 0);
  EXPECT_EQ(ready, 0) << "the last 200 bytes must wait for a flush";

  // A wait flushes before it waits.
  ASSERT_EQ(client.WaitForData(0, ready), 0);
  EXPECT_EQ(client.GetPending(), 0);
  EXPECT_EQ(ReadExactly(peer, 200).size(), 200u);
}

TEST_F(KXStreamSocketTest, WaitForDataPollsAndTimesOut) {
  KXStreamSocket client, peer;
  Connect(client, peer);
  int ready = 1;
  ASSERT_EQ(client.WaitForData(0, ready), 0);
  EXPECT_EQ(ready, 0);

  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(client.WaitForData(150, ready), 0);
  auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(ready, 0);
  EXPECT_GE(waited.count(), 140);

  ASSERT_EQ(peer.Write("hi", 2), 0);
  ASSERT_EQ(peer.FlushWrite(), 0);
  ASSERT_EQ(client.WaitForData(1000, ready), 0);
  EXPECT_EQ(ready, 1);
  unsigned char got[8];
  unsigned done = 0;
  ASSERT_EQ(client.Read(got, sizeof got, done), 0);
  EXPECT_EQ(done, 2u);
}

TEST_F(KXStreamSocketTest, APeerThatClosesGivesAnErrorNotAHang) {
  KXStreamSocket client, peer;
  Connect(client, peer);
  ASSERT_EQ(peer.Write("abc", 3), 0);
  ASSERT_EQ(peer.Close(), 0);

  unsigned char got[16];
  unsigned done = 0;
  ASSERT_EQ(client.Read(got, sizeof got, done), 0);
  EXPECT_EQ(done, 3u);
  int ready = 0;
  ASSERT_EQ(client.WaitForData(1000, ready), 0);
  EXPECT_EQ(ready, 1) << "a closed connection is ready to read";
  EXPECT_EQ(client.Read(got, sizeof got, done), 1);
  EXPECT_EQ(done, 0u);
  KXError const& error = KXError::GetLastError();
  ASSERT_TRUE(error.HasKey("Read.recv"));
  EXPECT_EQ(error[0].arguments[1], u"0");

  // Sending into the closed connection fails (no signal ends the process).
  std::vector<unsigned char> block(KXStreamSocket::kBufferSize, 'y');
  int failed = 0;
  for (int i = 0; i < 1000 && !failed; ++i) failed = client.Write(block.data(), static_cast<unsigned>(block.size()));
  if (!failed) failed = client.FlushWrite();
  EXPECT_EQ(failed, 1);
  EXPECT_TRUE(KXTest::HasErrorKey("Write.send"));
}

TEST_F(KXStreamSocketTest, APeerThatVanishesMidTransferFailsTheReader) {
  KXStreamSocket client;
  std::thread peerThread = InSection([&] {
    KXStreamSocket peer;
    int accepted = 0;
    if (server.Accept(R<KXStreamSocket>(&peer), 5000, accepted) || !accepted) return;
    std::vector<unsigned char> half(5000, 'z');
    (void)peer.Write(half.data(), static_cast<unsigned>(half.size()));
    (void)peer.FlushWrite();
    // Ends here: the connection closes before the promised 10,000 bytes.
  });
  ASSERT_EQ(client.Open(u"127.0.0.1", server.GetPort()), 0);
  std::vector<unsigned char> got = ReadExactly(client, 10000);
  Join(peerThread);
  EXPECT_EQ(got.size(), 5000u);
  EXPECT_TRUE(KXTest::HasErrorKey("Read.recv"));
}

TEST_F(KXStreamSocketTest, AStreamThatIsNotConnectedFails) {
  KXStreamSocket s;
  unsigned char byte;
  unsigned done = 7;
  EXPECT_EQ(s.Read(&byte, 1, done), 1);
  EXPECT_TRUE(KXTest::HasErrorKey("Read.NoSocket"));
  int ready = 7;
  EXPECT_EQ(s.WaitForData(0, ready), 1);
  EXPECT_EQ(ready, 0);
  EXPECT_TRUE(KXTest::HasErrorKey("WaitForData.NotConnected"));

  // Bytes are taken until the buffer is full; the next one needs a socket.
  std::vector<unsigned char> block(KXStreamSocket::kBufferSize, 'a');
  EXPECT_EQ(s.Write(block.data(), static_cast<unsigned>(block.size())), 0);
  EXPECT_EQ(s.Write("b", 1), 1);
  EXPECT_TRUE(KXTest::HasErrorKey("Write.NoSocket"));
  EXPECT_EQ(s.Close(), 1);
  EXPECT_EQ(s.GetPending(), 0);
}

TEST_F(KXStreamSocketTest, OpenFailuresLeaveTheStreamNotConnected) {
  KXStreamSocket s;
  EXPECT_EQ(s.Open(u"no-such-host.invalid", 80), 1);
  EXPECT_TRUE(KXTest::HasErrorKey("Open.gethostbyname"));
  EXPECT_FALSE(s.IsConnected());

  int port = server.GetPort();
  ASSERT_EQ(server.Close(), 0);
  EXPECT_EQ(s.Open(u"127.0.0.1", port), 1);
  EXPECT_TRUE(KXTest::HasErrorKey("Open.connect"));
  EXPECT_FALSE(s.IsConnected());
}

TEST_F(KXStreamSocketTest, BothEndsKnowTheirOwnAndTheirPeersPort) {
  KXStreamSocket client, peer;
  EXPECT_EQ(client.GetLocalPort(), -1);
  EXPECT_EQ(client.GetPeerPort(), -1);
  Connect(client, peer);
  EXPECT_EQ(client.GetPeerPort(), server.GetPort());
  EXPECT_EQ(peer.GetLocalPort(), server.GetPort());
  EXPECT_EQ(peer.GetPeerPort(), client.GetLocalPort());
  EXPECT_NE(client.GetLocalPort(), server.GetPort());
}

TEST_F(KXStreamSocketTest, EveryDescriptorIsCloseOnExec) {
  KXStreamSocket client, peer;
  Connect(client, peer);
  EXPECT_TRUE(InheritableSockets().empty());
}

TEST_F(KXStreamSocketTest, ABusyPortFailsBindAndTheObjectStaysUsable) {
  KXServerSocket other;
  EXPECT_EQ(other.Open(server.GetPort(), KXIPV4::localhost), 1);
  KXError const& error = KXError::GetLastError();
  ASSERT_TRUE(error.HasKey("Open.bind"));
  EXPECT_EQ(error[0].arguments[1], KXString::Format(server.GetPort()));
  EXPECT_FALSE(other.IsOpen());
  EXPECT_EQ(other.Open(0, KXIPV4::localhost), 0);
  EXPECT_TRUE(other.IsOpen());
  EXPECT_EQ(other.Open(70000, KXIPV4::localhost), 1);
  EXPECT_TRUE(KXTest::HasErrorKey("Open.BadPort"));
}

TEST_F(KXStreamSocketTest, AcceptWithATimeOutAndNoClientAcceptsNothing) {
  KXStreamSocket client;
  int accepted = 1;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(server.Accept(R<KXStreamSocket>(&client), 100, accepted), 0);
  auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(accepted, 0);
  EXPECT_GE(waited.count(), 90);
  EXPECT_LT(waited.count(), 2000);
}

TEST_F(KXStreamSocketTest, AcceptRefusesAConnectedStreamAndAClosedSocket) {
  KXStreamSocket client, peer;
  Connect(client, peer);
  int accepted = 1;
  EXPECT_EQ(server.Accept(R<KXStreamSocket>(&peer), 10, accepted), 1);
  EXPECT_EQ(accepted, 0);
  EXPECT_TRUE(KXTest::HasErrorKey("Accept.ClientAlreadyConnected"));
  EXPECT_TRUE(server.IsOpen());
  EXPECT_EQ(server.Accept(R<KXStreamSocket>(), 10, accepted), 1);
  EXPECT_TRUE(KXTest::HasErrorKey("Accept.NoClient"));

  // The listener still works.
  KXStreamSocket client2, peer2;
  Connect(client2, peer2);

  ASSERT_EQ(server.Close(), 0);
  KXStreamSocket other;
  EXPECT_EQ(server.Accept(R<KXStreamSocket>(&other), 10, accepted), 1);
  EXPECT_TRUE(KXTest::HasErrorKey("Accept.NoSocket"));
}

TEST_F(KXStreamSocketTest, ClosingFromAnotherThreadEndsAWaitingAccept) {
  for (int timeout : {0, 60000}) {
    SCOPED_TRACE(timeout);
    KXServerSocket listener;
    ASSERT_EQ(listener.Open(0, KXIPV4::localhost), 0);
    std::thread closer = InSection([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      listener.Close();
    });
    KXStreamSocket client;
    int accepted = 1;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(listener.Accept(R<KXStreamSocket>(&client), timeout, accepted), 0);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(accepted, 0);
    EXPECT_LT(waited, std::chrono::seconds(10));
    Join(closer);
  }
}

}  // namespace
