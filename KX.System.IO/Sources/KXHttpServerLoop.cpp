#include "KXHttpServerLoop.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "KXHttpServer.h"
#include "KXMainThreadSection.h"
#include "KXStreamBufferConst.h"

namespace {

char const kSource[] = "KX.System.IO/Sources/KXHttpServer";

// How often the loop looks for connections past their deadline or pace.
constexpr int kSweepMs = 100;
// How long accepting pauses when the process is out of descriptors.
constexpr int kAcceptPauseMs = 50;
// Connections accepted, and reads of one connection, per turn of the loop:
// one busy peer or a flood of connections cannot hold up the others.
constexpr int kAcceptsPerTurn = 64;
constexpr int kReadsPerTurn = 8;
// Bytes of an answer collected before they are sent.
constexpr size_t kOutputBuffer = 16384;
// Workers that serve at once, and how long a request may wait for one of
// them before another worker is woken.
constexpr int kActiveWorkers = 2;
constexpr int kStallMs = 10;

char const kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";

// epoll tags of the listening socket and of the wake-up descriptor.
char gListenTag, gWakeTag;

}  // namespace

int64_t KXHttpNow() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// ---------------------------------------------------------------------------
// Pace

void KXHttpPace::Begin(int64_t now, int wholeMs, bool fromFirstByte) {
  deadline = now + wholeMs;
  periodStart = fromFirstByte ? -1 : now;
  periodBytes = bytes = 0;
}

void KXHttpPace::Add(int64_t now, size_t n) {
  if (periodStart < 0 && n) periodStart = now;
  bytes += static_cast<int64_t>(n);
}

bool KXHttpPace::Late(int64_t now, int minRate, int periodMs) {
  if (now >= deadline) return true;
  if (periodStart < 0 || minRate <= 0 || periodMs <= 0 || now - periodStart < periodMs) return false;
  if ((bytes - periodBytes) * 1000 < static_cast<int64_t>(minRate) * (now - periodStart)) return true;
  periodStart = now;
  periodBytes = bytes;
  return false;
}

int64_t KXHttpPace::Wait(int64_t now, int periodMs) const {
  int64_t wait = deadline - now;
  if (periodStart >= 0 && periodMs > 0) wait = std::min(wait, periodStart + periodMs - now);
  return std::max<int64_t>(wait, 1);
}

// ---------------------------------------------------------------------------
// The loop

KXHttpServerLoop::KXHttpServerLoop(KXHttpServer& server, int listenFd)
    : _server(server),
      _listen(listenFd),
      _limits(server.limits),
      _readTimeout(server.readTimeout),
      _bodyTimeout(server.bodyTimeout),
      _minRate(server.minRate),
      _ratePeriod(server.ratePeriod),
      _maxConnections(std::max(server.maxConnections, 1)),
      _maxWorkers(server.maxWorkers),
      _active(kActiveWorkers) {}

KXHttpServerLoop::~KXHttpServerLoop() {
  while (_first) _CloseHere(*_first);
  for (KXHttpConnection* c : _dead) delete c;
  for (KXHttpConnection* c : _queue) {
    close(c->fd);
    --_server.requestsInProgress;
    delete c;
  }
  if (_epoll >= 0) close(_epoll);
  if (_wake >= 0) close(_wake);
}

int KXHttpServerLoop::Open() {
  _epoll = epoll_create1(EPOLL_CLOEXEC);
  _wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  epoll_event listen{}, wake{};
  listen.events = EPOLLIN;
  listen.data.ptr = &gListenTag;
  wake.events = EPOLLIN;
  wake.data.ptr = &gWakeTag;
  if (_epoll < 0 || _wake < 0 || epoll_ctl(_epoll, EPOLL_CTL_ADD, _listen, &listen) != 0 ||
      epoll_ctl(_epoll, EPOLL_CTL_ADD, _wake, &wake) != 0) {
    KXError::SetSystemError(kSource, __LINE__, "Run.epoll");
    return 1;
  }
  return 0;
}

void KXHttpServerLoop::Stop() {
  {
    std::lock_guard<std::mutex> lock(_mutex);
    _stopping = true;
  }
  _ready.notify_all();
  uint64_t one = 1;
  if (_wake >= 0) (void)!write(_wake, &one, sizeof one);
}

int KXHttpServerLoop::Run() {
  epoll_event events[128];
  int failed = 0;
  _lastSweep = KXHttpNow();
  while (!_stopping && !failed) {
    int timeout = _queued ? kStallMs : _first || _acceptPaused ? kSweepMs : -1;
    int n = epoll_wait(_epoll, events, 128, timeout);
    if (n < 0 && errno != EINTR) {
      KXError::SetSystemError(kSource, __LINE__, "Run.epoll");
      failed = 1;
      break;
    }
    int64_t now = KXHttpNow();
    for (int i = 0; i < n && !failed; ++i) {
      void* tag = events[i].data.ptr;
      if (tag == &gListenTag) {
        failed = _AcceptAll(now);
      } else if (tag == &gWakeTag) {
        uint64_t count;
        (void)!read(_wake, &count, sizeof count);
      } else {
        auto* c = static_cast<KXHttpConnection*>(tag);
        c->armed = false;  // one event at a time: the descriptor is disarmed now
        if (!c->dead) _Read(*c, now);
      }
    }
    for (KXHttpConnection* c : _dead) delete c;
    _dead.clear();
    if (now - _lastSweep >= kSweepMs) _Sweep(now);
    if (_queued) {
      // The serving workers are held up: one more may take the oldest request.
      std::lock_guard<std::mutex> lock(_mutex);
      if (!_queue.empty() && now - _queue.front()->queuedAt >= kStallMs) _ready.notify_one();
    }
  }
  while (_first) _CloseHere(*_first);
  for (KXHttpConnection* c : _dead) delete c;
  _dead.clear();
  return failed;
}

int KXHttpServerLoop::_AcceptAll(int64_t now) {
  for (int i = 0; i < kAcceptsPerTurn; ++i) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    int fd = accept4(_listen, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
      // The peer gave up first, or a signal came: nothing was accepted.
      if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // Out of descriptors: a waiting head makes room, else accepting
        // pauses a moment (the listening socket would wake the loop at once).
        if (_Evict()) continue;
        epoll_event none{};
        none.data.ptr = &gListenTag;
        epoll_ctl(_epoll, EPOLL_CTL_MOD, _listen, &none);
        _acceptPaused = now;
        return 0;
      }
      KXError::SetSystemError(kSource, __LINE__, "Run.accept");
      return 1;
    }
    if (_count >= _maxConnections) (void)_Evict();
    auto* c = new KXHttpConnection(_limits);
    c->fd = fd;
    c->peer = KXIPV4::FromNetwork(peer.sin_addr.s_addr);
    c->pace.Begin(now, _readTimeout, true);
    c->previous = _last;
    if (_last) _last->next = c;
    else _first = c;
    _last = c;
    ++_count;
    ++_server.requestsInProgress;
    // The request has often arrived with the connection already.
    _Read(*c, now);
  }
  return 0;
}

void KXHttpServerLoop::_Arm(KXHttpConnection& c) {
  if (c.armed) return;
  epoll_event event{};
  event.events = EPOLLIN | EPOLLONESHOT;
  event.data.ptr = &c;
  // A connection is added on its first wait and re-armed after each event.
  if (epoll_ctl(_epoll, c.added ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, c.fd, &event) != 0) {
    KXError::SetSystemError(kSource, __LINE__, "Run.epoll");
    _Fail(c);
    return;
  }
  c.added = c.armed = true;
}

void KXHttpServerLoop::_Read(KXHttpConnection& c, int64_t now) {
  for (int round = 0; round < kReadsPerTurn; ++round) {
    ssize_t n = recv(c.fd, _scratch, sizeof _scratch, 0);
    if (n > 0) {
      if (_Take(c, _scratch, static_cast<size_t>(n), now)) return;
      if (static_cast<size_t>(n) < sizeof _scratch) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // Closed or reset by the peer before the request was whole.
    KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.ConnectionClosed");
    _Fail(c);
    return;
  }
  _Arm(c);
}

bool KXHttpServerLoop::_Take(KXHttpConnection& c, unsigned char const* data, size_t n, int64_t now) {
  size_t used = 0;
  if (c.phase == KXHttpConnection::Head) {
    c.pace.Add(now, n);
    size_t before = c.head.size();
    c.head.append(reinterpret_cast<char const*>(data), n);
    size_t end = c.scanner.Scan(reinterpret_cast<unsigned char const*>(c.head.data()), c.head.size());
    if (!end) return false;
    {
      KXStreamBufferConst bytes(c.head.data(), static_cast<unsigned>(end));
      KXHttpInput input(bytes);
      if (KXHttpReadRequestHead(input, _limits, c.request)) {
        _Fail(c);
        return true;
      }
    }
    used = end - before;
    std::string().swap(c.head);
    c.phase = KXHttpConnection::Body;
    c.reader.emplace(_limits, c.request);
    c.pace.Begin(now, _bodyTimeout, false);
    if (c.request.expectContinue && !c.reader->IsDone() &&
        send(c.fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof kContinue - 1)) {
      KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.ConnectionClosed");
      _Fail(c);
      return true;
    }
  }
  c.pace.Add(now, n - used);
  size_t taken = 0;
  if (used < n && c.reader->Feed(data + used, n - used, taken, c.body)) {
    _Fail(c);
    return true;
  }
  if (!c.reader->IsDone()) return false;
  _Hand(c);
  return true;
}

void KXHttpServerLoop::_Unlink(KXHttpConnection& c) {
  if (c.previous) c.previous->next = c.next;
  else _first = c.next;
  if (c.next) c.next->previous = c.previous;
  else _last = c.previous;
  c.previous = c.next = nullptr;
  --_count;
}

void KXHttpServerLoop::_CloseHere(KXHttpConnection& c) {
  _Unlink(c);
  close(c.fd);
  --_server.requestsInProgress;
  c.dead = true;
  _dead.push_back(&c);
}

void KXHttpServerLoop::_Fail(KXHttpConnection& c) {
  KXError& error = KXError::GetLastError();
  if (c.pace.bytes == 0 && c.phase == KXHttpConnection::Head) {
    // A peer that never sent a byte (a probe, a connection opened ahead and
    // dropped) has nothing worth a log line.
    error.Clear();
    _CloseHere(c);
    return;
  }
  // The copy shares the texts of the thread's list: the list is emptied here,
  // so that only the worker holds them after the hand-over.
  c.failure = error;
  error.Clear();
  c.failed = true;
  _Hand(c);
}

void KXHttpServerLoop::_Hand(KXHttpConnection& c) {
  _Unlink(c);
  // An armed descriptor could report an event while a worker has it.
  if (c.armed) epoll_ctl(_epoll, EPOLL_CTL_DEL, c.fd, nullptr);
  c.armed = false;
  c.phase = KXHttpConnection::Ready;
  c.queuedAt = KXHttpNow();
  bool wake;
  {
    std::lock_guard<std::mutex> lock(_mutex);
    _queue.push_back(&c);
    ++_queued;
    wake = _serving < _active;
  }
  if (wake) _ready.notify_one();
}

bool KXHttpServerLoop::_Evict() {
  KXHttpConnection* victim = _first;
  for (KXHttpConnection* c = _first; c; c = c->next) {
    if (c->phase == KXHttpConnection::Head) {
      victim = c;
      break;
    }
  }
  if (!victim) return false;
  _CloseHere(*victim);
  return true;
}

void KXHttpServerLoop::_Sweep(int64_t now) {
  _lastSweep = now;
  if (_acceptPaused && now - _acceptPaused >= kAcceptPauseMs) {
    epoll_event listen{};
    listen.events = EPOLLIN;
    listen.data.ptr = &gListenTag;
    epoll_ctl(_epoll, EPOLL_CTL_MOD, _listen, &listen);
    _acceptPaused = 0;
  }
  for (KXHttpConnection* c = _first; c;) {
    KXHttpConnection* next = c->next;
    if (c->pace.Late(now, _minRate, _ratePeriod)) {
      KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.Timeout");
      _Fail(*c);
    }
    c = next;
  }
  for (KXHttpConnection* c : _dead) delete c;
  _dead.clear();
}

bool KXHttpServerLoop::_MayServe(int64_t now) const {
  if (_queue.empty()) return false;
  return _stopping || _serving < _active || now - _queue.front()->queuedAt >= kStallMs;
}

KXHttpConnection* KXHttpServerLoop::Take() {
  std::unique_lock<std::mutex> lock(_mutex);
  ++_idle;
  _ready.wait(lock, [this] { return _MayServe(KXHttpNow()) || (_stopping && _queue.empty()); });
  --_idle;
  if (_queue.empty()) return nullptr;
  KXHttpConnection* c = _queue.front();
  _queue.pop_front();
  --_queued;
  ++_serving;
  return c;
}

void KXHttpServerLoop::Close(KXHttpConnection* c, bool steppedAside) {
  close(c->fd);
  --_server.requestsInProgress;
  delete c;
  std::lock_guard<std::mutex> lock(_mutex);
  if (!steppedAside) --_serving;
}

bool KXHttpServerLoop::StepAside() {
  bool wake, spare;
  {
    std::lock_guard<std::mutex> lock(_mutex);
    --_serving;
    wake = _MayServe(KXHttpNow());
    spare = _idle == 0 && _workers < _maxWorkers && !_stopping;
    if (spare) ++_workers;
  }
  if (wake) _ready.notify_one();
  return spare;
}

void KXHttpServerLoop::WorkerLost() {
  std::lock_guard<std::mutex> lock(_mutex);
  --_workers;
}

void KXHttpServerLoop::SetWorkers(int count) {
  std::lock_guard<std::mutex> lock(_mutex);
  _workers = count;
}

// ---------------------------------------------------------------------------
// Output

KXHttpServerOutput::KXHttpServerOutput(KXHttpServer& server, int fd) : _server(server), _fd(fd) {}

KXHttpServerOutput::~KXHttpServerOutput() = default;

int KXHttpServerOutput::Read(void*, unsigned, unsigned& done) {
  done = 0;
  KXError::SetNonSystemError(kSource, __LINE__, "Send.WriteOnlyStream");
  return 1;
}

int KXHttpServerOutput::Write(void const* data, unsigned size) {
  if (_failed) {
    KXError::SetNonSystemError(kSource, __LINE__, "Send.Failed");
    return 1;
  }
  auto const* bytes = static_cast<unsigned char const*>(data);
  if (_buffer.size() + size <= kOutputBuffer) {
    _buffer.append(reinterpret_cast<char const*>(bytes), size);
    return 0;
  }
  if (!_buffer.empty()) {
    std::string pending;
    pending.swap(_buffer);
    if (_Send(reinterpret_cast<unsigned char const*>(pending.data()), pending.size())) return 1;
  }
  if (size >= kOutputBuffer) return _Send(bytes, size);
  _buffer.append(reinterpret_cast<char const*>(bytes), size);
  return 0;
}

int KXHttpServerOutput::Finish() {
  if (_failed || _buffer.empty()) return 0;
  std::string pending;
  pending.swap(_buffer);
  return _Send(reinterpret_cast<unsigned char const*>(pending.data()), pending.size());
}

int KXHttpServerOutput::_Send(unsigned char const* data, size_t size) {
  KXMainThreadSafeScope safe;
  int64_t now = KXHttpNow();
  if (!_started) {
    _pace.Begin(now, _server.sendTimeout, false);
    _started = true;
  }
  while (size) {
    ssize_t n = send(_fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
      _pace.Add(now, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      _failed = true;
      KXError::SetSystemError(kSource, __LINE__, "Send.send");
      return 1;
    }
    // The peer takes the answer slowly: this worker steps aside (another
    // serves the others meanwhile) and waits within the deadline and the pace.
    if (!_steppedAside) {
      _steppedAside = true;
      if (_server._loop && _server._loop->StepAside()) {
        KXMainThreadUnsafeScope inside;
        _server._SpareWorker();
      }
    }
    now = KXHttpNow();
    if (_pace.Late(now, _server.minRate, _server.ratePeriod)) {
      _failed = true;
      KXError::SetNonSystemError(kSource, __LINE__, "Send.Timeout");
      return 1;
    }
    if (_server._loop && _server._loop->IsStopping()) {
      _failed = true;
      KXError::SetNonSystemError(kSource, __LINE__, "Send.Stopped");
      return 1;
    }
    pollfd p{_fd, POLLOUT, 0};
    (void)poll(&p, 1, static_cast<int>(std::min<int64_t>(_pace.Wait(now, _server.ratePeriod), 1000)));
    now = KXHttpNow();
  }
  return 0;
}
