#include "KXHttpServer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "KXError.h"
#include "KXEventLog.h"
#include "KXFactories.h"
#include "KXHttpServerLoop.h"
#include "KXMainThreadSection.h"
#include "KXMutex.h"
#include "KXProcessConfig.h"
#include "KXSecACL.h"
#include "KXSecPO.h"
#include "KXSettings.h"
#include "KXStreamBufferRsc.h"
#include "KXStreamReader.h"
#include "KXStreamSocket.h"
#include "KXThread.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

namespace {

char const kSource[] = "KX.System.IO/Sources/KXHttpServer";

// Seconds between two sweeps of the idle sessions.
constexpr float kPurgeInterval = 10.0f;

KXString Utf8Text(KXStreamBufferMemory& stream) {
  auto size = static_cast<KXInteger>(stream.GetSize64());
  if (!size) return KXString();
  return KXString::FromBytes(reinterpret_cast<char const*>(stream.GetBuffer()), size, KXCP_UTF8);
}

int WriteUtf8(KXStream& stream, KXString const& text) {
  KXString::UTF8 bytes(text);
  return bytes.Length() ? stream.Write(bytes.Get(), static_cast<unsigned>(bytes.Length())) : 0;
}


KXMutex& AclMutex() {
  static auto* mutex = new KXMutex(0);
  return *mutex;
}

}  // namespace

KX_DEFINE_TYPE(KXHttpHandler, KXObject)
KX_DEFINE_TYPE(KXHttpServer, KXEventSource)
KX_DEFINE_TYPE(KXHttpServer::StreamTemplate, KXStreamTemplate)

char16_t const* const KXHttpServer::Realm = u"Basic realm=\"Kexvaldrion\"";

KXHttpHandler::~KXHttpHandler() = default;

KXHttpServer::Request::~Request() = default;

int KXHttpServer::StreamTemplate::Handler(KXString const& name, KXStream& output) {
  return _server.StreamHandler(name, output, _request);
}

KXHttpServer::KXHttpServer() : defaultPage(u"/"), queue(KXString(u"KXHttpServer"), 0) {
  logFolder = GetLogFile().dirname();
  AddHandler(u"/WebFormSubmit/", R<KXObject>(this), Handles(&KXHttpServer::FormHandler));
  AddHandler(u"/rsc/", R<KXObject>(this), Handles(&KXHttpServer::ResourceHandler));
  AddHandler(u"/favicon.ico", R<KXObject>(this), Handles(&KXHttpServer::ResourceHandler));
}

KXHttpServer::~KXHttpServer() {
  Stop();
  queue.Stop();
  // AJP connection threads use the server until they notice the stop.
  while (ajpConnections > 0) KXThread::Sleep(10);
  for (R<KXHttpHandler> const& h : handlerObjects) delete h.Get();
  handlerObjects.RemoveAll();
  handlers.RemoveAll();
  delete principals.Get();
}

void KXHttpServer::SetPrincipals(KXSecPO* store) {
  if (principals.Get() != store) delete principals.Get();
  principals = R<KXSecPO>(store);
}

int KXHttpServer::Stop() {
  running = 0;
  // The HTTP loop closes its listening socket itself once it has stopped.
  if (_loop) _loop->Stop();
  else socket.Close();
  return 0;
}

// Start-up and the accept loop.

int KXHttpServer::Run(int port, int threads, int protocol, KXIPV4 const& address) {
  if (protocol != ProtocolHTTP && protocol != ProtocolAJP) {
    KXError::SetNonSystemError(kSource, __LINE__, "Run.UnknownProtocol");
    return 1;
  }
  KXSettings const& settings = *KXSettings::GetSettings(u"Network", u"HttpServer");
  KXIPV4 where = address;
  if (where == KXIPV4::Null) {
    where = KXIPV4::localhost;
    KXString text = settings.strings.Get(u"ListenAddress");
    text.Trim();
    if (!text.IsEmpty() && where.FromString(text)) return 1;
  }
  if (where.a != 127 && !principals) {
    KXError::SetNonSystemError(kSource, __LINE__, "Run.NoPrincipals") << where.ToString();
    return 1;
  }
  if (!hasTrustedProxy) {
    KXString text = settings.strings.Get(u"TrustedProxy");
    text.Trim();
    if (!text.IsEmpty()) {
      if (trustedProxy.FromString(text)) return 1;
      hasTrustedProxy = 1;
    }
  }

  _ReadSettings();

  KXTList<KXString> names;
  if (KXHttpHandlerFactoryEnum(names)) return 1;
  for (KXString const& name : names) handlerStatus.Set(name, HandlerStarting);
  for (KXString const& name : names) {
    KXHttpHandler* handler = KXHttpHandlerFactory(name);
    if (!handler) continue;
    if (!KXThread::Start(name, R<KXObject>(this), KXThread::BodyFn(&KXHttpServer::HandlerInitialization),
                         R<KXObject>(handler), KXThread::Normal, 1, 0)) {
      handlerStatus.Set(name, HandlerFailed);
      delete handler;
    }
  }

  if (socket.Open(port, where)) return 1;
  if (protocol == ProtocolAJP) {
    while (running) {
      auto* client = new KXStreamSocket;
      int accepted = 0;
      if (socket.Accept(R<KXStreamSocket>(client), 1000, accepted)) {
        delete client;
        if (running) KXEventLog(u"Debug", u"accept error...");
        break;
      }
      if (accepted) _AcceptAjp(R<KXStreamSocket>(client));
      else delete client;
    }
    KXEventLog(u"KXHttpServer", u"Stopped");
    socket.Close();
    return 0;
  }

  int listening = socket.GetDescriptor();
  fcntl(listening, F_SETFL, fcntl(listening, F_GETFL) | O_NONBLOCK);
  KXHttpServerLoop loop(*this, listening);
  if (loop.Open()) {
    socket.Close();
    return 1;
  }
  _loop = &loop;
  int workers = threads > 0 ? threads : 1;
  loop.SetWorkers(workers);
  (void)queue.Start(workers, KXThread::Normal);
  for (int i = 0; i < workers; ++i)
    queue.AddTask(R<KXObject>(this), KXThreadQueue::Body(&KXHttpServer::HttpWorker), R<KXObject>());
  if (!running) loop.Stop();
  int failed;
  {
    KXMainThreadSafeScope safe;
    failed = loop.Run();
  }
  if (failed) {
    KXEventLog{KXError::GetLastError()};
    KXEventLog(u"Debug", u"accept error...");
  }
  KXEventLog(u"KXHttpServer", u"Stopped");
  // The workers serve what was read, then end.
  loop.Stop();
  queue.Stop();
  _loop = nullptr;
  socket.Close();
  return 0;
}

void KXHttpServer::_ReadSettings() {
  KXSettings const& settings = *KXSettings::GetSettings(u"Network", u"HttpServer");
  struct Number {
    char16_t const* name;
    int* field;
  } const numbers[] = {{u"ReadTimeout", &readTimeout},         {u"BodyTimeout", &bodyTimeout},
                       {u"SendTimeout", &sendTimeout},         {u"MinRate", &minRate},
                       {u"RatePeriod", &ratePeriod},           {u"MaxConnections", &maxConnections},
                       {u"MaxWorkers", &maxWorkers},           {u"AJPMaxConnections", &ajpMaxConnections},
                       {u"AJPIdleTimeout", &ajpIdleTimeout}};
  for (Number const& n : numbers) {
    int found;
    KXInteger value = *settings.integers.Get(KXString(n.name), found);
    if (found && value > 0) *n.field = value;
  }
}

void KXHttpServer::HandlerInitialization(R<KXObject> const& argument) {
  R<KXHttpHandler> handler;
  handler.SafeSet(argument);
  if (!handler) return;
  KXString name = handler->GetType().GetName();
  KXEventLog(u"KXHttpServer", u"StartHandler") << name;
  if (handler->Initialize(R<KXHttpServer>(this))) {
    KXEventLog(u"KXHttpServer", u"Handler-KO") << name;
    KXEventLog{KXError::GetLastError()};
    handlerStatus.Set(name, HandlerFailed);
    delete handler.Get();
    return;
  }
  KXEventLog(u"KXHttpServer", u"Handler-OK") << name;
  handlerObjects.Add(handler);
  handlerStatus.Set(name, HandlerRunning);
}

// HTTP/1.1 connections.

void KXHttpServer::HttpWorker(R<KXObject> const&) {
  // The worker holds the main-thread section only while it dispatches.
  KXMainThreadSafeScope safe;
  while (KXHttpConnection* connection = _loop->Take()) {
    bool steppedAside = _Serve(*connection);
    _loop->Close(connection, steppedAside);
  }
}

bool KXHttpServer::_Serve(KXHttpConnection& connection) {
  KXHttpServerOutput output(*this, connection.fd);
  // What a late send failure is logged with: copies of the request's texts,
  // which share nothing with the program's (strings are shared only under the
  // section).
  KXIPV4 client;
  KXString url, user;
  {
    KXMainThreadUnsafeScope inside;
    HTTPRequest request;
    request.client = connection.peer;
    if (connection.failed) {
      if (LogError(connection.failure, request)) KXError::Display();
      connection.failure.Clear();
      connection.request = KXHttpRequestHead();
      return false;
    }
    KXHttpRequestHead& head = connection.request;
    request.method = head.method;
    request.url = head.url;
    if (hasTrustedProxy && request.client == trustedProxy && !head.forwardedFor.IsEmpty()) {
      KXErrorQuietScope quiet;
      KXIPV4 forwarded;
      if (!forwarded.FromString(head.forwardedFor)) request.client = forwarded;
    }
    if (!connection.body.SetPos64(0)) {
      request.input = R<KXStreamBufferMemory>(&connection.body);
      request.contentLength = static_cast<KXInteger>(connection.body.GetSize64());
      request.output = R<KXStream>(&output);
      if (ProcessRequest(request, head.authorization, head.cookie) && LogLastError(request)) KXError::Display();
    }
    head = KXHttpRequestHead();
    client = request.client;
    url = KXString(request.url.Get(), request.url.Length());
    user = KXString(request.user.Get(), request.user.Length());
  }
  if (output.Finish()) {
    KXMainThreadUnsafeScope inside;
    HTTPRequest request;
    request.client = client;
    request.url = url;
    request.user = user;
    if (LogLastError(request)) KXError::Display();
  }
  return output.SteppedAside();
}

void KXHttpServer::_SpareWorker() {
  if (queue.Start(1, KXThread::Normal)) {
    _loop->WorkerLost();
    return;
  }
  queue.AddTask(R<KXObject>(this), KXThreadQueue::Body(&KXHttpServer::HttpWorker), R<KXObject>());
}

KXString KXHttpServer::Request::SessionCookie() const {
  return KXString(u"sessionid=") + sessionKey.ToString() + u"; path=/; HttpOnly; SameSite=Lax";
}

void KXHttpServer::Request::CacheHeader(KXString& name, KXString& value) const {
  if (cacheMode == Cache60s) {
    name = u"cache-control";
    value = u"max-age=60";
  } else if (cacheMode == ExpiresInOneHour) {
    name = u"expires";
    value = KXHttpDate(KXTime::GetNow() + KXTime::Hour);
  } else {
    name = u"cache-control";
    value = u"no-cache";
  }
}

int KXHttpServer::HTTPRequest::Response(int status, KXString const& text, KXString const& contentType,
                                        KXInteger length) {
  if (responded) return 1;
  responded = 1;
  KXString head = KXString(u"HTTP/1.1 ") + KXString::Format(status) + u" " + text + u"\r\n";
  head += KXString(u"content-length: ") + KXString::Format(static_cast<int>(length)) + u"\r\n";
  if (!contentType.IsEmpty()) head += KXString(u"content-type: ") + contentType + u"\r\n";
  if (!sessionKey.IsEmpty()) head += KXString(u"set-cookie: ") + SessionCookie() + u"\r\n";
  if (!location.IsEmpty()) head += KXString(u"location: ") + location + u"\r\n";
  if (!authenticate.IsEmpty()) head += KXString(u"WWW-Authenticate: ") + authenticate + u"\r\n";
  KXString cacheName, cacheValue;
  CacheHeader(cacheName, cacheValue);
  head += cacheName + u": " + cacheValue + u"\r\n";
  head += u"connexion: close\r\nconnection: close\r\n\r\n";
  if (!output) return 1;
  return WriteUtf8(*output, head);
}

// Logs.

KXFilePath KXHttpServer::GetLogFile() { return KXEventLog::GetLogFile(u"HTTP"); }

KXString KXHttpServer::Decode(KXString const& text) {
  KXErrorQuietScope quiet;
  KXString decoded;
  return text.DecodeURL(decoded) ? text : decoded;
}

int KXHttpServer::_AppendLog(KXString const& line) {
  // The day's file stays open between lines: one append per line, done under
  // the main-thread section (which orders the lines) without giving it up.
  static KXString openPath;
  static int descriptor = -1;
  KXString path = GetLogFile();
  if (descriptor < 0 || path != openPath) {
    if (descriptor >= 0) ::close(descriptor);
    descriptor = ::open(KXString::UTF8(path).Get(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    openPath = descriptor >= 0 ? path : KXString();
    if (descriptor < 0) return 1;
  }
  KXString::UTF8 bytes(line);
  size_t size = static_cast<size_t>(bytes.Length());
  return ::write(descriptor, bytes.Get(), size) == static_cast<ssize_t>(size) ? 0 : 1;
}

int KXHttpServer::LogError(KXError const& error, Request const& request) {
  KXTList<KXString> messages;
  error.GetErrorStack(messages);
  KXString stack;
  for (KXInteger i = 0; i < error.GetCount(); ++i) {
    KXError::Error const& e = error[i];
    if (i) stack += u" / ";
    stack += KXString::ConvertCP(e.source ? e.source : "", KXCP_UTF8) + u"(" + KXString::Format(e.line) + u") " +
             KXString::ConvertCP(e.key ? e.key : "", KXCP_UTF8);
    if (i < messages.count) stack += KXString(u": ") + messages[i];
  }
  KXString line = KXString(u"E|") + KXTime::GetNow().ToString() + u"|" + request.client.ToString() + u"|" +
                  request.user.EncodeURL() + u"|" + KXHttpUrlForLog(request.url).EncodeURL() + u"|" +
                  error.GetShortMessage().EncodeURL() + u"|" + stack.EncodeURL() + u"\r\n";
  return _AppendLog(line);
}

int KXHttpServer::LogLastError(Request const& request) {
  KXError error = KXError::GetLastError();
  return LogError(error, request);
}

int KXHttpServer::LogEvent(KXString const& text, Request const& request) {
  KXString line = KXString(u"I|") + KXTime::GetNow().ToString() + u"|" + request.client.ToString() + u"|" +
                  request.user.EncodeURL() + u"|" + KXHttpUrlForLog(request.url).EncodeURL() + u"|" +
                  text.EncodeURL() + u"\r\n";
  return _AppendLog(line);
}

// Dispatch.

int KXHttpServer::AddHandler(KXString const& prefix, R<KXObject> const& target, HandlerMethod method) {
  Handler* h = handlers.Add();
  h->prefix = prefix;
  h->target = target;
  h->method = method;
  return 0;
}

int KXHttpServer::AddHandler(KXString const& prefix, KXString const& templateName, R<KXObject> const& target,
                             TemplateMethod templateMethod) {
  Handler* h = handlers.Add();
  h->prefix = prefix;
  h->templateName = templateName;
  h->target = target;
  h->templateMethod = templateMethod;
  return 0;
}

int KXHttpServer::AddForm(KXString const& name, R<KXObject> const& target, FormMethod method) {
  forms.Set(name, Form{target, method});
  return 0;
}

KXHttpServer::Session* KXHttpServer::_FindSession(KXKey const& key, KXTime const& now) {
  if (key.IsEmpty()) return nullptr;
  int found;
  Session* session = sessions.Get(key, found);
  if (!found) return nullptr;
  if (now - session->lastUse > sessionIdle) {
    sessions.Remove(key);
    return nullptr;
  }
  return session;
}

void KXHttpServer::_PurgeSessions(KXTime const& now) {
  // Removal moves the last entry into the freed slot, which was seen already.
  for (KXInteger i = sessions.GetCount() - 1; i >= 0; --i)
    if (now - sessions.ValueAt(i).lastUse > sessionIdle) sessions.Remove(KXKey(sessions.KeyAt(i)));
  std::deque<KXKey> kept;
  for (KXKey const& key : _sessionOrder) {
    int found;
    sessions.Get(key, found);
    if (found) kept.push_back(key);
  }
  _sessionOrder.swap(kept);
  _lastPurge = now;
}

KXHttpServer::Session* KXHttpServer::_NewSession(KXKey& key, KXTime const& now) {
  if (!_lastPurge || now - _lastPurge > kPurgeInterval) _PurgeSessions(now);
  while (sessions.GetCount() >= (maxSessions > 0 ? maxSessions : 1) && !_sessionOrder.empty()) {
    sessions.Remove(_sessionOrder.front());
    _sessionOrder.pop_front();
  }
  key = KXKey::Create();
  _sessionOrder.push_back(key);
  int found;
  Session* session = sessions.GetCreate(key, found);
  *session = Session();
  session->lastUse = now;
  return session;
}

KXHttpServer::Session* KXHttpServer::_FindOrNewSession(KXKey& key, KXTime const& now) {
  Session* session = _FindSession(key, now);
  return session ? session : _NewSession(key, now);
}

int KXHttpServer::_Unauthorized(Request& request) {
  request.authenticate = Realm;
  return request.Response(401, u"Unauthorized", u"text/html", 0);
}

int KXHttpServer::_AccessRefused(KXString const& prefix, KXString const& user) {
  KXErrorQuietScope quiet;
  return GetACL(prefix).CheckAccess(KXSecACL::FullControl, user, principals);
}

int KXHttpServer::SetAuthentication(Request& request, KXString const& user) {
  KXTime now = KXTime::GetNow();
  int found;
  Session previous = *sessions.Get(request.sessionKey, found);
  if (found) sessions.Remove(request.sessionKey);
  // A new key at each login: a key known before the login is worth nothing after it.
  KXKey key;
  Session* session = _NewSession(key, now);
  if (found) *session = previous;
  session->user = user;
  session->lastUse = now;
  request.sessionKey = key;
  request.user = user;
  return 0;
}

KXHttpServer::Session* KXHttpServer::UseSession(Request& request) {
  KXTime now = KXTime::GetNow();
  Session* session = _FindOrNewSession(request.sessionKey, now);
  session->lastUse = now;
  return session;
}

int KXHttpServer::ProcessRequest(Request& request, KXString const& authorization, KXString const& cookie) {
  if (request.url == u"/") request.url = defaultPage;
  int result = 0;
  if (_RefusePath(request, result)) return result;
  KXString loginCookie;
  if (_ReadCookies(request, cookie, loginCookie)) return 1;
  if (_Login(request, authorization, loginCookie, result)) return result;
  return _Dispatch(request, authorization);
}

int KXHttpServer::_RefusePath(Request& request, int& result) {
  if (!KXHttpPathHasControl(request.url)) return 0;
  // A control character (a zero byte above all) would cut a file name short
  // or change what a handler makes of the path.
  KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.BadPath") << request.url.EncodeURL();
  if (LogLastError(request)) KXError::Display();
  result = request.Response(400, u"Bad Request", u"text/plain", 0) ? 1 : 0;
  return 1;
}

int KXHttpServer::_ReadCookies(Request& request, KXString const& cookie, KXString& loginCookie) {
  KXTList<KXString> parts;
  cookie.Split(parts, u';');
  for (KXString part : parts) {
    part.Trim();
    KXInteger equal = part.Find(u'=');
    if (equal < 0) continue;
    KXString name = part.SubKXString(0, equal);
    KXString value = part.SubKXString(equal + 1);
    name.Trim();
    value.Trim();
    if (name == u"KXPassword") {
      loginCookie = Decode(value);
    } else if (name == u"sessionid") {
      KXKey key;
      if (key.FromString(value)) return 1;
      request.sessionKey = key;
    }
  }
  // A key whose session is gone (or idle too long) names nothing.
  if (!_FindSession(request.sessionKey, KXTime::GetNow())) request.sessionKey = KXKey();
  return 0;
}

int KXHttpServer::_Login(Request& request, KXString const& authorization, KXString const& loginCookie, int& result) {
  KXTime now = KXTime::GetNow();
  Session* session = _FindSession(request.sessionKey, now);
  bool anonymous = !session || session->user.IsEmpty();

  if (anonymous && !authorization.IsEmpty() && (!session || authorization != session->lastAuthorization)) {
    if (Authenticate(authorization, request)) {
      result = _Unauthorized(request) ? 1 : 0;
      if (!result) {
        KXEventLog{KXError::GetLastError()};
        if (LogEvent(u"Authentication failure", request)) KXError::Display();
      }
      return 1;
    }
    // The login moved the request to a new session (and the check may have
    // given up the main-thread section, so the table may have changed).
    session = _FindOrNewSession(request.sessionKey, now);
    session->lastAuthorization = authorization;
    anonymous = session->user.IsEmpty();
  }

  if (anonymous && !loginCookie.IsEmpty() && (!session || loginCookie != session->lastPasswordCookie)) {
    KXTList<KXString> pair;
    loginCookie.Split(pair, u'/');
    if (pair.count == 2 && !BasicPasswordCheck(pair[0], pair[1])) SetAuthentication(request, pair[0]);
    // A session remembers the cookie, so that a refused one is not tried
    // again (the check may have given up the main-thread section: the
    // session is looked up again).
    session = _FindOrNewSession(request.sessionKey, now);
    session->lastPasswordCookie = loginCookie;
  }

  request.user = session ? session->user : KXString();
  if (session) session->lastUse = now;
  return 0;
}

int KXHttpServer::_Dispatch(Request& request, KXString const& authorization) {
  bool anonymous = request.user.IsEmpty();
  for (KXInteger i = 0; i < handlers.count; ++i) {
    Handler handler = handlers[i];
    if (!request.url.BeginWith(handler.prefix)) continue;
    if (anonymous && principals && authorization.IsEmpty() && _AccessRefused(handler.prefix, KXSecPO::Anonymous)) {
      // Like the check, the answer records nothing in the error list.
      KXErrorQuietScope quiet;
      return _Unauthorized(request) ? 1 : 0;
    }
    if (!handler.target) continue;
    if (principals && _AccessRefused(handler.prefix, request.user)) {
      if (LogEvent(u"Access Denied", request)) KXError::Display();
      KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.AccessDenied") << handler.prefix;
      HandleError(request, KXError::GetLastError());
      return 0;
    }
    return _CallHandler(handler, request);
  }
  return _NotFound(request);
}

int KXHttpServer::_CallHandler(Handler const& handler, Request& request) {
  if (LogEvent(handler.prefix, request)) KXError::Display();
  int result;
  if (handler.method) {
    result = (handler.target.Get()->*handler.method)(request);
  } else if (handler.templateMethod) {
    StreamTemplate page(*this, request);
    result = (handler.target.Get()->*handler.templateMethod)(page, request);
    if (!result && !request.responded) result = _SendPage(request, handler.templateName, page);
  } else {
    KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.NoMethod") << handler.prefix;
    result = 1;
  }
  if (!result) return 0;
  KXError error = KXError::GetLastError();
  KXError::Display();
  if (LogError(error, request)) KXError::Display();
  HandleError(request, error);
  return 0;
}

int KXHttpServer::_NotFound(Request& request) {
  KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.NoHandler") << request.url;
  if (LogLastError(request)) KXError::Display();
  return request.Response(404, u"URL Not Found", u"text/plain", 0) ? 1 : 0;
}

int KXHttpServer::Authenticate(KXString const& authorization, Request& request) {
  char16_t const* s = authorization.Get();
  KXInteger n = authorization.Length(), i = 0;
  while (i < n && s[i] <= 32) ++i;
  KXString rest = authorization.SubKXString(i);
  if (rest.IsEmpty() || !rest.BeginWith(u"Basic ")) {
    KXError::SetNonSystemError(kSource, __LINE__, "Authenticate.Refused");
    return 1;
  }
  KXString decoded;
  if (rest.SubKXString(6).DecodeBase64(decoded)) return 1;
  KXInteger colon = decoded.Find(u':');
  if (colon < 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "Authenticate.Refused");
    return 1;
  }
  KXString user = decoded.SubKXString(0, colon);
  if (BasicPasswordCheck(user, decoded.SubKXString(colon + 1))) return 1;
  SetAuthentication(request, user);
  return 0;
}

int KXHttpServer::BasicPasswordCheck(KXString const& user, KXString const& password) {
  if (!principals) {
    KXError::SetNonSystemError(kSource, __LINE__, "BasicPasswordCheck.NoPrincipals") << user;
    return 1;
  }
  KXString login = user;
  return principals->PasswordCheck(login, password) ? 1 : 0;
}

int KXHttpServer::HandleError(Request& request, KXError const& error) {
  if (request.responded) return 0;
  // The client sees the keys and the arguments, but nothing of the program's
  // sources nor of its files: an argument that holds a "/" is shown only when
  // it is part of the request's own path (a handler's prefix, say).
  KXString path = request.url;
  KXInteger question = path.Find(u'?');
  if (question >= 0) path = path.SubKXString(0, question);
  KXXmlDom dom;
  error.Stream(dom);
  for (KXXmlDom& entry : dom.children) {
    entry.attributes.Remove(KXString(u"Source"));
    entry.attributes.Remove(KXString(u"Line"));
    for (KXXmlDom& argument : entry.children)
      if (argument.text.Find(u'/') >= 0 && path.Find(argument.text) < 0) argument.text = KXString();
  }
  KXStreamBufferMemory text;
  if (KXXmlParser::Stream(dom, text, 1, 1) || text.SetPos64(0)) return 0;
  if (request.Response(500, u"Server Error", u"text/xml", static_cast<KXInteger>(text.GetSize64()))) return 0;
  if (request.output) (void)text.CopyTo(*request.output);
  return 0;
}

int KXHttpServer::StreamHandler(KXString const&, KXStream&, Request&) { return 0; }

int KXHttpServer::GetParams(Request const& request, KXTDictionary<KXString, KXString>& params) {
  KXString text;
  if (request.method == KXHttpMethod::GET) {
    KXInteger question = request.url.Find(u'?');
    if (question >= 0) text = request.url.SubKXString(question + 1);
  } else if (request.method == KXHttpMethod::POST && request.input) {
    text = Utf8Text(*request.input);
  }
  KXHttpDecodeForm(text, params);
  return 0;
}

KXSecACL const& KXHttpServer::GetACL(KXString const& prefix) {
  KXFilePath directory;
  KXProcessConfig::GetConfigurationDirectory(directory);
  KXFilePath file = directory + KXString(u"KXCMSecurityServer.xml");
  KXTime time;
  {
    KXErrorQuietScope quiet;
    time = file.GetLastModificationTime();
  }
  if (time != aclTime) {
    KXEventLog(u"KXHttpServer", u"LoadSecurity");
    AclMutex().Get();
    aclTime = time;
    if (!time) {
      // No file: no list, which grants nothing but to administrators.
      acl = KXSecACLSet();
    } else {
      KXProcessConfig::Reader reader(u"KXCMSecurityServer");
      if (acl.Unstream(reader.GetDocument())) KXEventLog{KXError::GetLastError()};
    }
    AclMutex().Release();
  }
  return acl.GetACL(prefix);
}

int KXHttpServer::_SendPage(Request& request, KXString const& resource, KXStreamTemplate& page) {
  KXStreamBufferRsc source;
  if (source.Open(resource)) return 1;
  KXStreamBufferMemory expanded;
  if (page.Write(source, expanded) || expanded.SetPos64(0)) return 1;
  if (request.Response(200, u"OK", u"text/html", static_cast<KXInteger>(expanded.GetSize64()))) return 1;
  return request.output ? expanded.CopyTo(*request.output) : 1;
}

int KXHttpServer::FormHandler(Request& request) {
  KXString name = request.url.SubKXString(15);
  KXInteger question = name.Find(u'?');
  if (question >= 0) name = name.SubKXString(0, question);
  if (principals && _AccessRefused(name, request.user)) {
    KXError::SetNonSystemError(kSource, __LINE__, "FormHandler.AccessDenied") << name << request.user;
    return 1;
  }
  FormOutput output;
  if (GetParams(request, output.params)) return 1;
  int found;
  Form form = *forms.Get(name, found);
  if (!found || !form.target || !form.method) {
    KXError::SetNonSystemError(kSource, __LINE__, "FormHandler.NotFound") << name;
    return 1;
  }
  if ((form.target.Get()->*form.method)(request, output)) return 1;

  // Texts go into the page as HTML text; the redirection only to this site.
  StreamTemplate page(*this, request);
  if (WriteUtf8(page.Get(u"message"), KXHttpEscapeHTML(Utf8Text(output.message))) ||
      WriteUtf8(page.Get(u"title"), KXHttpEscapeHTML(Utf8Text(output.title))))
    return 1;
  KXString redirect = Utf8Text(output.redirect);
  redirect.Trim();
  if (!KXHttpIsLocalRedirect(redirect)) {
    if (!redirect.IsEmpty() && LogEvent(KXString(u"Redirect refused: ") + redirect, request)) KXError::Display();
    redirect = u"/";
  }
  if (WriteUtf8(page.Get(u"redirect"), KXHttpEscapeHTML(redirect))) return 1;
  return _SendPage(request, u"Templates/WebFormResponse.html", page);
}

int KXHttpServer::ResourceHandler(Request& request) {
  KXString name = request.url == u"/favicon.ico" ? KXString(u"Icon/Icon.ico") : request.url.SubKXString(5);
  KXStreamBufferRsc resource;
  if (resource.Open(name)) return 1;
  KXString type;
  KXInteger dot = request.url.ReverseFind(u'.');
  if (dot >= 0) {
    KXString extension = request.url.SubKXString(dot + 1);
    extension.ToUpper();
    if (extension == u"PNG")
      type = u"image/png";
    else if (extension == u"JPG")
      type = u"image/jpeg";
    else if (extension == u"CSS")
      type = u"text/css";
    else if (extension == u"GADGET")
      type = u"application/x-windows-gadget";
  }
  request.cacheMode = ExpiresInOneHour;
  if (request.Response(200, u"OK", type, static_cast<KXInteger>(resource.GetSize64()))) return 1;
  return request.output ? resource.CopyTo(*request.output) : 1;
}
