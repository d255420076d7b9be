#include "KXStreamHttp.h"


#include "KXError.h"
#include "KXHttpClient.h"
#include "KXIOListener.h"
#include "KXProcessConfig.h"
#include "KXSettings.h"
#include "KXStreamCallback.h"
#include "KXStreamHttpDriverCFNetwork.h"
#include "KXThread.h"
#include "KXXmlParser.h"

KX_DEFINE_TYPE(KXStreamHttp, KXStreamCursor)

KXObjectCounterHandler<KXStreamHttpDriver> KXStreamHttp::_driver;
KXStreamHttp::Mode KXStreamHttp::_mode = KXStreamHttp::Online;
KXInteger KXStreamHttp::_LimitBytesPerSeconds = 0;
KXInteger KXStreamHttp::_LimitWaitPerRequest = 0;
KXTDictionary<KXString, KXString> KXStreamHttp::_redirections;
KXTDictionary<KXString, KXStreamHttp::Authentication> KXStreamHttp::_authentications;
KXTDictionary<KXString, KXStreamHttp::StatusData> KXStreamHttp::_statusData;
int KXStreamHttp::_firstByteTimeoutMs = 30000;
KXTList<KXString> KXStreamHttp::_resolve;

namespace {

char const kSource[] = "KX.System.IO/Sources/KXStreamHttp";

int gRedirectionsToLoad = 1;
int gAuthenticationsToLoad = 1;

unsigned Clamp32(uint64_t v) { return v > UINT32_MAX ? UINT32_MAX : static_cast<unsigned>(v); }

// The host and the path with its query, the host in upper case.
bool SplitForMatch(KXString const& url, KXString& scheme, KXString& host, unsigned& port, KXString& path) {
  if (KXHttpClient::SplitHttpURL(url, scheme, host, port, path)) return false;
  host.ToUpper();
  return true;
}

}  // namespace

KXStreamHttp::KXStreamHttp() {
  if (gRedirectionsToLoad) {
    gRedirectionsToLoad = 0;
    if (KXSettings* settings = KXSettings::GetSettings(KXString(u"HTTP"), KXString(u"Redirection"))) {
      for (KXInteger i = 0; i < settings->strings.GetCount(); ++i)
        _redirections.Set(settings->strings.KeyAt(i), settings->strings.ValueAt(i));
    }
  }
  if (!_driver.Get()) _driver = new KXStreamHttpDriverCFNetwork();
}

// A destructor has no one to report to; a driver that cannot close keeps
// its handle until the process ends.
KXStreamHttp::~KXStreamHttp() { (void)Close(); }

int KXStreamHttp::OpenURL(KXString const& url) { return Request(KXString(u"GET"), url, nullptr, 0, {}); }

int KXStreamHttp::OpenURL(KXString const& url, void const* data, unsigned dataSize) {
  return Request(KXString(data ? u"POST" : u"GET"), url, data, dataSize, {});
}

int KXStreamHttp::Request(KXString const& method, KXString const& url, void const* data, unsigned dataSize,
                          KXTList<KXString> const& headers) {
  KXString scheme, host, path;
  unsigned port = 0;
  if (KXHttpClient::ParseHttpURL(url, scheme, host, port, path)) return 1;
  int failed = 1;
  int result = _Request(method, url, data, dataSize, headers, failed);
  int found;
  StatusData* entry = _statusData.GetCreate(host, found);
  entry->time = KXTime::GetNow();
  entry->status = failed ? 2 : 1;
  return result;
}

int KXStreamHttp::_Request(KXString const& method, KXString const& url, void const* data, unsigned dataSize,
                           KXTList<KXString> const& headers, int& failed) {
  failed = 1;
  _size = 0;
  _position = 0;

  KXString working = url;
  for (KXInteger i = 0; i < _redirections.GetCount(); ++i)
    working.Replace(_redirections.KeyAt(i), _redirections.ValueAt(i));

  if (_mode == Offline || !_driver.Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "Request.Offline") << working;
    return 1;
  }
  if (_LimitWaitPerRequest > 0) KXThread::Sleep(static_cast<unsigned>(_LimitWaitPerRequest));
  if (Close()) return 1;

  KXString scheme, host, path;
  unsigned port = 0;
  if (KXHttpClient::ParseHttpURL(working, scheme, host, port, path)) return 1;

  // The credentials of the address actually requested.
  KXString user, password;
  GetAuthentication(working, user, password);

  unsigned status = 0;
  if (_driver->Query(working, host, port, user, password, method, path, scheme, headers, data, dataSize, _size,
                     status, _handle, _lastModified))
    return 1;
  if (_callback.Get()) _callback->OnProgress(0, Clamp32(_size));

  switch (status) {
    case 200:
      failed = 0;
      if (dataSize > 0) KXIOListener::NotifyWrite(working, dataSize);
      if (_size > 0) KXIOListener::NotifyRead(working, static_cast<int64_t>(_size));
      return 0;
    case 401:
      KXError::SetNonSystemError(kSource, __LINE__, "OpenURL.Unauthorized") << working;
      return 1;
    case 500:
    case 502: {
      // The server's own error travels to the caller, when the body is the
      // error list's element; any other body is an error of its own.
      KXXmlDom dom;
      KXError server;
      // An error list without an error would leave the failure without a reason.
      if (KXXmlParser::Parse(*this, dom) == 0 && dom.name == u"KXError" && server.Unstream(dom) == 0 &&
          server.GetCount() > 0) {
        failed = 0;
        KXError::GetLastError() = server;
        return 1;
      }
      KXError::SetNonSystemError(kSource, __LINE__, "OpenURL.ServerError") << working
                                                                           << KXString::Format(status);
      return 1;
    }
    default:
      KXError::SetNonSystemError(kSource, __LINE__, "OpenURL.HttpStatus") << KXString::Format(status) << working;
      return 1;
  }
}

int KXStreamHttp::Read(void* data, unsigned size, unsigned& done) {
  done = 0;
  if (!_driver.Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "Read.NoDriver");
    return 1;
  }
  if (_driver->Read(_handle, data, size, done)) return 1;
  if (_LimitBytesPerSeconds > 0) {
    unsigned ms = static_cast<unsigned>(static_cast<uint64_t>(done) * 8u / static_cast<unsigned>(_LimitBytesPerSeconds));
    if (ms) KXThread::Sleep(ms);
  }
  _position += done;
  return _ReportProgress(_position, _size);
}

uint64_t KXStreamHttp::GetSize64() { return _size > _position ? _size - _position : 0; }

int KXStreamHttp::Write(void const*, unsigned) {
  KXError::SetNonSystemError(kSource, __LINE__, "Write.NotAvailable");
  return 1;
}

int KXStreamHttp::Resize64(uint64_t) {
  KXError::SetNonSystemError(kSource, __LINE__, "Resize.NotAvailable");
  return 1;
}

int KXStreamHttp::SetPos64(uint64_t) {
  KXError::SetNonSystemError(kSource, __LINE__, "SetPos.NotAvailable");
  return 1;
}

int KXStreamHttp::GetPos64(uint64_t&) {
  KXError::SetNonSystemError(kSource, __LINE__, "GetPos.NotAvailable");
  return 1;
}

int KXStreamHttp::Close() {
  _size = 0;
  _position = 0;
  if (!_handle) return 0;
  if (_driver.Get() && _driver->Close(_handle)) return 1;
  _handle = nullptr;
  return 0;
}

int KXStreamHttp::SetMode(Mode mode) {
  _mode = mode;
  return 0;
}

KXStreamHttp::Mode KXStreamHttp::GetMode() { return _mode; }

int KXStreamHttp::SetBandwidthLimit(KXInteger limit, KXInteger waitPerRequest) {
  _LimitBytesPerSeconds = limit;
  _LimitWaitPerRequest = waitPerRequest;
  return 0;
}

int KXStreamHttp::SetAuthentication(KXString const& prefix, KXString const& user, KXString const& password) {
  _authentications.Set(prefix, Authentication{user, password});
  return 0;
}

void KXStreamHttp::_LoadConfiguredAuthentications() {
  if (!gAuthenticationsToLoad) return;
  gAuthenticationsToLoad = 0;
  KXProcessConfig::Reader reader(KXString(u"KXHttpAuthentication"));
  for (KXXmlDom const& element : reader.GetDocument().children) {
    if (element.name != u"URL") continue;
    int found;
    Authentication* entry = _authentications.GetCreate(element.text, found);
    entry->user = element.GetAttribute(KXString(u"User"));
    entry->password = element.GetAttribute(KXString(u"Password"));
  }
}

bool KXStreamHttp::PrefixCovers(KXString const& prefix, KXString const& url) {
  KXString prefixScheme, prefixHost, prefixPath, scheme, host, path;
  unsigned prefixPort = 0, port = 0;
  if (!SplitForMatch(prefix, prefixScheme, prefixHost, prefixPort, prefixPath)) return false;
  if (!SplitForMatch(url, scheme, host, port, path)) return false;
  if (prefixScheme != scheme || prefixHost != host || prefixPort != port) return false;
  if (prefixPath.IsEmpty() || prefixPath == u"/") return true;
  if (!path.BeginWith(prefixPath)) return false;
  if (prefixPath.EndWith(KXString(u"/"))) return true;
  char16_t next = path.Get()[prefixPath.Length()];
  return next == 0 || next == u'/' || next == u'?' || next == u'#';
}

int KXStreamHttp::GetAuthentication(KXString const& url, KXString& user, KXString& password) {
  _LoadConfiguredAuthentications();
  for (KXInteger i = 0; i < _authentications.GetCount(); ++i) {
    if (PrefixCovers(_authentications.KeyAt(i), url)) {
      user = _authentications.ValueAt(i).user;
      password = _authentications.ValueAt(i).password;
      return 0;
    }
  }
  user = KXString();
  password = KXString();
  return 0;
}

int KXStreamHttp::GetAuthentication(KXString const& url, KXString& user) {
  KXString password;
  return GetAuthentication(url, user, password);
}

int KXStreamHttp::GetAuthenticationReport(KXString& text) {
  for (KXInteger i = 0; i < _authentications.GetCount(); ++i) {
    if (!text.IsEmpty()) text += u" ";
    text += _authentications.KeyAt(i);
  }
  return 0;
}

KXInteger KXStreamHttp::GetStatus(KXString const& url) {
  if (_mode == Offline) return 2;
  KXString scheme, host, path;
  unsigned port = 0;
  if (KXHttpClient::SplitHttpURL(url, scheme, host, port, path)) return 0;
  int found;
  StatusData const* entry = _statusData.Get(host, found);
  if (!found) return 0;
  if (static_cast<float>(KXTime::GetNow() - entry->time) > 300.0f) return 0;
  return entry->status;
}

