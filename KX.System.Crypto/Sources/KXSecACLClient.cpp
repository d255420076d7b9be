#include "KXSecACLClient.h"

#include "KXCryptoAES.h"
#include "KXHttpClient.h"
#include "KXProcessConfig.h"
#include "KXSecFileLock.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamFile.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

KX_DEFINE_TYPE(KXSecACLClient, KXEventSource)
KX_EVENT_DEFINE(KXSecACLClient, AuthorizationChange);

int (*KXSecACLClient::_request)(KXString const&, KXXmlDom const&, KXXmlDom&) = &KXHttpClient::XMLRequest;
KXString (*KXSecACLClient::_getWorkspace)() = &KXProcessConfig::GetCodeWorkspace;

namespace {

KXFilePath CacheFolder() {
  return KXFilePath::GetLocalApplicationData(KXFilePath::kMakerName) + KXString(u"Cache");
}

KXCryptoAES::Key CacheKey(KXString const& name) { return KXCryptoAES::CreateKey(name + u"Commands"); }

}  // namespace

KXSecACLClient& KXSecACLClient::GetInstance() {
  static KXSecACLClient* const instance = new KXSecACLClient;
  return *instance;
}

KXFilePath KXSecACLClient::GetCachePath(KXString const& name) {
  // The URL-safe alphabet: the standard one's "/" would make folders of the name.
  KXString encoded = name.EncodeBase64();
  encoded.Replace(u'+', u'-');
  encoded.Replace(u'/', u'_');
  return CacheFolder() + (encoded + u".kxconnection");
}

KXFilePath KXSecACLClient::GetOldCachePath(KXString const& name) {
  return CacheFolder() + (name.EncodeBase64() + u".kxconnection");
}

float KXSecACLClient::GetValidity() {
  return _getWorkspace() == u"Production_NILBE" ? kValidityProduction : kValidity;
}

int KXSecACLClient::LoadAuthorizations(Connection connection, KXString const& name) {
  _connection = connection;
  _name = name;
  _granted = KXTHashtable<KXString>();
  _refused = KXTHashtable<KXString>();
  if (connection == Offline) {
    KXTDictionary<KXString, KXTime> grants;
    if (UnstreamAuthorizations(grants) == 0)
      for (KXInteger i = 0; i < grants.GetCount(); ++i) _granted.Insert(grants.KeyAt(i));
  }
  SendEvent(AuthorizationChange, R<KXObject>());
  return 0;
}

int KXSecACLClient::GetAuthorization(KXString const& name, KXString const& privilege, Authorization& answer) {
  answer = Refused;
  KXString key = name + u"/" + privilege;
  if (_refused.Contains(key)) return 0;
  if (_granted.Contains(key)) {
    answer = Granted;
    return 0;
  }
  if (_connection == Offline) return 0;

  KXXmlDom request, reply;
  request.name = u"check-ACL";
  request.attributes.Set(u"name", name);
  request.attributes.Set(u"privilege", privilege);
  if (_request(KXHttpClient::GetURL(KXHttpClient::ApplicationServer) + u"/Security", request, reply)) return 1;
  if (reply.text == u"true") {
    _granted.Insert(key);
    answer = Granted;
    _RefreshCache();
  } else {
    _refused.Insert(key);
  }
  return 0;
}

void KXSecACLClient::_RefreshCache() {
  // Grants of other runs of the same user stay; those of this state are
  // dated now. A cache that cannot be written leaves the grants in memory.
  KXSecFileLock lock;
  if (lock.Lock(GetCachePath(_name))) return;
  KXTDictionary<KXString, KXTime> grants;
  (void)UnstreamAuthorizations(grants);
  KXTime now = KXTime::GetNow();
  for (KXInteger i = 0; i < _granted.GetCount(); ++i) grants.Set(_granted.At(i), now);
  (void)StreamAuthorizations(grants);
}

int KXSecACLClient::StreamAuthorizations(KXTDictionary<KXString, KXTime> const& grants) {
  KXXmlDom dom;
  dom.name = u"command-authorization";
  dom.attributes.Set(u"version", u"1");
  for (KXInteger i = 0; i < grants.GetCount(); ++i) {
    KXXmlDom* entry = dom.children.Add();
    entry->name = u"authorized";
    entry->attributes.Set(u"time", grants.ValueAt(i).ToString());
    entry->text = grants.KeyAt(i);
  }
  // Encrypted in memory first, so that the file is replaced in one write.
  KXStreamBufferMemory encrypted;
  KXCryptoAES aes;
  if (aes.OpenEncrypt(CacheKey(_name), &encrypted)) return 1;
  if (KXXmlParser::Stream(dom, aes, 1, 1) || aes.Close()) return 1;
  KXFilePath path = GetCachePath(_name);
  return KXSecSaveFile(path.dirname(), path, encrypted);
}

int KXSecACLClient::UnstreamAuthorizations(KXTDictionary<KXString, KXTime>& grants) {
  KXFilePath path = GetCachePath(_name);
  if (!path.IsFile()) {
    KXFilePath old = GetOldCachePath(_name);
    if (old != path && old.IsFile()) path = old;
  }
  return _Read(path, _name, grants);
}

int KXSecACLClient::_Read(KXFilePath const& path, KXString const& name, KXTDictionary<KXString, KXTime>& grants) {
  KXStreamFile file;
  if (file.OpenRead(path)) return 1;
  KXCryptoAES aes;
  if (aes.OpenDecrypt(CacheKey(name), &file)) return 1;
  KXStreamBufferMemory plain;
  if (aes.CopyTo(plain) || plain.SetPos64(0)) return 1;
  KXXmlDom dom;
  if (KXXmlParser::Parse(plain, dom)) return 1;

  KXString version = dom.GetAttribute(u"version");
  bool bareNames = version.IsEmpty() || version.ToInt() < 1;
  float validity = GetValidity();
  KXTime now = KXTime::GetNow();
  for (KXXmlDom const& entry : dom.children) {
    if (entry.name != u"authorized") continue;
    KXTime time;
    if (time.FromString(entry.GetAttribute(u"time"))) continue;
    float age = now - time;
    if (age >= validity || age < -kFutureTolerance) continue;
    grants.Set(bareNames ? entry.text + u"/execute" : entry.text, time);
  }
  return 0;
}
