// The HTTP exchange on libcurl's multi interface, driven by the caller's own
// thread: Open and Read turn the transfer until they have what they need.
// The body is kept in a small buffer; once it holds enough, the write
// callback pauses the transfer until the caller reads again.
//
// Connections (with DNS answers and TLS sessions) are kept in one share per
// thread. An exchange may be read and closed by another thread than the one
// that opened it, so each share has its own lock and lives until its last
// exchange is closed.

#include "KXPlatHttp.h"

#include <curl/curl.h>
#include <strings.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "KXPlatError.h"
#include "KXPlatProxy.h"

namespace {

// The body kept ahead of the reader before the transfer pauses.
constexpr size_t kMaxPending = 256 * 1024;
// How long one wait for the network lasts before the time-outs are checked.
constexpr int kPollMs = 100;

using Clock = std::chrono::steady_clock;

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

class Share {
 public:
  Share() : _share(curl_share_init()) {
    curl_share_setopt(_share, CURLSHOPT_LOCKFUNC, &Share::Lock);
    curl_share_setopt(_share, CURLSHOPT_UNLOCKFUNC, &Share::Unlock);
    curl_share_setopt(_share, CURLSHOPT_USERDATA, this);
    curl_share_setopt(_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
  CURLSH* Get() const { return _share; }
  void Retain() {
    std::lock_guard<std::mutex> hold(_countLock);
    ++_count;
  }
  void Release() {
    bool last;
    {
      std::lock_guard<std::mutex> hold(_countLock);
      last = --_count == 0;
    }
    if (last) {
      curl_share_cleanup(_share);
      delete this;
    }
  }

 private:
  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<Share*>(self)->_locks[Index(data)].lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<Share*>(self)->_locks[Index(data)].unlock();
  }
  static int Index(curl_lock_data data) {
    int i = static_cast<int>(data);
    return i >= 0 && i < CURL_LOCK_DATA_LAST ? i : 0;
  }

  CURLSH* _share;
  std::mutex _locks[CURL_LOCK_DATA_LAST];
  std::mutex _countLock;
  int _count = 1;
};

// The calling thread's share; the thread's own reference goes when it ends.
Share* ThreadShare() {
  struct Holder {
    Share* share = nullptr;
    ~Holder() {
      if (share) share->Release();
    }
  };
  thread_local Holder holder;
  if (!holder.share) holder.share = new Share();
  return holder.share;
}

bool StartsWithNoCase(std::string const& text, char const* prefix) {
  return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

std::string Trim(std::string const& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return s.substr(b, e - b);
}

unsigned SchemesFromCurl(long bits) {
  unsigned schemes = 0;
  if (bits & CURLAUTH_BASIC) schemes |= KXPlatHttpAuthBasic;
  if (bits & CURLAUTH_DIGEST) schemes |= KXPlatHttpAuthDigest;
  if (bits & CURLAUTH_NEGOTIATE) schemes |= KXPlatHttpAuthNegotiate;
  if (bits & CURLAUTH_NTLM) schemes |= KXPlatHttpAuthNTLM;
  return schemes;
}

unsigned long CurlFromSchemes(unsigned schemes) {
  unsigned long bits = 0;
  if (schemes & KXPlatHttpAuthBasic) bits |= CURLAUTH_BASIC;
  if (schemes & KXPlatHttpAuthDigest) bits |= CURLAUTH_DIGEST;
  if (schemes & KXPlatHttpAuthNegotiate) bits |= CURLAUTH_NEGOTIATE;
  if (schemes & KXPlatHttpAuthNTLM) bits |= CURLAUTH_NTLM;
  return bits;
}

// Connections are kept for reuse, so they must not leak into programs that
// this one runs: every socket is made close-on-exec at once.
curl_socket_t OpenSocket(void*, curlsocktype, curl_sockaddr* address) {
  return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

bool ReadWholeFile(std::string const& path, std::string& out) {
  FILE* f = std::fopen(path.c_str(), "rbe");
  if (!f) return false;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace

struct KXPlatHttpExchange::State {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  curl_slist* resolve = nullptr;
  Share* share = nullptr;
  std::string caBundle;
  char errorText[CURL_ERROR_SIZE] = {};

  std::string pending;        // body received and not read yet, from pendingStart
  size_t pendingStart = 0;
  bool paused = false;
  bool bodyStarted = false;
  bool done = false;
  CURLcode result = CURLE_OK;
  std::string lastModified;   // of the latest header block
  int timeoutMs = 30000;
  Clock::time_point lastProgress;

  static size_t OnBody(char* data, size_t size, size_t count, void* self) {
    State* s = static_cast<State*>(self);
    size_t n = size * count;
    s->bodyStarted = true;
    if (s->pending.size() - s->pendingStart >= kMaxPending) {
      s->paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    if (s->pendingStart > 0) {
      s->pending.erase(0, s->pendingStart);
      s->pendingStart = 0;
    }
    s->pending.append(data, n);
    s->lastProgress = Clock::now();
    return n;
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
    State* s = static_cast<State*>(self);
    size_t n = size * count;
    std::string line(data, n);
    if (line.compare(0, 5, "HTTP/") == 0) {
      s->lastModified.clear();  // a new answer (after 1xx or an authentication round)
    } else if (StartsWithNoCase(line, "last-modified:")) {
      s->lastModified = Trim(line.substr(14));
    }
    s->lastProgress = Clock::now();
    return n;
  }

  // One turn of the transfer: runs what is ready and notes its end.
  void Turn() {
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
      if (m->msg == CURLMSG_DONE && m->easy_handle == easy) {
        done = true;
        result = m->data.result;
      }
    }
  }

  void Wait() { curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr); }

  bool TimedOut() const {
    return Clock::now() - lastProgress > std::chrono::milliseconds(timeoutMs);
  }

  int Failure() const {
    if (result == CURLE_OPERATION_TIMEDOUT) return KXPlatError::Set(KXPlatHttpErrorTimeout, "time-out");
    std::string text = errorText[0] ? errorText : curl_easy_strerror(result);
    return KXPlatError::Set(KXPlatHttpErrorFailed, text);
  }

  // The steps of an opening, each 0 or the error it set.
  int Start(const KXPlatHttpRequest& request);
  void SetTransfer(const KXPlatHttpRequest& request);
  int TrustExtraCertificates(std::string const& path);
  void SetMethod(const KXPlatHttpRequest& request);
  void SetHeaders(std::vector<std::string> const& lines);
  void SetCredentialsAndProxy(const KXPlatHttpRequest& request);
  int AwaitAnswer();
  void FillResponse(KXPlatHttpResponse& response) const;
};

// The handles, the request's options, then the first turns of the transfer
// until the answer starts or ends.
int KXPlatHttpExchange::State::Start(const KXPlatHttpRequest& request) {
  timeoutMs = request.firstByteTimeoutMs > 0 ? request.firstByteTimeoutMs : 30000;
  multi = curl_multi_init();
  easy = curl_easy_init();
  if (!multi || !easy) return KXPlatError::Set(KXPlatHttpErrorFailed, "out of resources");
  share = ThreadShare();
  share->Retain();
  SetTransfer(request);
  if (!request.extraCaFile.empty() && TrustExtraCertificates(request.extraCaFile)) return 1;
  SetMethod(request);
  SetHeaders(request.headerLines);
  SetCredentialsAndProxy(request);
  return AwaitAnswer();
}

// The connection's options: the thread's share, the address, no redirects
// followed, verified TLS, the time-out and the callbacks.
void KXPlatHttpExchange::State::SetTransfer(const KXPlatHttpRequest& request) {
  CURL* e = easy;
  curl_easy_setopt(e, CURLOPT_SHARE, share->Get());
  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs));
  curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &OpenSocket);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &State::OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &State::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  for (std::string const& entry : request.resolve) resolve = curl_slist_append(resolve, entry.c_str());
  if (resolve) curl_easy_setopt(e, CURLOPT_RESOLVE, resolve);
}

// The system's bundle and the extra certificates, trusted together.
int KXPlatHttpExchange::State::TrustExtraCertificates(std::string const& path) {
  char* defaultBundle = nullptr;
  curl_easy_getinfo(easy, CURLINFO_CAINFO, &defaultBundle);
  if (defaultBundle) ReadWholeFile(defaultBundle, caBundle);
  caBundle += "\n";
  if (!ReadWholeFile(path, caBundle))
    return KXPlatError::Set(KXPlatHttpErrorFailed, "cannot read the certificate file " + path);
  curl_blob blob{caBundle.data(), caBundle.size(), CURL_BLOB_NOCOPY};
  curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
  return 0;
}

void KXPlatHttpExchange::State::SetMethod(const KXPlatHttpRequest& request) {
  std::string method = request.method.empty() ? "GET" : request.method;
  if (method == "GET" && request.bodySize == 0) {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else {
    if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.bodySize));
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.bodySize ? request.body : "");
  }
}

// The caller's lines (a line that would start another header is dropped),
// then the connection's own, which win over the caller's.
void KXPlatHttpExchange::State::SetHeaders(std::vector<std::string> const& lines) {
  for (std::string const& line : lines) {
    size_t colon = line.find(':');
    if (colon == std::string::npos || line.find_first_of("\r\n") != std::string::npos) continue;
    std::string name = Trim(line.substr(0, colon));
    if (name.empty() || strcasecmp(name.c_str(), "Keep-Alive") == 0) continue;
    std::string value = Trim(line.substr(colon + 1));
    headers = curl_slist_append(headers, (name + (value.empty() ? ";" : ": " + value)).c_str());
  }
  headers = curl_slist_append(headers, "Keep-Alive: 30");
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
}

void KXPlatHttpExchange::State::SetCredentialsAndProxy(const KXPlatHttpRequest& request) {
  if (request.authSchemes && !request.user.empty()) {
    curl_easy_setopt(easy, CURLOPT_USERNAME, request.user.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CurlFromSchemes(request.authSchemes));
  }
  std::string proxy = KXPlatProxy::Lookup(request.url);
  if (!proxy.empty()) curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
}

// Turns the transfer until the body starts or the exchange ends: 0, or the
// error of a time-out or of an exchange that failed before any answer.
int KXPlatHttpExchange::State::AwaitAnswer() {
  curl_multi_add_handle(multi, easy);
  lastProgress = Clock::now();
  for (;;) {
    Turn();
    if (bodyStarted || done) break;
    if (TimedOut()) return KXPlatError::Set(KXPlatHttpErrorTimeout, "no answer within the time-out");
    Wait();
  }
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  if (done && result != CURLE_OK && !bodyStarted && status == 0) return Failure();
  return 0;
}

// The status (a proxy's answer to CONNECT when there is no other), the
// length, the date, the redirect and the schemes offered by a 401 or 407.
void KXPlatHttpExchange::State::FillResponse(KXPlatHttpResponse& response) const {
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  if (status == 0) curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &status);
  response.status = static_cast<int>(status);
  curl_off_t length = -1;
  curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  response.contentLength = length;
  response.lastModified = lastModified;
  char* location = nullptr;
  curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
  if (location) response.location = location;
  long offered = 0;
  if (status == 401) curl_easy_getinfo(easy, CURLINFO_HTTPAUTH_AVAIL, &offered);
  if (status == 407) curl_easy_getinfo(easy, CURLINFO_PROXYAUTH_AVAIL, &offered);
  response.authOffered = SchemesFromCurl(offered);
}

KXPlatHttpExchange::~KXPlatHttpExchange() {
  if (!_s) return;
  if (_s->multi && _s->easy) curl_multi_remove_handle(_s->multi, _s->easy);
  if (_s->easy) curl_easy_cleanup(_s->easy);
  if (_s->multi) curl_multi_cleanup(_s->multi);
  if (_s->headers) curl_slist_free_all(_s->headers);
  if (_s->resolve) curl_slist_free_all(_s->resolve);
  if (_s->share) _s->share->Release();
  delete _s;
}

int KXPlatHttpExchange::Open(const KXPlatHttpRequest& request, KXPlatHttpResponse& response,
                             KXPlatHttpExchange*& exchange) {
  exchange = nullptr;
  response = KXPlatHttpResponse();
  if (!StartsWithNoCase(request.url, "http://") && !StartsWithNoCase(request.url, "https://"))
    return KXPlatError::Set(KXPlatHttpErrorBadUrl, "not an http or https URL");
  GlobalInit();

  auto* x = new KXPlatHttpExchange();
  x->_s = new State();
  if (int const rc = x->_s->Start(request)) {
    x->Close();
    return rc;
  }
  x->_s->FillResponse(response);
  exchange = x;
  return 0;
}

int KXPlatHttpExchange::Read(void* buffer, size_t size, size_t& done) {
  done = 0;
  if (size == 0) return 0;
  if (!_s || !_s->easy) return KXPlatError::Set(KXPlatHttpErrorCancelled, "the exchange is closed");
  State& s = *_s;
  s.lastProgress = Clock::now();
  for (;;) {
    size_t available = s.pending.size() - s.pendingStart;
    if (available > 0) {
      size_t n = available < size ? available : size;
      std::memcpy(buffer, s.pending.data() + s.pendingStart, n);
      s.pendingStart += n;
      done = n;
      return 0;
    }
    if (s.done) return s.result == CURLE_OK ? 0 : s.Failure();
    if (s.paused) {
      s.paused = false;
      curl_easy_pause(s.easy, CURLPAUSE_CONT);  // may hand over held data at once
      continue;
    }
    s.Turn();
    if (s.pending.size() > s.pendingStart || s.done) continue;
    if (s.TimedOut()) return KXPlatError::Set(KXPlatHttpErrorTimeout, "the answer stalled");
    s.Wait();
  }
}

void KXPlatHttpExchange::Close() { delete this; }
