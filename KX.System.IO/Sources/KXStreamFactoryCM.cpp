#include "KXStreamFactoryCM.h"

#include "KXError.h"

KX_DEFINE_TYPE(KXStreamFactoryCM, KXStreamFactory)

namespace {

char const kSource[] = "KX.System.IO/Sources/KXStreamFactoryCM";

int NotAvailable(int line, char const* key, KXString const& protocol, KXString const& rest) {
  KXError::SetNonSystemError(kSource, line, key) << protocol << rest;
  return 1;
}

}  // namespace

KXStreamFactoryCM::~KXStreamFactoryCM() = default;

int KXStreamFactoryCM::GetProtocols(KXTList<KXString>& protocols) {
  protocols.Add(KXString(u"kxcm://doc/id/"));
  protocols.Add(KXString(u"kxcm://doc/name/"));
  protocols.Add(KXString(u"kxcm://iter/"));
  return 0;
}

int KXStreamFactoryCM::OpenRead(KXString const& protocol, KXString const& rest, R<KXStream>&,
                                R<KXStreamCallback> const&) {
  return NotAvailable(__LINE__, "OpenRead.NotAvailable", protocol, rest);
}

int KXStreamFactoryCM::Write(KXString const& protocol, KXString const& rest, KXStream&) {
  return NotAvailable(__LINE__, "Write.NotAvailable", protocol, rest);
}

int KXStreamFactoryCM::Delete(KXString const& protocol, KXString const& rest) {
  return NotAvailable(__LINE__, "Delete.NotAvailable", protocol, rest);
}

int KXStreamFactoryCM::Rename(KXString const& protocol, KXString const& from, KXString const&) {
  return NotAvailable(__LINE__, "Rename.NotAvailable", protocol, from);
}

int KXStreamFactoryCM::GetStreams(KXString const& protocol, KXString const& folder, KXTList<KXString>&) {
  return NotAvailable(__LINE__, "GetStreams.NotAvailable", protocol, folder);
}

int KXStreamFactoryCM::GetFolders(KXString const& protocol, KXString const& folder, KXTList<KXString>&) {
  return NotAvailable(__LINE__, "GetFolders.NotAvailable", protocol, folder);
}

int KXStreamFactoryCM::Search(KXString const& protocol, KXString const& folder, KXString const&, KXTList<KXString>&,
                              int) {
  return NotAvailable(__LINE__, "Search.NotAvailable", protocol, folder);
}

int KXStreamFactoryCM::GetCanonicalName(KXString const&, KXString&) { return 0; }

int KXStreamFactoryCM::GetLastModificationDate(KXString const& protocol, KXString const& rest, KXTime&) {
  return NotAvailable(__LINE__, "GetLastModificationDate.NotAvailable", protocol, rest);
}
