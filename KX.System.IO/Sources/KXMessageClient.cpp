#include "KXMessageClient.h"

#include "KXError.h"
#include "KXHttpClient.h"
#include "KXStreamCursor.h"
#include "KXStreamHttp.h"

namespace {

char const kSource[] = "KX.System.IO/Sources/KXMessageClient";

}  // namespace

KX_DEFINE_TYPE(KXMessageClient, KXEventSource)
KX_EVENT_DEFINE(KXMessageClient, NewMessage);

KXMessageClient::KXMessageClient() : _clientKey(KXKey::Create()) {}

KXMessageClient::~KXMessageClient() {
  Disconnect();
  // What the thread queued before it stopped.
  _EmptyQueue();
}

void KXMessageClient::_EmptyQueue() {
  for (R<KXStreamBufferMemory> const& content : _contents) delete content.Get();
  _contents.RemoveAll();
  _keys.RemoveAll();
}

int KXMessageClient::Connect() {
  Disconnect();
  _serverURL = KXHttpClient::GetURL(KXHttpClient::Message);
  _thread = KXThread::Start(u"KXMessageClient", R<KXObject>(this), KXThread::BodyFn(&KXMessageClient::Receive),
                            R<KXObject>(), KXThread::Normal, 0, 0);
  return 0;
}

int KXMessageClient::Disconnect() {
  _EmptyQueue();
  _serverURL = KXString();
  _connected.Clear();
  if (_thread) {
    // Called on the receiving thread itself, the thread cannot
    // be waited for nor deleted.
    if (_thread->Wait()) return 1;
    delete _thread.Get();
    _thread = R<KXThread>();
  }
  return 0;
}

int KXMessageClient::_Request(int code, KXStreamBufferMemory& body, KXStreamHttp& answer) {
  KXStreamBufferMemory request;
  if (request.WriteInt(code) ||
      (body.GetSize64() && request.Write(body.GetBuffer(), static_cast<unsigned>(body.GetSize64()))))
    return 1;
  return answer.OpenURL(_serverURL, request.GetBuffer(), static_cast<unsigned>(request.GetSize64()));
}

int KXMessageClient::CreateStream(KXKey& key) {
  KXStreamHttp answer;
  KXStreamBufferMemory none;
  return _Request(CreateStreamCode, none, answer) || key.Read(answer);
}

int KXMessageClient::ListStreams(KXTList<KXKey>& keys) {
  KXStreamHttp answer;
  KXStreamBufferMemory none;
  if (_Request(ListStreamsCode, none, answer)) return 1;
  for (;;) {
    KXKey key;
    if (key.Read(answer)) return 1;
    if (key.IsEmpty()) return 0;
    KXString creator;
    KXTime time;
    if (answer.ReadString(creator) || answer.ReadUInt(time.low) || answer.ReadUInt(time.high)) return 1;
    _creators.Set(key, creator);
    _times.Set(key, time);
    keys.Add(key);
  }
}

int KXMessageClient::DeleteStream(KXKey const& key) {
  KXStreamBufferMemory body;
  if (key.Write(body)) return 1;
  KXStreamHttp answer;
  return _Request(DeleteStreamCode, body, answer);
}

int KXMessageClient::ConnectStream(KXKey const& key, int listen) {
  // The service forgets a stream that nobody polls any more: a farewell that
  // does not arrive must not keep the client from its new stream.
  (void)DisconnectStream();
  _connected = key;
  if (listen) _listened = key;
  return 0;
}

int KXMessageClient::DisconnectStream() {
  _EmptyQueue();
  KXKey left = _connected;
  _connected.Clear();
  _listened.Clear();
  KXStreamBufferMemory body;
  if (left.Write(body)) return 1;
  KXStreamHttp answer;
  return _Request(LeaveStreamCode, body, answer);
}

int KXMessageClient::SendMessage(KXKey const& key, KXStreamCursor& content) {
  if (_serverURL.IsEmpty() || _connected.IsEmpty()) {
    KXError::SetNonSystemError(kSource, __LINE__, "SendMessage.NotConnected");
    return 1;
  }
  uint64_t size = content.GetSize64();
  if (size > static_cast<uint64_t>(kMaxMessageSize)) {
    KXError::SetNonSystemError(kSource, __LINE__, "SendMessage.TooLarge")
        << KXString::Format(static_cast<double>(size)) << KXString::Format(kMaxMessageSize);
    return 1;
  }
  KXStreamBufferMemory body;
  if (_clientKey.Write(body) || _connected.Write(body) || key.Write(body) ||
      body.WriteInt(static_cast<int>(size)) || content.CopyTo(body))
    return 1;
  KXStreamHttp answer;
  return _Request(SendMessageCode, body, answer);
}

int KXMessageClient::GetMessage(KXKey& key, KXStream& content) {
  if (_connected.IsEmpty()) {
    KXError::SetNonSystemError(kSource, __LINE__, "SendMessage.NotConnected");
    return 1;
  }
  if (!_contents.count) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetStream.NoMessage");
    return 1;
  }
  R<KXStreamBufferMemory> oldest = _contents[0];
  key = _keys[0];
  _contents.Remove(0);
  _keys.Remove(0);
  int result = 0;
  if (oldest) {
    result = oldest->SetPos64(0) || oldest->CopyTo(content);
    delete oldest.Get();
  }
  return result;
}

int KXMessageClient::GetStreamCreator(KXKey const& key, KXString& creator) {
  creator = _creators.Get(key);
  if (creator.IsEmpty()) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetStreamCreator.Unknown") << key.ToString();
    return 1;
  }
  return 0;
}

int KXMessageClient::GetStreamCreation(KXKey const& key, KXTime& time) {
  time = _times.Get(key);
  return 0;
}

void KXMessageClient::Receive(R<KXObject> const&) {
  while (!_serverURL.IsEmpty()) {
    if (_listened.IsEmpty()) {
      KXThread::Sleep(1000);
      continue;
    }
    KXStreamBufferMemory body;
    if (_clientKey.Write(body) || _listened.Write(body)) return;
    KXStreamHttp answer;
    if (_Request(ReceiveMessagesCode, body, answer)) return;
    for (;;) {
      int size;
      if (answer.ReadInt(size)) return;
      if (size == 0) break;
      // A size the service cannot mean ends the receiving, as a broken answer does.
      if (size < 0 || size > kMaxMessageSize) {
        KXError::SetNonSystemError(kSource, __LINE__, "Receive.BadSize")
            << KXString::Format(size) << KXString::Format(kMaxMessageSize);
        return;
      }
      KXKey key;
      if (key.Read(answer)) return;
      auto* content = new KXStreamBufferMemory;
      if (answer.CopyTo(*content, static_cast<unsigned>(size)) || content->SetPos64(0)) {
        delete content;
        return;
      }
      _contents.Add(R<KXStreamBufferMemory>(content));
      _keys.Add(key);
      PostEvent(NewMessage);
    }
  }
}
