#pragma once
// KXStreamFactoryCM: the content repository's factory of named streams, for
// "kxcm://doc/id/", "kxcm://doc/name/" and "kxcm://iter/". The repository
// itself is not part of this build: the factory claims its prefixes, so that
// such names never fall back to local files, and every operation fails with
// "<Operation>.NotAvailable" (protocol, rest).

#include "KXStreamFactory.h"

class KXStreamFactoryCM : public KXStreamFactory {
  KX_DECLARE_TYPE()

 public:
  ~KXStreamFactoryCM() override;

  /// Appends the three prefixes. Returns 0.
  [[nodiscard]] int GetProtocols(KXTList<KXString>& protocols) override;
  [[nodiscard]] int OpenRead(KXString const& protocol, KXString const& rest, R<KXStream>& stream,
                             R<KXStreamCallback> const& callback) override;
  [[nodiscard]] int Write(KXString const& protocol, KXString const& rest, KXStream& source) override;
  [[nodiscard]] int Delete(KXString const& protocol, KXString const& rest) override;
  [[nodiscard]] int Rename(KXString const& protocol, KXString const& from, KXString const& to) override;
  [[nodiscard]] int GetStreams(KXString const& protocol, KXString const& folder, KXTList<KXString>& names) override;
  [[nodiscard]] int GetFolders(KXString const& protocol, KXString const& folder, KXTList<KXString>& names) override;
  [[nodiscard]] int Search(KXString const& protocol, KXString const& folder, KXString const& pattern,
                           KXTList<KXString>& names, int flags) override;
  [[nodiscard]] int GetCanonicalName(KXString const& protocol, KXString& rest) override;
  [[nodiscard]] int GetLastModificationDate(KXString const& protocol, KXString const& rest, KXTime& date) override;
};
