#pragma once
// KXHttpClient: functions over the HTTP stream: splitting an http(s) URL,
// downloading an URL into a stream, posting a stream, the compressed XML
// exchange with the application server (both directions carry the 32-bit
// length and the deflated XML text, never plain XML), and the addresses of
// the application server's numbered services.

#include "KXObject.h"
#include "KXString.h"
#include "KXWND.h"

class KXStream;
class KXStreamCallback;
class KXXmlDom;

class KXHttpClient {
 public:
  /// The services of the maker's servers.
  // A fixed underlying type: callers may pass numbers that name no service.
  enum Service : int {
    Message = 0,            // server URL + "/Message"
    ErrorReport = 1,        // the error-report server
    HardwareInfo = 2,       // server URL + "/HardwareInfo"
    Server = 3,             // server URL
    ApplicationServer = 4,  // server URL
    Rendering = 5,          // server URL + "/Rendering"
    RayTracing = 6          // the ray-tracing server
  };

  /// Splits an "http://" or "https://" URL into scheme, host, port (80 or
  /// 443 unless given after ":") and path (from the first "/", empty when
  /// none): 0, or 1 with "ParseHttpURL.Protocol" and the URL.
  [[nodiscard]] static int ParseHttpURL(KXString const& url, KXString& scheme, KXString& host, unsigned& port,
                                        KXString& path);
  /// The same split without recording an error: 0, or 1 for another scheme.
  [[nodiscard]] static int SplitHttpURL(KXString const& url, KXString& scheme, KXString& host, unsigned& port,
                                        KXString& path);
  /// GETs the URL and copies its body into target: 0, or 1 with the
  /// stream's error.
  [[nodiscard]] static int GetURL(KXString const& url, KXStream& target, R<KXStreamCallback> const& callback);
  /// POSTs the rest of source and copies the answer into target: 0 or 1.
  [[nodiscard]] static int PostURL(KXString const& url, KXStream& source, KXStream& target);
  /// The compressed XML exchange: request sent, answer parsed: 0, or 1 with
  /// the failing step's error (for a server error document, the server's).
  [[nodiscard]] static int XMLRequest(KXString const& url, KXXmlDom const& request, KXXmlDom& answer);
  /// The application server's host up to its first "."; empty when the
  /// address does not split.
  static KXString GetServerInstance();
  /// The URL of a service; empty for a number without one.
  static KXString GetURL(Service service);

  /// The application's main window, the parent of message boxes (empty
  /// until the window exists).
  static KXWND MainWindow;
};
