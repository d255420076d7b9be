#pragma once
// The HTTP side of KXHttpServer: the loop that accepts connections and reads
// their requests, and the output that sends an answer.
//
// The loop runs on the thread that called Run, outside the main-thread
// section. It waits on the listening socket and every connection at once
// (epoll), so that a peer that is idle or sends slowly costs a descriptor and
// its bytes, never a thread. A request read whole (head and body) goes to the
// workers through a queue of its own; a worker dispatches it under the
// section and sends the answer outside it. A connection is either in the
// loop or with one worker, never both: what the loop builds (the parsed head,
// the body) is handed over through the queue's lock and not touched again.

#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "KXError.h"
#include "KXHttpRequestParser.h"
#include "KXIPV4.h"
#include "KXStream.h"
#include "KXStreamBufferMemory.h"

class KXHttpServer;

/// Milliseconds of the monotonic clock.
int64_t KXHttpNow();

/// The pace of one transfer: a whole deadline, and at least minRate bytes per
/// second in every period (periods start with the transfer, or for a head
/// with its first byte), so that trickling bytes does not keep a peer on.
struct KXHttpPace {
  void Begin(int64_t now, int wholeMs, bool fromFirstByte);
  void Add(int64_t now, size_t n);
  /// Whether the transfer is late: past its deadline, or a period that ended
  /// with fewer bytes than the pace asks (a period on pace starts the next).
  bool Late(int64_t now, int minRate, int periodMs);
  /// Milliseconds until Late may change its answer (at least 1).
  int64_t Wait(int64_t now, int periodMs) const;

  int64_t deadline = 0;
  int64_t periodStart = -1;
  int64_t periodBytes = 0;
  int64_t bytes = 0;
};

/// One accepted HTTP connection.
struct KXHttpConnection {
  enum Phase { Head, Body, Ready };

  explicit KXHttpConnection(KXHttpLimits const& limits) : scanner(limits) {}

  int fd = -1;
  KXIPV4 peer;
  Phase phase = Head;
  KXHttpPace pace;
  /// The head so far (freed once parsed).
  std::string head;
  KXHttpHeadScanner scanner;
  KXHttpRequestHead request;
  std::optional<KXHttpBodyReader> reader;
  KXStreamBufferMemory body;
  /// Reading failed: the worker only logs failure and closes.
  bool failed = false;
  KXError failure;
  /// Whether the descriptor is in the loop's epoll set, and armed there (one
  /// event at a time).
  bool added = false;
  bool armed = false;
  /// Closed by the loop while events of its batch may still name it.
  bool dead = false;
  /// When it was handed to the workers (monotonic milliseconds).
  int64_t queuedAt = 0;
  /// The loop's list of the connections it reads, oldest first.
  KXHttpConnection* previous = nullptr;
  KXHttpConnection* next = nullptr;
};

class KXHttpServerLoop {
 public:
  /// Takes the server's numbers now; listenFd stays the server socket's.
  KXHttpServerLoop(KXHttpServer& server, int listenFd);
  ~KXHttpServerLoop();
  KXHttpServerLoop(KXHttpServerLoop const&) = delete;
  KXHttpServerLoop& operator=(KXHttpServerLoop const&) = delete;

  /// Makes the epoll set: 0, or 1 with "Run.epoll".
  [[nodiscard]] int Open();
  /// Serves until Stop (outside the main-thread section): 0, or 1 when
  /// accepting failed for good (the reason in the error list).
  [[nodiscard]] int Run();
  /// Ends Run soon and lets the workers end once the requests read are
  /// served. Any thread.
  void Stop();

  // The workers' side. Dispatch runs under the one main-thread section, so
  // workers serving at once would mostly wait for each other: a few serve
  // (the active ones), the others stay asleep until a worker steps aside to
  // wait for a slow peer, or a request has waited too long because the
  // serving ones are held up.
  /// Waits for a request read whole (or a failed one to log) that this
  /// worker may serve; null once stopped and nothing is left. Outside the
  /// section.
  KXHttpConnection* Take();
  /// Closes and frees a connection a worker took; steppedAside tells whether
  /// the worker stepped aside meanwhile.
  void Close(KXHttpConnection* connection, bool steppedAside);
  /// A worker about to wait for a slow peer steps aside (it no longer counts
  /// among the serving ones): true when no worker is idle and the limit
  /// allows one more, which the caller then starts (it is counted now).
  bool StepAside();
  /// A worker counted by StepAside or SetWorkers could not start.
  void WorkerLost();
  void SetWorkers(int count);
  bool IsStopping() const { return _stopping; }

 private:
  int _AcceptAll(int64_t now);
  void _Read(KXHttpConnection& c, int64_t now);
  /// Takes n bytes that arrived; true when the connection left the loop.
  bool _Take(KXHttpConnection& c, unsigned char const* data, size_t n, int64_t now);
  /// The connection failed with the thread's error: logged by a worker,
  /// unless the peer never sent a byte (then closed quietly).
  void _Fail(KXHttpConnection& c);
  void _Hand(KXHttpConnection& c);
  void _Unlink(KXHttpConnection& c);
  void _CloseHere(KXHttpConnection& c);
  void _Arm(KXHttpConnection& c);
  /// Closes the connection that has waited longest for its head (else the
  /// oldest): false when there is none.
  bool _Evict();
  void _Sweep(int64_t now);

  KXHttpServer& _server;
  int _listen;
  int _epoll = -1;
  int _wake = -1;
  KXHttpLimits _limits;
  int _readTimeout, _bodyTimeout, _minRate, _ratePeriod, _maxConnections, _maxWorkers;
  KXHttpConnection* _first = nullptr;
  KXHttpConnection* _last = nullptr;
  int _count = 0;
  int64_t _lastSweep = 0;
  /// When accepting paused for want of descriptors (0: not paused).
  int64_t _acceptPaused = 0;
  std::vector<KXHttpConnection*> _dead;
  unsigned char _scratch[65536];

  /// Whether the oldest request may go to a worker now.
  bool _MayServe(int64_t now) const;

  std::atomic<bool> _stopping{false};
  std::mutex _mutex;
  std::condition_variable _ready;
  std::deque<KXHttpConnection*> _queue;
  std::atomic<int> _queued{0};
  int _idle = 0;
  int _workers = 0;
  int _serving = 0;
  int _active;
};

/// The output of an HTTP request: buffered, sent outside the main-thread
/// section with the server's send deadline and pace; a large write goes out
/// from the caller's bytes without a copy. Once a send failed, every write
/// fails.
class KXHttpServerOutput : public KXStream {
 public:
  KXHttpServerOutput(KXHttpServer& server, int fd);
  ~KXHttpServerOutput() override;

  /// 0, or 1 with "Send.Timeout", "Send.Stopped" (the server stops while the
  /// peer is slow to take the answer) or "Send.send".
  [[nodiscard]] int Write(void const* data, unsigned size) override;
  /// Fails: the output is write-only.
  [[nodiscard]] int Read(void* data, unsigned size, unsigned& done) override;
  using KXStream::Read;
  /// Sends what is buffered: 0, or 1 with the reason when this send failed
  /// (a failure reported by an earlier write is not reported again).
  [[nodiscard]] int Finish();
  /// Whether the worker stepped aside to wait for a slow peer.
  bool SteppedAside() const { return _steppedAside; }

 private:
  int _Send(unsigned char const* data, size_t size);

  KXHttpServer& _server;
  int _fd;
  KXHttpPace _pace;
  bool _started = false;
  bool _failed = false;
  bool _steppedAside = false;
  std::string _buffer;
};
