#pragma once
// KXMessageClient: the client of the maker's message service, which keeps
// named message streams (each with a key, a creator and a creation time).
// Every operation is one HTTP POST of a small binary body (32-bit
// little-endian codes and sizes, 16-byte keys, zero-terminated UTF-16
// strings, 8-byte times) to the service's address, service number 0 of
// KXHttpClient::GetURL. Receiving is a long poll run by the thread
// "KXMessageClient": it queues each message received on the listened stream
// and posts "KXMessageClient::NewMessage" to the main loop, one event per
// message; a handler takes one message per event with GetMessage.

#include "KXEventSource.h"
#include "KXKey.h"
#include "KXStreamBufferMemory.h"
#include "KXTDictionary.h"
#include "KXTList.h"
#include "KXThread.h"
#include "KXTime.h"

class KXStreamCursor;

class KXMessageClient : public KXEventSource {
  KX_DECLARE_TYPE()

 public:
  /// The request codes of the service.
  enum Code : int {
    CreateStreamCode = 0x12080010,
    ListStreamsCode = 0x12080011,
    DeleteStreamCode = 0x12080013,
    LeaveStreamCode = 0x12080014,
    SendMessageCode = 0x12080020,
    ReceiveMessagesCode = 0x12080021
  };
  /// The largest message content accepted from the service, in bytes.
  static constexpr int kMaxMessageSize = 16 * 1024 * 1024;

  /// Disconnected, with a new client key.
  KXMessageClient();
  /// Clears the address, waits for the thread and frees the queue.
  ~KXMessageClient() override;
  KXMessageClient(KXMessageClient const&) = delete;
  KXMessageClient& operator=(KXMessageClient const&) = delete;

  /// Disconnects, takes the service's address and starts the receiving
  /// thread. Returns 0.
  int Connect();
  /// Empties the queue, clears the address and the connected stream (the
  /// listened stream stays) and waits for the thread. Returns 0.
  int Disconnect();
  /// A new stream: 0 with its key, or 1 with the HTTP stream's error.
  [[nodiscard]] int CreateStream(KXKey& key);
  /// Appends the keys of the streams (keys is not emptied) and remembers
  /// each stream's creator and creation time: 0 at the zero key, or 1 with
  /// the HTTP stream's error (the records read so far are kept).
  [[nodiscard]] int ListStreams(KXTList<KXKey>& keys);
  /// Deletes a stream on the service: 0 or 1.
  [[nodiscard]] int DeleteStream(KXKey const& key);
  /// Leaves the current stream, then sends on key (and receives from it when
  /// listen is not 0). Returns 0.
  int ConnectStream(KXKey const& key, int listen);
  /// Empties the queue, forgets both streams and tells the service the
  /// stream left: 0, or 1 with the HTTP stream's error.
  [[nodiscard]] int DisconnectStream();
  /// Sends the rest of content (from its position) under a message key: 0,
  /// or 1 with "SendMessage.NotConnected", "SendMessage.TooLarge" or the HTTP
  /// stream's error.
  [[nodiscard]] int SendMessage(KXKey const& key, KXStreamCursor& content);
  /// Takes the oldest message: 0 with its key and its content copied into
  /// content, or 1 with "SendMessage.NotConnected" or "GetStream.NoMessage".
  [[nodiscard]] int GetMessage(KXKey& key, KXStream& content);
  /// The remembered creator of a stream: 0, or 1 with "GetStreamCreator.Unknown".
  [[nodiscard]] int GetStreamCreator(KXKey const& key, KXString& creator);
  /// The remembered creation time of a stream (null for a key never listed). Returns 0.
  int GetStreamCreation(KXKey const& key, KXTime& time);

  static KXEvent GetNewMessageEvent() { return NewMessage; }
  static KXEvent const NewMessage;

  /// The receiving thread's body.
  void Receive(R<KXObject> const& argument);

  KXKey const& GetClientKey() const { return _clientKey; }
  KXInteger GetQueuedCount() const { return _contents.count; }

 private:
  /// Posts a request of code with the body's bytes after it; the answer is
  /// opened in answer. 0 or 1.
  [[nodiscard]] int _Request(int code, KXStreamBufferMemory& body, class KXStreamHttp& answer);
  void _EmptyQueue();

  KXString _serverURL;
  R<KXThread> _thread;
  KXKey _connected;
  KXKey _listened;
  KXKey _clientKey;
  KXTList<R<KXStreamBufferMemory>> _contents;
  KXTList<KXKey> _keys;
  KXTDictionary<KXKey, KXString> _creators;
  KXTDictionary<KXKey, KXTime> _times;
};
