#pragma once
// KXServerSocket: a listening IPv4 TCP socket that hands each accepted
// connection to a socket stream. Every blocking call runs outside the
// main-thread section; closing the socket from another thread ends a wait in
// Accept quietly. Every server socket is kept in a process-wide list so that
// a process about to run another program can close them.

#include "KXIPV4.h"
#include "KXObject.h"
#include "KXType.h"

class KXStreamSocket;

class KXServerSocket : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// Closed, in the list.
  KXServerSocket();
  /// Closes, then leaves the list.
  ~KXServerSocket() override;
  KXServerSocket(KXServerSocket const&) = delete;
  KXServerSocket& operator=(KXServerSocket const&) = delete;

  /// Listens at address and port (closing first), address reuse on, the
  /// system's largest backlog (SOMAXCONN): 0, or 1 with "Open.BadPort", "Open.socket", "Open.bind" or
  /// "Open.listen" and the port (then closed).
  [[nodiscard]] int Open(int port, KXIPV4 const& address);
  /// Waits for a connection (timeout in milliseconds, 0 for none) and gives
  /// it to client. 0 with accepted 1, or 0 with accepted 0 when the time is
  /// up, the wait was interrupted or the socket was closed meanwhile; 1 with
  /// "Accept.NoSocket", "Accept.NoClient", "Accept.ClientAlreadyConnected",
  /// "Accept.select" or "Accept.accept".
  [[nodiscard]] int Accept(R<KXStreamSocket> const& client, int timeout, int& accepted);
  /// Closes the socket, waking a thread that waits in Accept. Returns 0.
  int Close();

  bool IsOpen() const { return _descriptor >= 0; }
  /// The port the socket listens at (useful after Open with port 0); -1 when closed.
  int GetPort() const;
  /// The listening descriptor (-1 when closed), for a caller that waits on
  /// it with other descriptors; it stays this object's to close.
  int GetDescriptor() const { return _descriptor; }

  /// Closes every listening descriptor without changing the objects, before
  /// the process runs another program in its place.
  static void BeforeExec();

 private:
  int _descriptor = -1;
  KXServerSocket* _next = nullptr;
  KXServerSocket* _previous = nullptr;

  static KXServerSocket* _first;
};
