#pragma once
// KXStreamFactory: what the stream access registry expects of a factory of
// named streams. A factory serves one or more name prefixes ("http://",
// "#", "kxcm://doc/name/", ...); the registry passes it the matched prefix
// and the rest of the name. Streams it opens belong to the caller.

#include "KXObject.h"
#include "KXString.h"
#include "KXTList.h"
#include "KXTime.h"
#include "KXType.h"

class KXStream;
class KXStreamCallback;

class KXStreamFactory : public KXObject {
  KX_DECLARE_TYPE()

 public:
  ~KXStreamFactory() override;

  /// Appends the prefixes served: 0, or 1 when the factory cannot serve.
  [[nodiscard]] virtual int GetProtocols(KXTList<KXString>& protocols) = 0;
  /// Opens the named stream for reading at its start; the caller owns it.
  [[nodiscard]] virtual int OpenRead(KXString const& protocol, KXString const& rest, R<KXStream>& stream,
                                     R<KXStreamCallback> const& callback) = 0;
  /// Stores the rest of source under the name.
  [[nodiscard]] virtual int Write(KXString const& protocol, KXString const& rest, KXStream& source) = 0;
  [[nodiscard]] virtual int Delete(KXString const& protocol, KXString const& rest) = 0;
  [[nodiscard]] virtual int Rename(KXString const& protocol, KXString const& from, KXString const& to) = 0;
  /// Appends the names of the streams of a folder.
  [[nodiscard]] virtual int GetStreams(KXString const& protocol, KXString const& folder,
                                       KXTList<KXString>& names) = 0;
  /// Appends the names of the sub-folders of a folder.
  [[nodiscard]] virtual int GetFolders(KXString const& protocol, KXString const& folder,
                                       KXTList<KXString>& names) = 0;
  /// Appends the names under a folder matching a pattern (flags: 1 files, 2 folders).
  [[nodiscard]] virtual int Search(KXString const& protocol, KXString const& folder, KXString const& pattern,
                                   KXTList<KXString>& names, int flags) = 0;
  /// Rewrites rest to the canonical spelling of the name.
  [[nodiscard]] virtual int GetCanonicalName(KXString const& protocol, KXString& rest) = 0;
  [[nodiscard]] virtual int GetLastModificationDate(KXString const& protocol, KXString const& rest,
                                                    KXTime& date) = 0;
};
