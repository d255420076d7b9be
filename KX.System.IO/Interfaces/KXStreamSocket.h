#pragma once
// KXStreamSocket: a stream over one connected IPv4 TCP socket, either a
// connection it opens itself or one that a listening KXServerSocket accepted
// into it. Writes collect in a 1,400-byte buffer that goes out before the
// next read, wait or close; reads deliver what has arrived, and a connection
// closed by the peer is a failed read, never a read of 0 bytes. Every socket
// stream is kept in one process-wide list (changed under the main-thread
// section) so that a process about to run another program can close them.

#include "KXIPV4.h"
#include "KXStream.h"

class KXServerSocket;

class KXStreamSocket : public KXStream {
  KX_DECLARE_TYPE()

 public:
  static constexpr int kBufferSize = 1400;

  /// Not connected. Makes writes to a closed connection fail instead of
  /// ending the process (SIGPIPE ignored) and joins the list.
  KXStreamSocket();
  /// Closes, then leaves the list.
  ~KXStreamSocket() override;

  /// Connects to host at port (closing any earlier connection and dropping
  /// its unsent bytes): 0, or 1 with "Open.gethostbyname", "Open.socket" or
  /// "Open.connect" (then not connected).
  [[nodiscard]] int Open(KXString const& host, int port);
  /// Buffers the bytes, sending full buffers: 0, or 1 with FlushWrite's keys.
  [[nodiscard]] int Write(void const* data, unsigned size) override;
  /// Sends pending bytes, then receives what has arrived (at least one byte):
  /// 0, or 1 with "Read.NoSocket" or "Read.recv" (argument 0 when the peer
  /// closed the connection).
  [[nodiscard]] int Read(void* data, unsigned size, unsigned& done) override;
  using KXStream::Read;
  /// Sends the pending bytes: 0, or 1 with "Write.NoSocket" or "Write.send"
  /// (the bytes stay pending).
  [[nodiscard]] int FlushWrite();
  /// Sends pending bytes, then waits up to milliseconds (negative: no limit)
  /// for bytes or the peer's close: ready 1 then, 0 at the time-out. 0, or 1
  /// with "WaitForData.NotConnected", FlushWrite's keys or "WaitForData.select".
  [[nodiscard]] int WaitForData(int milliseconds, int& ready);
  /// Sends what is pending, then shuts the connection down and closes it;
  /// unsent bytes are dropped. The result is the flush's.
  [[nodiscard]] int Close();

  /// Makes every send give up after milliseconds without progress (then
  /// "Write.send"), so that a peer that takes nothing cannot block a writer
  /// for ever. Returns 0.
  int SetSendTimeout(int milliseconds);

  KXIPV4 const& GetTarget() const { return _target; }
  bool IsConnected() const { return _descriptor >= 0; }
  /// Bytes written but not sent yet.
  int GetPending() const { return _pending; }
  /// The connection's own port and the peer's port; -1 when not connected.
  int GetLocalPort() const;
  int GetPeerPort() const;

  /// Closes the descriptors of every socket stream without changing the
  /// objects, before the process runs another program in its place.
  static void BeforeExec();

 private:
  friend class KXServerSocket;

  KXIPV4 _target;
  int _descriptor = -1;
  KXStreamSocket* _next = nullptr;
  KXStreamSocket* _previous = nullptr;
  unsigned char _buffer[kBufferSize];
  int _pending = 0;
  int _capacity = kBufferSize;

  static KXStreamSocket* _first;
};
