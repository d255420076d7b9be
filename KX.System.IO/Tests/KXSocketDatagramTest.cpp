// Datagrams to the local machine: the size limit, empty content, the
// wildcard destination and the failures.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "KXError.h"
#include "KXIPV4.h"
#include "KXSocketDatagram.h"
#include "KXSocketTestKit.h"
#include "KXStreamBufferMemory.h"
#include "KXTestErrors.h"

namespace {

// A UDP socket bound to 127.0.0.1 at a free port.
class Receiver {
 public:
  Receiver() {
    fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = KXIPV4::localhost.ToNetwork();
    bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where);
    socklen_t length = sizeof where;
    getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length);
    port = ntohs(where.sin_port);
  }
  ~Receiver() { close(fd); }

  // The next datagram, or "<none>" when none comes within a second.
  std::string Next() {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 1000) != 1) return "<none>";
    char buffer[4096];
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    return n < 0 ? "<error>" : std::string(buffer, static_cast<size_t>(n));
  }

  int fd;
  unsigned port;
};

// A stream whose reads fail.
class BrokenStream : public KXStream {
 public:
  int Write(void const*, unsigned) override { return 0; }
  int Read(void*, unsigned, unsigned& done) override {
    done = 0;
    KXError::SetNonSystemError("KX.System.IO/Tests/BrokenStream", __LINE__, "Read.Broken");
    return 1;
  }
};

int Send(Receiver& to, std::string const& content, bool wildcard = false) {
  KXStreamBufferMemory stream;
  if (!content.empty() && stream.Write(content.data(), static_cast<unsigned>(content.size()))) return -1;
  if (stream.SetPos64(0)) return -1;
  return KXSocketDatagram::SendMessage(to.port, stream, wildcard);
}

TEST(KXSocketDatagramTest, ContentUpTo1499BytesGoesOutAsOneDatagram) {
  Receiver to;
  for (size_t size : {size_t(0), size_t(1), size_t(1400), size_t(1499)}) {
    SCOPED_TRACE(size);
    std::string content(size, '\0');
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 7);
    ASSERT_EQ(Send(to, content), 0);
    EXPECT_EQ(to.Next(), content);
  }
}

TEST(KXSocketDatagramTest, ContentOf1500BytesOrMoreIsRefused) {
  Receiver to;
  for (size_t size : {size_t(1500), size_t(5000)}) {
    EXPECT_EQ(Send(to, std::string(size, 'x')), 1);
    EXPECT_TRUE(KXTest::HasErrorKey("SendMessage.BufferOverflow"));
  }
  EXPECT_EQ(to.Next(), "<none>");
  EXPECT_TRUE(KXSocketTestKit::InheritableSockets().empty());
}

TEST(KXSocketDatagramTest, TheWildcardDestinationReachesTheLocalMachine) {
  Receiver to;
  ASSERT_EQ(Send(to, "hello", true), 0);
  EXPECT_EQ(to.Next(), "hello");
}

TEST(KXSocketDatagramTest, FailuresAreReported) {
  Receiver to;
  BrokenStream broken;
  EXPECT_EQ(KXSocketDatagram::SendMessage(to.port, broken, false), 1);
  EXPECT_TRUE(KXTest::HasErrorKey("Read.Broken"));

  KXStreamBufferMemory empty;
  EXPECT_EQ(KXSocketDatagram::SendMessage(65536 + to.port, empty, false), 1);
  EXPECT_TRUE(KXTest::HasErrorKey("SendMessage.BadPort"));
  EXPECT_EQ(to.Next(), "<none>");
}

}  // namespace
