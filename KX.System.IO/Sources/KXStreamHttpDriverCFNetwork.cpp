#include "KXStreamHttpDriverCFNetwork.h"

#include <string>

#include "KXError.h"
#include "KXHttpClient.h"
#include "KXMainThreadSection.h"
#include "KXPlatError.h"
#include "KXPlatHttp.h"
#include "KXSettings.h"
#include "KXStreamHttp.h"

KX_DEFINE_TYPE(KXStreamHttpDriverCFNetwork, KXStreamHttpDriver)

namespace {

char const kSource[] = "KX.System.IO/Sources/KXStreamHttpDriverCFNetwork";

std::string Utf8(KXString const& s) {
  KXString::UTF8 bytes(s);
  return std::string(bytes.Get(), static_cast<size_t>(bytes.Length()));
}

KXString FromUtf8(std::string const& s) {
  return KXString::FromBytes(s.data(), static_cast<KXInteger>(s.size()), KXCP_UTF8);
}

// Extra certificates to trust (a PEM file), from the settings.
std::string ExtraCaFile() {
  KXSettings* settings = KXSettings::GetSettings(KXString(u"HTTP"), KXString(u"Certificates"));
  return settings ? Utf8(settings->strings.Get(KXString(u"CAFile"))) : std::string();
}

bool IsHttpUrl(KXString const& url) {
  return url.BeginWith(KXString(u"http://")) || url.BeginWith(KXString(u"https://"));
}

}  // namespace

KXStreamHttpDriverCFNetwork::~KXStreamHttpDriverCFNetwork() = default;

KXTDictionary<KXString, KXUInteger>& KXStreamHttpDriverCFNetwork::GetAuthenticationCache() {
  static auto* cache = new KXTDictionary<KXString, KXUInteger>;
  return *cache;
}

int KXStreamHttpDriverCFNetwork::Query(KXString const& url, KXString const&, unsigned, KXString const& user,
                                       KXString const& password, KXString const& method, KXString const&,
                                       KXString const&, KXTList<KXString> const& headers, void const* data,
                                       unsigned dataSize, uint64_t& size, unsigned& status, void*& handle,
                                       KXString& lastModified) {
  KXString current = url;
  KXString currentUser = user;
  KXString currentPassword = password;
  int authentications = 0;
  int redirects = 0;
  std::string extraCaFile = ExtraCaFile();
  for (;;) {
    KXString scheme, host, path;
    unsigned port = 0;
    if (KXHttpClient::SplitHttpURL(current, scheme, host, port, path)) {
      KXError::SetNonSystemError(kSource, __LINE__, "Query.CFReadStreamCreateForHTTPRequest") << current;
      return 1;
    }
    KXString key = scheme + host + KXString::Format(port);

    KXPlatHttpRequest request;
    request.url = Utf8(current);
    request.method = Utf8(method);
    for (KXString const& line : headers) request.headerLines.push_back(Utf8(line));
    request.body = data;
    request.bodySize = dataSize;
    request.firstByteTimeoutMs = KXStreamHttp::_firstByteTimeoutMs;
    request.extraCaFile = extraCaFile;
    for (KXString const& entry : KXStreamHttp::_resolve) request.resolve.push_back(Utf8(entry));
    if (!currentUser.IsEmpty()) {
      request.user = Utf8(currentUser);
      request.password = Utf8(currentPassword);
      request.authSchemes = GetAuthenticationCache().Get(key);
    }

    KXPlatHttpResponse response;
    KXPlatHttpExchange* exchange = nullptr;
    int failed;
    {
      KXMainThreadSafeScope safe;
      failed = KXPlatHttpExchange::Open(request, response, exchange);
    }
    request.password.assign(request.password.size(), '\0');
    if (failed) {
      KXPlatError const& e = KXPlatError::Last();
      if (e.code == KXPlatHttpErrorTimeout)
        KXError::SetNonSystemError(kSource, __LINE__, "Query.Timeout") << current;
      else if (e.code == KXPlatHttpErrorBadUrl)
        KXError::SetNonSystemError(kSource, __LINE__, "Query.CFReadStreamCreateForHTTPRequest") << current;
      else
        KXError::SetNonSystemError(kSource, __LINE__, "Query.CFReadStreamCopyProperty") << FromUtf8(e.text)
                                                                                        << current;
      return 1;
    }

    // Only the server's own challenge is answered: a proxy's (407) is not
    // given the credentials of the site.
    if (response.status == 401 && !currentUser.IsEmpty()) {
      (void)Close(exchange);
      GetAuthenticationCache().Set(key, response.authOffered);
      if (++authentications > kMaxAuthentications) {
        status = static_cast<unsigned>(response.status);
        KXError::SetNonSystemError(kSource, __LINE__, "Query.AuthenticationFailure") << current << currentUser;
        return 1;
      }
      continue;
    }
    if (response.status == 302) {
      (void)Close(exchange);
      KXString location = FromUtf8(response.location);
      if (++redirects > kMaxRedirects) {
        KXError::SetNonSystemError(kSource, __LINE__, "Query.TooManyRedirects") << url;
        return 1;
      }
      if (!IsHttpUrl(location)) {
        KXError::SetNonSystemError(kSource, __LINE__, "Query.BadRedirect") << current;
        return 1;
      }
      current = location;
      // The credentials of the new address, if any; never those of the old one.
      KXStreamHttp::GetAuthentication(current, currentUser, currentPassword);
      continue;
    }

    size = response.contentLength > 0 ? static_cast<uint64_t>(response.contentLength) : 0;
    if (!response.lastModified.empty()) lastModified = FromUtf8(response.lastModified);
    status = static_cast<unsigned>(response.status);
    handle = exchange;
    return 0;
  }
}

int KXStreamHttpDriverCFNetwork::Read(void* handle, void* data, unsigned size, unsigned& done) {
  done = 0;
  if (!handle || size == 0) return 0;
  size_t n = 0;
  int failed;
  {
    KXMainThreadSafeScope safe;
    failed = static_cast<KXPlatHttpExchange*>(handle)->Read(data, size, n);
  }
  if (failed) {
    KXPlatError const& e = KXPlatError::Last();
    char const* key = e.code == KXPlatHttpErrorTimeout ? "Read.Timeout" : "Read.Failed";
    KXError::SetNonSystemError(kSource, __LINE__, key) << FromUtf8(e.text);
    return 1;
  }
  done = static_cast<unsigned>(n);
  return 0;
}

int KXStreamHttpDriverCFNetwork::Close(void* handle) {
  if (!handle) return 0;
  KXMainThreadSafeScope safe;
  static_cast<KXPlatHttpExchange*>(handle)->Close();
  return 0;
}
