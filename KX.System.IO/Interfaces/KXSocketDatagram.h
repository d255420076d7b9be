#pragma once
// KXSocketDatagram: sends the content of a stream as one UDP datagram to a
// port of the local machine; no answer is awaited.

class KXStream;

class KXSocketDatagram {
 public:
  static constexpr unsigned kMaxContent = 1499;

  /// Sends the rest of content (at most 1,499 bytes) to 127.0.0.1, or to
  /// 0.0.0.0 when wildcard, at port: 0, or 1 with "SendMessage.BadPort",
  /// "SendMessage.socket", "SendMessage.BufferOverflow", the stream's read
  /// error, "SendMessage.sendto", "SendMessage.PartialMessageSent" or
  /// "SendMessage.close".
  [[nodiscard]] static int SendMessage(unsigned int port, KXStream& content, bool wildcard);
};
