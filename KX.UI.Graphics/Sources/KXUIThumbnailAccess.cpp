#include "KXUIThumbnailAccess.h"

#include "KXError.h"
#include "KXFactories.h"
#include "KXStream.h"
#include "KXStreamAccess.h"
#include "KXUIDecodeStream.h"
#include "KXUIImageData.h"

namespace {

KXString const kFile(u"file://");

}  // namespace

KXTDictionary<KXString, R<KXUIThumbnailAccess>>& KXUIThumbnailAccess::_GetTable() {
  static auto* table = [] {
    auto* t = new KXTDictionary<KXString, R<KXUIThumbnailAccess>>;
    KXTList<KXString> names;
    KXUIThumbnailAccessFactoryEnum(names);
    for (KXString const& name : names) {
      KXUIThumbnailAccess* access = KXUIThumbnailAccessFactory(name);
      if (!access) continue;
      KXTList<KXString> protocols;
      if (access->_GetProtocols(protocols)) {
        delete access;
        continue;
      }
      for (KXString const& protocol : protocols) t->Set(protocol, R<KXUIThumbnailAccess>(access));
    }
    return t;
  }();
  return *table;
}

R<KXUIThumbnailAccess> KXUIThumbnailAccess::GetFactory(KXString const& address, KXString& protocol, KXString& rest) {
  auto& table = _GetTable();
  for (KXInteger i = 0; i < table.GetCount(); ++i) {
    if (!address.BeginWith(table.KeyAt(i))) continue;
    protocol = table.KeyAt(i);
    rest = address.SubKXString(protocol.Length());
    return table.ValueAt(i);
  }
  return R<KXUIThumbnailAccess>();
}

int KXUIThumbnailAccess::IsThumbnailReady(KXString const& address, KXString const& kind, Status& status) {
  status = 0;
  KXString protocol, rest;
  R<KXUIThumbnailAccess> access = GetFactory(address, protocol, rest);
  if (access) return access->_IsThumbnailReady(protocol, rest, kind, status);
  if (address.BeginWith(kFile)) return 0;
  return IsThumbnailReady(kFile + address, kind, status);
}

KXString KXUIThumbnailAccess::GetReadyMadeName(KXString const& address, KXString const& kind) {
  KXString name = address;
  if (name.Find(u'?') >= 0) {
    name.Replace(u'?', u'_');
    name.Replace(u'&', u'_');
    name.Replace(u'=', u'_');
  }
  return name + u"_th_" + kind + u".png";
}

int KXUIThumbnailAccess::GetThumbnail(KXString const& address, KXString const& kind, KXUIImageData& out) {
  R<KXStream> opened;
  int missing;
  {
    // Most documents have no ready-made thumbnail: not finding one is no error.
    KXErrorQuietScope quiet;
    missing = KXStreamAccess::GetStream(GetReadyMadeName(address, kind), opened, R<KXStreamCallback>());
  }
  if (!missing) {
    KXObjectDeleteHandler<KXStream> stream(opened);
    return KXUIDecodeStream(*stream, out);
  }
  KXString protocol, rest;
  R<KXUIThumbnailAccess> access = GetFactory(address, protocol, rest);
  if (access) return access->_GetThumbnail(protocol, rest, kind, out);
  if (address.BeginWith(kFile)) return 0;
  return GetThumbnail(kFile + address, kind, out);
}
