#pragma once
// KXPlatHttp: one HTTP(S) request and its answer, pulled by the caller. Open
// sends the request and returns once the answer's headers are in and its
// body has started (or the answer is complete); Read then hands the body over
// in pieces, the transfer pausing while the caller does not read. Redirects
// are not followed (the location is returned), authentication is sent only
// when the caller names the schemes to use (a 401 reports the schemes the
// server offers), certificates are always verified, and connections are kept
// for reuse. The proxy comes from KXPlatProxy::Lookup, else from the
// environment (http_proxy, https_proxy, no_proxy). Blocking calls work from
// any thread and never touch the program's own locks.

#include <cstddef>
#include <string>
#include <vector>

/// Authentication schemes, as bits.
enum KXPlatHttpAuth : unsigned {
  KXPlatHttpAuthBasic = 1u << 0,
  KXPlatHttpAuthDigest = 1u << 1,
  KXPlatHttpAuthNegotiate = 1u << 2,
  KXPlatHttpAuthNTLM = 1u << 3,
};

/// KXPlatError codes of Open and Read.
enum KXPlatHttpErrorCode {
  KXPlatHttpErrorFailed = 1,    // the transfer failed (connection, TLS, protocol)
  KXPlatHttpErrorTimeout = 2,   // no byte within the time-out
  KXPlatHttpErrorBadUrl = 3,    // an URL that is not http:// or https://
  KXPlatHttpErrorCancelled = 4  // the exchange was closed
};

struct KXPlatHttpRequest {
  std::string url, method;                 // method "GET" when empty
  std::vector<std::string> headerLines;    // "Name: value"
  const void* body = nullptr;
  size_t bodySize = 0;
  std::string user, password;
  unsigned authSchemes = 0;                // credentials are sent only when not 0
  int firstByteTimeoutMs = 30000;          // also the longest pause within the body
  std::string extraCaFile;                 // PEM certificates trusted besides the system's
  std::vector<std::string> resolve;        // "host:port:address" answered without the resolver
};

struct KXPlatHttpResponse {
  int status = 0;
  long long contentLength = -1;            // -1 when the answer gives none
  std::string lastModified, location;      // location made absolute
  unsigned authOffered = 0;                // schemes of a 401 (or 407) answer
};

class KXPlatHttpExchange {
 public:
  /// Sends the request and waits for the answer's headers: 0 with response
  /// filled and exchange set (the caller closes it), or 1 with KXPlatError
  /// (KXPlatHttpErrorCode, and the transfer's message as text).
  [[nodiscard]] static int Open(const KXPlatHttpRequest& request, KXPlatHttpResponse& response, KXPlatHttpExchange*& exchange);
  /// Reads up to size bytes of the body: 0 with done set (0 at the end), or
  /// 1 with KXPlatError (a broken or stalled transfer).
  [[nodiscard]] int Read(void* buffer, size_t size, size_t& done);
  /// Ends the exchange and frees it; the connection is kept when it can be.
  void Close();

  KXPlatHttpExchange(KXPlatHttpExchange const&) = delete;
  KXPlatHttpExchange& operator=(KXPlatHttpExchange const&) = delete;

 private:
  KXPlatHttpExchange() = default;
  ~KXPlatHttpExchange();
  struct State;
  State* _s = nullptr;
};
