#pragma once
// KXUIThumbnailAccess: knows where the documents of some address prefixes
// ("file://", "kxcm://", ...) live, makes or fetches their thumbnails, and
// tells whether one can be made at once. The accesses are made once, from
// the thumbnail-access registry, into a table from prefix to access. Every
// request first looks for a ready-made thumbnail stored beside the document:
// its address (with "?", "&" and "=" turned into "_" when it has a "?")
// followed by "_th_", the kind and ".png".

#include "KXObject.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTList.h"

class KXUIImageData;

class KXUIThumbnailAccess : public KXObject {
 public:
  /// 1: the thumbnail can be made at once; anything else: in the background.
  typedef KXInteger Status;

  /// Appends the address prefixes this access serves: 0 or 1.
  [[nodiscard]] virtual int _GetProtocols(KXTList<KXString>& protocols) = 0;
  /// Makes or fetches the thumbnail of the address protocol + rest: 0 or 1.
  [[nodiscard]] virtual int _GetThumbnail(KXString const& protocol, KXString const& rest, KXString const& kind,
                                          KXUIImageData& out) = 0;
  /// Whether the thumbnail can be made at once: 0 or 1.
  [[nodiscard]] virtual int _IsThumbnailReady(KXString const& protocol, KXString const& rest, KXString const& kind,
                                              Status& status) = 0;

  /// The access of the first prefix (in table order) the address begins
  /// with, with the prefix and the rest of the address; null when none.
  static R<KXUIThumbnailAccess> GetFactory(KXString const& address, KXString& protocol, KXString& rest);
  /// Whether the address's thumbnail can be made at once (status 0 first;
  /// an address without prefix is asked as "file://" + address): 0 or 1.
  [[nodiscard]] static int IsThumbnailReady(KXString const& address, KXString const& kind, Status& status);
  /// The ready-made thumbnail when it exists, else the one the access makes
  /// (an address without prefix is tried as "file://" + address; without
  /// any access the output is left as it is): 0 or 1.
  [[nodiscard]] static int GetThumbnail(KXString const& address, KXString const& kind, KXUIImageData& out);
  /// The name of the ready-made thumbnail of the address and kind.
  static KXString GetReadyMadeName(KXString const& address, KXString const& kind);

  /// The prefix table, filled at first use.
  static KXTDictionary<KXString, R<KXUIThumbnailAccess>>& _GetTable();
};
