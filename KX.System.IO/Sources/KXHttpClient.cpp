#include "KXHttpClient.h"

#include "KXAppServerServices.h"
#include "KXError.h"
#include "KXProcessConfig.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamCallback.h"
#include "KXStreamHttp.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

namespace {

char const kSource[] = "KX.System.IO/Sources/KXHttpClient";

}  // namespace

KXWND KXHttpClient::MainWindow;

int KXHttpClient::SplitHttpURL(KXString const& url, KXString& scheme, KXString& host, unsigned& port,
                               KXString& path) {
  port = 80;
  KXString rest;
  if (url.BeginWith(KXString(u"http://"))) {
    scheme = u"http";
    rest = url.SubKXString(7);
  } else if (url.BeginWith(KXString(u"https://"))) {
    scheme = u"https";
    port = 443;
    rest = url.SubKXString(8);
  } else {
    return 1;
  }
  KXString hostPart = rest;
  KXInteger slash = rest.Find(u'/');
  if (slash >= 0) {
    path = rest.SubKXString(slash);
    hostPart = rest.SubKXString(0, slash);
  } else {
    path = KXString();
  }
  KXInteger colon = hostPart.Find(u':');
  if (colon >= 0) {
    port = static_cast<unsigned>(hostPart.SubKXString(colon + 1).ToInt());
    host = hostPart.SubKXString(0, colon);
  } else {
    host = hostPart;
  }
  return 0;
}

int KXHttpClient::ParseHttpURL(KXString const& url, KXString& scheme, KXString& host, unsigned& port,
                               KXString& path) {
  if (SplitHttpURL(url, scheme, host, port, path) == 0) return 0;
  KXError::SetNonSystemError(kSource, __LINE__, "ParseHttpURL.Protocol") << url;
  return 1;
}

int KXHttpClient::GetURL(KXString const& url, KXStream& target, R<KXStreamCallback> const& callback) {
  KXStreamHttp http;
  http.SetProgressCallback(callback);
  if (http.OpenURL(url)) return 1;
  return http.CopyTo(target);
}

int KXHttpClient::PostURL(KXString const& url, KXStream& source, KXStream& target) {
  KXStreamBufferMemory buffer;
  if (source.CopyTo(buffer) || buffer.SetPos64(0)) return 1;
  KXStreamHttp http;
  if (http.OpenURL(url, buffer.GetBuffer(), static_cast<unsigned>(buffer.GetSize64()))) return 1;
  return http.CopyTo(target);
}

int KXHttpClient::XMLRequest(KXString const& url, KXXmlDom const& request, KXXmlDom& answer) {
  KXStreamBufferMemory text, sent, received;
  if (KXXmlParser::Stream(request, text, 0, 1)) return 1;
  if (text.SetPos64(0) || text.CompressTo(sent, KXStream::CompressionDefault)) return 1;
  if (sent.SetPos64(0) || PostURL(url, sent, received)) return 1;
  text.Reset();
  if (received.SetPos64(0) || received.UncompressTo(text)) return 1;
  if (text.SetPos64(0)) return 1;
  return KXXmlParser::Parse(text, answer);
}

KXString KXHttpClient::GetServerInstance() {
  KXString scheme, host, path;
  unsigned port = 0;
  if (SplitHttpURL(KXProcessConfig::GetServerURL(), scheme, host, port, path)) return KXString();
  KXInteger dot = host.Find(u'.');
  return dot >= 0 ? host.SubKXString(0, dot) : host;
}

KXString KXHttpClient::GetURL(Service service) {
  switch (service) {
    case Message:
      return KXProcessConfig::GetServerURL() + KXAppServerServices::kMessage;
    case ErrorReport:
      return KXProcessConfig::GetErrorServerURL();
    case HardwareInfo:
      return KXProcessConfig::GetServerURL() + KXAppServerServices::kHardwareInfo;
    case Server:
    case ApplicationServer:
      return KXProcessConfig::GetServerURL();
    case Rendering:
      return KXProcessConfig::GetServerURL() + u"/Rendering";
    case RayTracing:
      return KXProcessConfig::GetRayTracingServerURL();
  }
  return KXString();
}
