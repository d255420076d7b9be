#pragma once
// KXSecACLClient: the process-wide client that asks the content server's
// security service ("/Security", request "check-ACL") whether the logged-in
// user holds a privilege on a named resource, remembers the answers for the
// rest of the connection state, and keeps the granted rights in an encrypted
// cache file per user ("Cache/<name in URL-safe Base64>.kxconnection" in the
// maker's application-data folder), so that a user who works offline keeps
// for a while the rights granted last: 10 days, or 730 days for the
// "Production_NILBE" workspace. Entries dated more than five minutes in the
// future are refused. Each reload of the rights (login, logout) sends the
// event "KXSecACLClient::AuthorizationChange".
//
// A grant key is the resource name, a slash and the privilege ("/execute" for
// commands). The cache file is an encrypted stream (KXCryptoAES, key from the
// connection name followed by "Commands") holding the XML document
// "command-authorization" (version 1) with one "authorized" child per grant:
// attribute "time" (KXTime storage text), text the grant key. In version 0
// files each text is a bare resource name, meaning name + "/execute".

#include "KXEvent.h"
#include "KXEventSource.h"
#include "KXFilePath.h"
#include "KXTDictionary.h"
#include "KXTHashtable.h"
#include "KXTime.h"

class KXXmlDom;

class KXSecACLClient : public KXEventSource {
  KX_DECLARE_TYPE()

 public:
  /// 0 online: unanswered questions go to the server; 1 offline.
  typedef int Connection;
  static constexpr Connection Online = 0;
  static constexpr Connection Offline = 1;
  /// 0 granted, 1 refused.
  typedef int Authorization;
  static constexpr Authorization Granted = 0;
  static constexpr Authorization Refused = 1;

  static KXEvent const AuthorizationChange;

  /// Seconds a cached grant counts offline, and in the long-lived workspace.
  static constexpr float kValidity = 864000.0f;
  static constexpr float kValidityProduction = 730.0f * 86400.0f;
  /// Seconds a cache entry may lie in the future (clock differences).
  static constexpr float kFutureTolerance = 300.0f;

  /// The one instance, made on first use and kept until the process ends.
  static KXSecACLClient& GetInstance();
  static KXEvent const& GetAuthorizationChangeEvent() { return AuthorizationChange; }

  /// Starts a new connection state for the user name: forgets every answer,
  /// offline loads the valid grants of the user's cache file, then sends
  /// AuthorizationChange. Returns 0.
  int LoadAuthorizations(Connection connection, KXString const& name);
  /// The answer for a privilege on a resource: 0 with answer set, or 1 when
  /// the exchange with the server failed (answer refused, nothing remembered,
  /// the HTTP error stands).
  [[nodiscard]] int GetAuthorization(KXString const& name, KXString const& privilege, Authorization& answer);

  /// Writes the cache file of the current name from the table (atomically,
  /// mode 0600): 0, or 1 with the file's or the cipher's error.
  [[nodiscard]] int StreamAuthorizations(KXTDictionary<KXString, KXTime> const& grants);
  /// Adds the valid entries of the cache file of the current name: 0, or 1
  /// when the file cannot be read, decrypted or parsed.
  [[nodiscard]] int UnstreamAuthorizations(KXTDictionary<KXString, KXTime>& grants);

  /// The cache file of a user name, and its name as older versions wrote it
  /// (standard Base64, still read).
  static KXFilePath GetCachePath(KXString const& name);
  static KXFilePath GetOldCachePath(KXString const& name);
  /// How long a cached grant counts here, in seconds.
  static float GetValidity();

  Connection GetConnection() const { return _connection; }
  KXString const& GetName() const { return _name; }

  /// The exchange with the security service; KXHttpClient::XMLRequest,
  /// replaced by tests.
  static int (*_request)(KXString const& url, KXXmlDom const& request, KXXmlDom& answer);
  /// The running build's workspace; replaced by tests.
  static KXString (*_getWorkspace)();

 private:
  KXSecACLClient() = default;
  /// Reads one cache file into the table.
  [[nodiscard]] static int _Read(KXFilePath const& path, KXString const& name, KXTDictionary<KXString, KXTime>& grants);
  /// Rewrites the cache after a new grant, under the file's lock.
  void _RefreshCache();

  Connection _connection = Offline;
  KXString _name;
  KXTHashtable<KXString> _granted;
  KXTHashtable<KXString> _refused;
};
