#pragma once
// KXStreamHttp: the read-only stream through which remote content reaches the
// program. Each open sends one request (through the process-wide driver) and
// the answer's body is then read in sequence. Class-wide state, shared by
// every stream of the process: the online or offline mode, a bandwidth limit,
// URL rewriting rules (settings "HTTP"/"Redirection"), the stored
// credentials and which hosts answered lately.
//
// Credentials are held by URL prefix ("-credential", the login, the process
// configuration "KXHttpAuthentication") and go only to what the prefix
// names: the same scheme, host and port, and a path below the prefix's path
// on a "/" boundary. They are worked out for the URL actually requested,
// after rewriting and after each redirect, so they never cross to another
// host or from https to http. Passwords are never written to errors, logs or
// reports.

#include <cstdint>

#include "KXStreamCursor.h"
#include "KXStreamHttpDriver.h"
#include "KXTDictionary.h"
#include "KXTList.h"
#include "KXTime.h"

class KXStreamHttp : public KXStreamCursor {
  KX_DECLARE_TYPE()

 public:
  enum Mode { Offline = 0, Online = 1 };

  struct Authentication {
    KXString user;
    KXString password;
  };
  struct StatusData {
    KXTime time;
    KXInteger status = 0;  // 1 answered, 2 failed
  };

  /// An empty stream; the first one made sets up the class-wide state.
  KXStreamHttp();
  /// Closes the answer.
  ~KXStreamHttp() override;

  using KXStream::Read;

  /// A GET: as Request.
  [[nodiscard]] int OpenURL(KXString const& url);
  /// A POST of data when dataSize is not 0, else a GET: as Request.
  [[nodiscard]] int OpenURL(KXString const& url, void const* data, unsigned dataSize);
  /// Sends one request (headers are whole "Name: value" lines) and opens its
  /// answer: 0 for status 200; 1 with the parser's "ParseHttpURL.Protocol",
  /// "Request.Offline" (URL), the driver's keys, "OpenURL.Unauthorized"
  /// (URL), "OpenURL.HttpStatus" (status, URL), "OpenURL.ServerError" (URL,
  /// status: a 500 or 502 whose body is not the error list's element), or the
  /// server's own error list (a 500 or 502 whose body is that element).
  [[nodiscard]] int Request(KXString const& method, KXString const& url, void const* data, unsigned dataSize,
                            KXTList<KXString> const& headers);
  /// Reads the body: 0 with done (0 at the end), or 1 with "Read.NoDriver",
  /// the driver's keys, or no entry when the progress callback cancelled.
  [[nodiscard]] int Read(void* data, unsigned size, unsigned& done) override;
  /// The bytes still to come (0 when nothing is open or more than the
  /// announced length was read).
  uint64_t GetSize64() override;
  /// Fail with "Write.NotAvailable", "Resize.NotAvailable",
  /// "SetPos.NotAvailable", "GetPos.NotAvailable".
  [[nodiscard]] int Write(void const* data, unsigned size) override;
  [[nodiscard]] int Resize64(uint64_t size) override;
  [[nodiscard]] int SetPos64(uint64_t position) override;
  [[nodiscard]] int GetPos64(uint64_t& position) override;
  /// Closes the answer: 0, or 1 when the driver could not (the handle is kept).
  [[nodiscard]] int Close();

  /// The answer's "Last-Modified" text (kept from an earlier answer when the
  /// last one had none).
  KXString const& GetLastModified() const { return _lastModified; }

  /// Sets or reads the mode. Return 0 / the mode.
  static int SetMode(Mode mode);
  static Mode GetMode();
  /// Bandwidth limit in kilobits per second and a pause in milliseconds
  /// before each request (0 and 0: none). Returns 0.
  static int SetBandwidthLimit(KXInteger limit, KXInteger waitPerRequest);
  /// Creates or replaces the credentials of an URL prefix. Returns 0.
  static int SetAuthentication(KXString const& prefix, KXString const& user, KXString const& password);
  /// The credentials for an URL (empty texts when no prefix covers it). 0.
  static int GetAuthentication(KXString const& url, KXString& user, KXString& password);
  static int GetAuthentication(KXString const& url, KXString& user);
  /// Appends the prefixes of all stored credentials, each preceded by a blank
  /// when the text is not empty; never a user name or password. Returns 0.
  static int GetAuthenticationReport(KXString& text);
  /// 0 nothing known of the URL's host in the last 300 seconds, 1 it
  /// answered, 2 it failed (always 2 while offline).
  static KXInteger GetStatus(KXString const& url);
  /// Whether the prefix's credentials may go to the URL: same scheme, host
  /// (in any case) and port, and a path below the prefix's on a "/" boundary.
  static bool PrefixCovers(KXString const& prefix, KXString const& url);

  static KXObjectCounterHandler<KXStreamHttpDriver> _driver;
  static Mode _mode;
  static KXInteger _LimitBytesPerSeconds;
  static KXInteger _LimitWaitPerRequest;
  static KXTDictionary<KXString, KXString> _redirections;
  static KXTDictionary<KXString, Authentication> _authentications;
  static KXTDictionary<KXString, StatusData> _statusData;
  /// Longest wait for the first byte of an answer, and for the next byte
  /// while the body comes (30 seconds).
  static int _firstByteTimeoutMs;
  /// Host names answered without the system's resolver, as
  /// "host:port:address": none in the program; tests point names at loopback.
  static KXTList<KXString> _resolve;

 private:
  [[nodiscard]] int _Request(KXString const& method, KXString const& url, void const* data, unsigned dataSize,
               KXTList<KXString> const& headers, int& failed);
  static void _LoadConfiguredAuthentications();

  uint64_t _size = 0;
  uint64_t _position = 0;
  KXString _lastModified;
  void* _handle = nullptr;
};
