// The message client against a message service played by the embedded
// server on the loopback: streams made, listed and left, messages sent and
// received by the long-polling thread with one event each, and the answers
// the client must refuse.

#include <gtest/gtest.h>

#include <map>

#include "KXHttpServerTestKit.h"
#include "KXMessageClient.h"
#include "KXProcessConfig.h"
#include "KXStreamBufferConst.h"
#include "KXTestErrors.h"
#include "KXThread.h"

using namespace KXHttpServerTest;

namespace {

// The message service: streams of messages, each client reading its own way
// through a stream. A receive request waits a little when nothing is new.
class Service : public KXObject {
 public:
  struct Message {
    KXKey key;
    std::string content;
  };

  int Handle(KXHttpServer::Request& request) {
    KXStreamBufferMemory& in = *request.input;
    KXStreamBufferMemory out;
    int code = 0;
    if (in.ReadInt(code)) return 1;
    ++requests[code];
    if (code == KXMessageClient::CreateStreamCode) {
      KXKey key = KXKey::Create();
      streams[Utf8(key.ToString())];
      order.push_back(key);
      if (key.Write(out)) return 1;
    } else if (code == KXMessageClient::ListStreamsCode) {
      for (KXKey const& key : order)
        if (key.Write(out) || out.WriteString(u"tester") || out.WriteUInt(1234) || out.WriteUInt(5678)) return 1;
      if (KXKey().Write(out)) return 1;
    } else if (code == KXMessageClient::SendMessageCode) {
      KXKey client, stream, key;
      int size;
      if (client.Read(in) || stream.Read(in) || key.Read(in) || in.ReadInt(size)) return 1;
      std::string content(static_cast<size_t>(size), '\0');
      if (size && in.Read(content.data(), static_cast<unsigned>(size))) return 1;
      streams[Utf8(stream.ToString())].push_back({key, content});
    } else if (code == KXMessageClient::ReceiveMessagesCode) {
      KXKey client, stream;
      if (client.Read(in) || stream.Read(in)) return 1;
      std::string id = Utf8(client.ToString()) + Utf8(stream.ToString());
      auto& list = streams[Utf8(stream.ToString())];
      if (badSize) {
        if (out.WriteInt(-5)) return 1;
      } else {
        if (read[id] == list.size()) KXThread::Sleep(30);
        for (; read[id] < list.size(); ++read[id]) {
          Message const& m = list[read[id]];
          if (out.WriteInt(static_cast<int>(m.content.size())) || m.key.Write(out) ||
              out.Write(m.content.data(), static_cast<unsigned>(m.content.size())))
            return 1;
        }
        if (out.WriteInt(0)) return 1;
      }
    }
    if (request.Response(200, u"OK", u"application/octet-stream", static_cast<KXInteger>(out.GetSize64()))) return 1;
    return out.SetPos64(0) || out.CopyTo(*request.output);
  }

  std::map<std::string, std::vector<Message>> streams;
  std::vector<KXKey> order;
  std::map<std::string, size_t> read;
  std::map<int, int> requests;
  int badSize = 0;
};

struct Counter : KXObject {
  void On(R<KXObject> const&, KXEvent const&, R<KXObject> const&) { ++count; }
  int count = 0;
};

class KXMessageClientTest : public testing::Test {
 protected:
  void SetUp() override {
    {
      KXMainThreadUnsafeScope section;
      server.server.AddHandler(u"/Message", R<KXObject>(&service), KXHttpServer::Handles(&Service::Handle));
    }
    ASSERT_GT(server.Port(), 0);
    KXMainThreadUnsafeScope section;
    KXProcessConfig::_SetServerURL(FromUtf8("http://127.0.0.1:" + std::to_string(server.Port())));
  }
  void TearDown() override {
    KXMainThreadUnsafeScope section;
    KXProcessConfig::_ForgetAddresses();
  }
  // Delivers posted events until the counter reaches n or a second passes.
  static void WaitFor(Counter& counter, int n) {
    for (int i = 0; i < 200 && counter.count < n; ++i) {
      KXEventSource::SendEvents();
      KXThread::Sleep(5);
    }
  }

  Service service;
  RunningServer server;
};

TEST_F(KXMessageClientTest, StreamsAreMadeListedAndMessagesArriveInOrder) {
  KXMainThreadUnsafeScope section;
  KXMessageClient leader, follower;
  Counter counter;
  follower.AddCallback(R<KXObject>(&counter), KXMessageClient::GetNewMessageEvent(), KXEventSource::Fn(&Counter::On));

  KXStreamBufferConst text("view", 4);
  leader.Connect();
  EXPECT_FAILS_WITH(leader.SendMessage(KXKey::Create(), text), "SendMessage.NotConnected");

  KXKey stream;
  ASSERT_EQ(leader.CreateStream(stream), 0);
  EXPECT_FALSE(stream.IsEmpty());
  KXTList<KXKey> keys;
  ASSERT_EQ(leader.ListStreams(keys), 0);
  ASSERT_EQ(leader.ListStreams(keys), 0);
  ASSERT_EQ(keys.count, 2);
  EXPECT_EQ(keys[0], stream);
  KXString creator;
  ASSERT_EQ(leader.GetStreamCreator(stream, creator), 0);
  EXPECT_EQ(Utf8(creator), "tester");
  KXTime created;
  leader.GetStreamCreation(stream, created);
  EXPECT_EQ(created.low, 1234u);
  EXPECT_EQ(created.high, 5678u);
  EXPECT_FAILS_WITH(leader.GetStreamCreator(KXKey::Create(), creator), "GetStreamCreator.Unknown");

  follower.Connect();
  follower.ConnectStream(stream, 1);
  leader.ConnectStream(stream, 0);
  KXKey viewpoint = KXKey::Create();
  for (char const* content : {"one", "two", "three"}) {
    KXStreamBufferConst message(content, static_cast<unsigned>(strlen(content)));
    ASSERT_EQ(leader.SendMessage(viewpoint, message), 0);
  }
  WaitFor(counter, 3);
  EXPECT_EQ(counter.count, 3);
  for (char const* content : {"one", "two", "three"}) {
    KXKey key;
    KXStreamBufferMemory got;
    ASSERT_EQ(follower.GetMessage(key, got), 0);
    EXPECT_EQ(key, viewpoint);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got.GetBuffer()), static_cast<size_t>(got.GetSize64())), content);
  }
  KXKey key;
  KXStreamBufferMemory got;
  EXPECT_FAILS_WITH(follower.GetMessage(key, got), "GetStream.NoMessage");
  // The sender does not listen: nothing queued for it.
  EXPECT_EQ(leader.GetQueuedCount(), 0);

  EXPECT_EQ(follower.DisconnectStream(), 0);
  EXPECT_FAILS_WITH(follower.GetMessage(key, got), "SendMessage.NotConnected");
  EXPECT_EQ(leader.DeleteStream(stream), 0);
  EXPECT_EQ(service.requests[KXMessageClient::LeaveStreamCode], 3);
  EXPECT_EQ(service.requests[KXMessageClient::DeleteStreamCode], 1);
  follower.Disconnect();
  leader.Disconnect();
}

TEST_F(KXMessageClientTest, AnImpossibleSizeEndsTheReceiving) {
  KXMainThreadUnsafeScope section;
  KXMessageClient client;
  KXKey stream;
  client.Connect();
  ASSERT_EQ(client.CreateStream(stream), 0);
  service.badSize = 1;
  client.ConnectStream(stream, 1);
  for (int i = 0; i < 200 && service.requests[KXMessageClient::ReceiveMessagesCode] == 0; ++i) KXThread::Sleep(5);
  KXThread::Sleep(200);
  // One answer was enough: the thread asked no more and queued nothing.
  EXPECT_EQ(service.requests[KXMessageClient::ReceiveMessagesCode], 1);
  EXPECT_EQ(client.GetQueuedCount(), 0);
  client.Disconnect();
}

}  // namespace
