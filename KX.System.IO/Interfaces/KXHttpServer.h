#pragma once
// KXHttpServer: the small embedded web server. It listens on one TCP port and
// speaks either HTTP/1.1 or AJP 1.3 behind a front web server. Every request,
// whatever its protocol, becomes a Request and goes through one dispatch:
// sessions by the "sessionid" cookie, logins by Basic authentication or the
// "KXPassword" cookie, access-control lists by URL prefix (the configuration
// file "KXCMSecurityServer.xml"), then the first handler whose prefix begins
// the URL. Built in are web forms ("/WebFormSubmit/"), built-in resources
// ("/rsc/") and the site icon ("/favicon.ico").
//
// HTTP connections (one request each) are accepted, and their requests read
// whole, by one loop that waits on every connection at once, so that slow or
// idle peers hold no worker; a complete request goes to a worker of the
// queue "KXHttpServer", which dispatches it and sends the answer. Since
// dispatch is serialised by the main-thread section, only a few workers
// serve at once; a worker whose peer is slow to take the answer steps aside
// (and is replaced by a new one when none is idle, up to maxWorkers), and a
// request kept waiting by busy workers wakes another. AJP connections each
// have a thread "KXHttpServerAJP", up to ajpMaxConnections, and end when
// idle too long.
//
// The server listens on 127.0.0.1 unless the setting "ListenAddress" of the
// settings set "Network"/"HttpServer" names another address; a server that
// listens beyond the loopback needs a principal store, and then refuses what
// the access lists do not grant. Heads and bodies are bounded; reading a
// head, reading a body and sending an answer each have a whole deadline and
// a least pace (the integers of the same settings set override the fields
// below of the same names, first letter upper-case). Program code runs
// under the main-thread section, which serialises the sessions, handlers and
// logs; socket input and output happen outside it.

#include <atomic>
#include <cstdint>
#include <deque>

#include "KXEventSource.h"
#include "KXFilePath.h"
#include "KXHttpRequestParser.h"
#include "KXIPV4.h"
#include "KXKey.h"
#include "KXSecACLSet.h"
#include "KXServerSocket.h"
#include "KXStream.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamTemplate.h"
#include "KXTDictionary.h"
#include "KXTList.h"
#include "KXThreadQueue.h"
#include "KXTime.h"

class KXError;
class KXHttpServer;
class KXHttpServerLoop;
class KXSecPO;
class KXStreamSocket;
struct KXHttpConnection;
struct KXAJPForwardRequest;

/// A handler class made by name through the HTTP handler registry when the
/// server runs.
class KXHttpHandler : public KXObject {
  KX_DECLARE_TYPE()

 public:
  ~KXHttpHandler() override;
  /// Prepares the handler to serve for the server: 0, or 1 with the reason.
  [[nodiscard]] virtual int Initialize(R<KXHttpServer> const& server) = 0;
};

class KXHttpServer : public KXEventSource {
  KX_DECLARE_TYPE()

 public:
  enum Protocol { ProtocolHTTP = 0, ProtocolAJP = 1 };
  enum CacheMode { NoCache = 0, Cache60s = 1, ExpiresInOneHour = 2 };
  enum HandlerStatus { HandlerStarting = 1, HandlerRunning = 2, HandlerFailed = 3 };

  /// A request in progress, whatever its protocol.
  class Request {
   public:
    Request() = default;
    Request(Request const&) = delete;
    Request& operator=(Request const&) = delete;
    virtual ~Request();
    /// Writes the response head (the body follows on output, written by the
    /// caller): 0, or 1 when a head was already written or the write failed.
    [[nodiscard]] virtual int Response(int status, KXString const& text, KXString const& contentType,
                                       KXInteger length) = 0;

    /// Path and query as received; "/" becomes the default page in dispatch.
    KXString url;
    /// The session; empty until dispatch sets it.
    KXKey sessionKey;
    /// The logged-in user; empty when anonymous.
    KXString user;
    /// The body, a memory stream at position 0 (not owned).
    R<KXStreamBufferMemory> input;
    KXInteger contentLength = 0;
    KXHttpMethod method = KXHttpMethod::Other;
    KXInteger cacheMode = NoCache;
    /// Where the response goes (not owned).
    R<KXStream> output;
    /// The "WWW-Authenticate" value to send; empty: none.
    KXString authenticate;
    int responded = 0;
    KXIPV4 client;
    /// The "location" value to send; empty: none.
    KXString location;

   protected:
    /// The session cookie's value: "sessionid=" and the key, "; path=/;
    /// HttpOnly; SameSite=Lax".
    KXString SessionCookie() const;
    /// The cache header of cacheMode: "cache-control" with "max-age=60" or
    /// "no-cache", or "expires" with the date an hour from now.
    void CacheHeader(KXString& name, KXString& value) const;
  };

  /// A request read from an HTTP/1.1 connection; its head is HTTP text.
  class HTTPRequest : public Request {
   public:
    /// "HTTP/1.1 status text", "content-length", "content-type" (when given),
    /// "set-cookie" (session), "location", "WWW-Authenticate", the cache
    /// header, "connexion: close", "connection: close" and the empty line.
    [[nodiscard]] int Response(int status, KXString const& text, KXString const& contentType,
                               KXInteger length) override;
  };

  /// The output of an AJP request: body chunks of at most 8,000 bytes.
  class AJPResponseStream : public KXStream {
   public:
    explicit AJPResponseStream(R<KXStream> const& connection) : _connection(connection) {}
    ~AJPResponseStream() override;
    /// Buffers the bytes, sending a chunk whenever 8,000 are buffered: 0 or 1.
    [[nodiscard]] int Write(void const* data, unsigned size) override;
    /// Fails with "AJPResponseStream.Read.WriteOnlyStream".
    [[nodiscard]] int Read(void* data, unsigned size, unsigned& done) override;
    using KXStream::Read;
    /// Sends the buffered bytes as one send-body-chunk packet (also when
    /// empty): 0 or 1.
    [[nodiscard]] int Flush();

   private:
    R<KXStream> _connection;
    KXStreamBufferMemory _pending;
  };

  /// A request forwarded over AJP; its head is a send-headers packet.
  class AJPRequest : public Request {
   public:
    [[nodiscard]] int Response(int status, KXString const& text, KXString const& contentType,
                               KXInteger length) override;
    R<KXStream> connection;
  };

  /// The decoded fields of a form and what the form method answers.
  class FormOutput {
   public:
    KXTDictionary<KXString, KXString> params;
    KXStreamBufferMemory title;
    KXStreamBufferMemory message;
    KXStreamBufferMemory redirect;
  };

  /// The page template of a template handler; its "[handler:name]" markers
  /// are filled by the server's StreamHandler.
  class StreamTemplate : public KXStreamTemplate {
    KX_DECLARE_TYPE()

   public:
    StreamTemplate(KXHttpServer& server, Request& request) : _server(server), _request(request) {}
    int Handler(KXString const& name, KXStream& output) override;

   private:
    KXHttpServer& _server;
    Request& _request;
  };

  typedef int (KXObject::*HandlerMethod)(Request& request);
  typedef int (KXObject::*TemplateMethod)(StreamTemplate& page, Request& request);
  typedef int (KXObject::*FormMethod)(Request const& request, FormOutput& output);

  template <class C>
  static HandlerMethod Handles(int (C::*f)(Request&)) {
    return static_cast<HandlerMethod>(f);
  }
  template <class C>
  static TemplateMethod Templates(int (C::*f)(StreamTemplate&, Request&)) {
    return static_cast<TemplateMethod>(f);
  }
  template <class C>
  static FormMethod Forms(int (C::*f)(Request const&, FormOutput&)) {
    return static_cast<FormMethod>(f);
  }

  struct Handler {
    KXString prefix;
    /// The built-in resource holding the page template; empty for direct handlers.
    KXString templateName;
    R<KXObject> target;
    HandlerMethod method = nullptr;
    TemplateMethod templateMethod = nullptr;
  };

  struct Form {
    R<KXObject> target;
    FormMethod method = nullptr;
  };

  struct Session {
    KXString user;
    KXTime lastUse;
    KXString lastAuthorization;
    KXString lastPasswordCookie;
  };

  /// Builds the log folder, the queue "KXHttpServer" and the three built-in
  /// handlers.
  KXHttpServer();
  /// Stops the server, waits for its connections, deletes the handler
  /// objects and the principal store.
  ~KXHttpServer() override;
  KXHttpServer(KXHttpServer const&) = delete;
  KXHttpServer& operator=(KXHttpServer const&) = delete;

  /// Serves on port until Stop or an accept error: 0 when the loop ended, 1
  /// with "Run.UnknownProtocol", "Run.NoPrincipals" (a listening address
  /// beyond the loopback without a principal store), the listening socket's
  /// keys or the handler registry's. The null address means the setting
  /// "ListenAddress", else 127.0.0.1.
  [[nodiscard]] int Run(int port, int threads, int protocol, KXIPV4 const& address);
  /// Ends the accept loop and the AJP connections soon (Run then waits for
  /// the requests in progress). Returns 0.
  int Stop();
  /// The port the server listens at (after Run has opened it); -1 before.
  int GetPort() const { return socket.GetPort(); }

  /// Today's file of the log "HTTP".
  static KXFilePath GetLogFile();
  /// Appends an error line (the first message, then every entry of the
  /// list): 0, or 1 when the log cannot be opened. The request handlers show
  /// such a failure (KXError::Display) and go on: a log line that cannot be
  /// written does not stop the answer.
  [[nodiscard]] int LogError(KXError const& error, Request const& request);
  /// As LogError with the calling thread's error list.
  [[nodiscard]] int LogLastError(Request const& request);
  /// Appends an event line: 0, or 1 when the log cannot be opened.
  [[nodiscard]] int LogEvent(KXString const& text, Request const& request);
  /// URL-decoding (KXString::DecodeURL); the text as it is when it does not decode.
  static KXString Decode(KXString const& text);

  // Dispatch.

  /// Appends a direct handler. Returns 0.
  int AddHandler(KXString const& prefix, R<KXObject> const& target, HandlerMethod method);
  /// Appends a template handler: templateMethod fills the page, then the
  /// resource templateName is expanded and sent. Returns 0.
  int AddHandler(KXString const& prefix, KXString const& templateName, R<KXObject> const& target,
                 TemplateMethod templateMethod);
  /// Creates or replaces a form. Returns 0.
  int AddForm(KXString const& name, R<KXObject> const& target, FormMethod method);
  /// Sessions, logins, access checks and the handler: 0 when an answer was
  /// made (error answers included), 1 when the request was refused before any
  /// answer (a "sessionid" that is not a key) or the head could not be written.
  /// A path with a control character (percent-encoded or not) is answered
  /// 400 "Bad Request".
  [[nodiscard]] int ProcessRequest(Request& request, KXString const& authorization, KXString const& cookie);
  /// Logs the request in as user: a new session key, which the answer sends. Returns 0.
  int SetAuthentication(Request& request, KXString const& user);
  /// The request's session, made now (with a new key that the answer sends)
  /// when the request has none: dispatch finds the session a cookie names,
  /// but only logins and handlers that call this make new ones. Valid until
  /// the main-thread section is given up.
  Session* UseSession(Request& request);
  /// Basic authentication: 0 when the request logged in, else 1 with
  /// "Authenticate.Refused" or the check's error.
  [[nodiscard]] virtual int Authenticate(KXString const& authorization, Request& request);
  /// 0 when the pair is accepted. With a principal store, its password check;
  /// without one, every pair is refused ("BasicPasswordCheck.NoPrincipals").
  [[nodiscard]] virtual int BasicPasswordCheck(KXString const& user, KXString const& password);
  /// The error answer: 500 with the error list as XML, without source paths
  /// or lines, and without the arguments that could name local files (those
  /// holding a "/" that are not part of the request's own path). Returns 0.
  virtual int HandleError(Request& request, KXError const& error);
  /// Fills a "[handler:name]" marker of a page; this class writes nothing. Returns 0.
  virtual int StreamHandler(KXString const& name, KXStream& stream, Request& request);
  /// The request's parameters (query of a GET, body of a POST). Returns 0.
  int GetParams(Request const& request, KXTDictionary<KXString, KXString>& params);
  /// The access list of a prefix, reloaded when the security file changed.
  KXSecACL const& GetACL(KXString const& prefix);
  /// "/WebFormSubmit/": runs a form and answers "Templates/WebFormResponse.html".
  int FormHandler(Request& request);
  /// "/rsc/" and "/favicon.ico": a built-in resource.
  int ResourceHandler(Request& request);

  /// Gives the server a principal store, which it then owns (null: none).
  void SetPrincipals(KXSecPO* store);

  // Connections (the bodies of the queue tasks and threads).
  /// A worker of the queue: serves the requests the loop has read until the
  /// server stops.
  void HttpWorker(R<KXObject> const& unused);
  void AjpConnection(R<KXObject> const& socket);
  void HandlerInitialization(R<KXObject> const& handler);
  /// Handles one AJP packet: 0, or 1 with "ProcessRequestAJP.BadMagic",
  /// "ProcessRequestAJP.ReadOutOfBound", "ProcessRequestAJP.BadPacket",
  /// "ProcessRequest.Timeout" or the connection's error. ended is set when
  /// the connection is to be closed.
  [[nodiscard]] int ProcessRequestAJP(AJPRequest& request, KXStreamSocket& connection, KXStreamBufferMemory& body,
                                      AJPResponseStream& output, int& ended);

  // Fields.

  /// The url that replaces "/".
  KXString defaultPage;
  KXSecACLSet acl;
  /// The directory of users and groups (owned); null: no user checks.
  R<KXSecPO> principals;
  KXTDictionary<KXKey, Session> sessions;
  /// HTTP connections open (from their acceptance to their close) and AJP
  /// requests being handled.
  std::atomic<KXInteger> requestsInProgress{0};
  std::atomic<KXInteger> ajpConnections{0};
  KXFilePath logFolder;
  KXTList<R<KXHttpHandler>> handlerObjects;
  KXTDictionary<KXString, KXInteger> handlerStatus;
  KXTList<Handler> handlers;
  KXTDictionary<KXString, Form> forms;
  KXServerSocket socket;
  KXThreadQueue queue;
  KXTime aclTime;
  KXInteger running = 1;

  /// Bounds of one request.
  KXHttpLimits limits;
  /// Milliseconds within which a whole request head must arrive (from the
  /// connection's acceptance), and an AJP packet once it began.
  int readTimeout = 10000;
  /// Milliseconds within which a whole request body must arrive, whatever
  /// its size.
  int bodyTimeout = 60000;
  /// Milliseconds within which the peer must take a whole answer.
  int sendTimeout = 60000;
  /// The least pace of a head (once its first byte came), a body and an
  /// answer: at least minRate bytes per second in every period of
  /// ratePeriod milliseconds.
  int minRate = 1024;
  int ratePeriod = 5000;
  /// HTTP connections open at most; at the limit the one waiting longest
  /// for its head is closed to make room.
  int maxConnections = 10000;
  /// Workers at most, counting those that replace workers waiting for slow
  /// peers to take their answer.
  int maxWorkers = 64;
  /// AJP connections open at most (at the limit the one idle longest is
  /// closed to make room; with none idle the new one is refused), and the
  /// milliseconds one may stay idle.
  int ajpMaxConnections = 256;
  int ajpIdleTimeout = 60000;
  /// Sessions kept at most; the oldest go first.
  KXInteger maxSessions = 10000;
  /// Seconds a session may stay idle.
  float sessionIdle = 5 * 60.0f;
  /// The proxy whose "X-Forwarded-For" is honoured (from the setting
  /// "TrustedProxy"); honoured from nobody when hasTrustedProxy is 0.
  KXIPV4 trustedProxy;
  int hasTrustedProxy = 0;

  /// The realm of Basic authentication.
  static char16_t const* const Realm;

 private:
  /// The session of key, or null (an idle one is deleted).
  Session* _FindSession(KXKey const& key, KXTime const& now);
  /// Creates a session under a new key, making room when needed.
  Session* _NewSession(KXKey& key, KXTime const& now);
  /// The session of key, else a new one (key then becomes the new key).
  Session* _FindOrNewSession(KXKey& key, KXTime const& now);
  void _PurgeSessions(KXTime const& now);
  // The phases of dispatch.
  /// The path check: 1 when the path holds a control character (answered 400).
  int _RefusePath(Request& request, int& result);
  /// The cookies: the session key (1 when it is not a key) and the login cookie.
  int _ReadCookies(Request& request, KXString const& cookie, KXString& loginCookie);
  /// Basic authentication and the login cookie; 1 when a refused login was
  /// answered (result then holds dispatch's result).
  int _Login(Request& request, KXString const& authorization, KXString const& loginCookie, int& result);
  /// The handlers by prefix, then 404.
  int _Dispatch(Request& request, KXString const& authorization);
  int _CallHandler(Handler const& handler, Request& request);
  int _NotFound(Request& request);

  // HTTP connections.
  void _ReadSettings();
  /// Serves one connection the loop has read (the caller closes it after):
  /// whether the worker stepped aside to wait for a slow peer.
  bool _Serve(KXHttpConnection& connection);
  /// Starts one more worker (one that the loop counted already) in place of
  /// a worker that waits for a slow peer.
  void _SpareWorker();

  // AJP.
  void _AcceptAjp(R<KXStreamSocket> const& client);
  int _ForwardRequestAJP(AJPRequest& request, KXStreamSocket& connection, KXStreamBufferMemory& body,
                         AJPResponseStream& output, unsigned char const* payload, size_t length);
  int _ReadBodyAJP(KXStreamSocket& connection, KXAJPForwardRequest const& forward, KXStreamBufferMemory& body);

  int _Unauthorized(Request& request);
  /// The full-control check of user on the access list of prefix, recording
  /// nothing: 0 when granted, 1 when refused.
  int _AccessRefused(KXString const& prefix, KXString const& user);
  int _AppendLog(KXString const& line);
  int _SendPage(Request& request, KXString const& resource, KXStreamTemplate& page);

  /// Session keys in creation order (some may be gone already).
  std::deque<KXKey> _sessionOrder;
  KXTime _lastPurge;
  /// The loop of HTTP connections while Run serves HTTP.
  KXHttpServerLoop* _loop = nullptr;
  /// An AJP connection: whether it handles a packet, since when it is idle
  /// (monotonic milliseconds) and whether it is to close to make room.
  struct AjpSlot {
    KXStreamSocket* socket = nullptr;
    int busy = 0;
    int64_t idleSince = 0;
    int evict = 0;
  };
  std::deque<AjpSlot*> _ajpSlots;
  friend class KXHttpServerLoop;
  friend class KXHttpServerOutput;
};
