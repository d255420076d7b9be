#pragma once
// KXStreamHttpDriverCFNetwork: the HTTP driver of the program, named after
// the platform service it stands for and built on the platform layer's HTTP
// exchange (KXPlatHttpExchange). Per request it follows 302 answers (at most
// 10), answers authentication challenges with the credentials held for the
// URL actually requested (at most 3 more rounds), remembers per scheme, host
// and port which authentication schemes a server asked for, and gives up the
// main-thread section around every blocking call.

#include "KXStreamHttpDriver.h"
#include "KXTDictionary.h"

class KXStreamHttpDriverCFNetwork : public KXStreamHttpDriver {
  KX_DECLARE_TYPE()

 public:
  /// Most 302 answers followed for one request.
  static constexpr int kMaxRedirects = 10;
  /// Most authentication rounds for one request.
  static constexpr int kMaxAuthentications = 3;

  ~KXStreamHttpDriverCFNetwork() override;

  /// 0, or 1 with "Query.CFReadStreamCreateForHTTPRequest" (URL: the request
  /// could not be made), "Query.Timeout" (URL), "Query.CFReadStreamCopyProperty"
  /// (the transfer's message, URL: no answer), "Query.AuthenticationFailure"
  /// (URL, user), "Query.TooManyRedirects" (URL) or "Query.BadRedirect" (URL:
  /// a 302 without a usable http or https location).
  [[nodiscard]] int Query(KXString const& url, KXString const& host, unsigned port, KXString const& user,
                          KXString const& password, KXString const& method, KXString const& path,
                          KXString const& scheme, KXTList<KXString> const& headers, void const* data,
                          unsigned dataSize, uint64_t& size, unsigned& status, void*& handle,
                          KXString& lastModified) override;
  /// 0, or 1 with "Read.Failed" or "Read.Timeout" (the transfer's message).
  [[nodiscard]] int Read(void* handle, void* data, unsigned size, unsigned& done) override;
  /// Returns 0.
  [[nodiscard]] int Close(void* handle) override;

  /// Authentication schemes asked for by servers, by scheme + host + port.
  static KXTDictionary<KXString, KXUInteger>& GetAuthenticationCache();
};
