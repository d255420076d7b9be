#pragma once
// KXStreamFactoryBasics: the factory of the program's own kinds of names:
// "http://" and "https://" (read-only HTTP streams), "file://" (local files;
// also every name without a known prefix), "#" (the built-in resources,
// read-only) and "session://" (named in-memory streams of the run).

#include "KXStreamFactory.h"

class KXStreamFactoryBasics : public KXStreamFactory {
  KX_DECLARE_TYPE()

 public:
  static KXString const _http, _https, _file, _rsc, _session;

  ~KXStreamFactoryBasics() override;

  /// Appends the five prefixes. Returns 0.
  [[nodiscard]] int GetProtocols(KXTList<KXString>& protocols) override;
  /// 0, or 1 with the stream's error or "OpenRead.UnknownProtocol".
  [[nodiscard]] int OpenRead(KXString const& protocol, KXString const& rest, R<KXStream>& stream,
                             R<KXStreamCallback> const& callback) override;
  /// Files (folder created), session streams; 1 with "Write.ResourcesAreReadOnly",
  /// "Write.HttpWriteNotImplemented", "Write.UnknownProtocol" or the file's error.
  [[nodiscard]] int Write(KXString const& protocol, KXString const& rest, KXStream& source) override;
  /// Files, session streams; 1 with "Write.ResourcesAreReadOnly",
  /// "Write.HttpDeleteNotImplemented", "Delete.UnknownProtocol" or the file's error.
  [[nodiscard]] int Delete(KXString const& protocol, KXString const& rest) override;
  /// Files; 1 with "Write.ResourcesAreReadOnly", "Write.HttpRenameNotImplemented",
  /// "Rename.UnknownProtocol" or the file's error.
  [[nodiscard]] int Rename(KXString const& protocol, KXString const& from, KXString const& to) override;
  /// Files of a local folder; 1 with "GetStreams.Unsupported" otherwise.
  [[nodiscard]] int GetStreams(KXString const& protocol, KXString const& folder, KXTList<KXString>& names) override;
  /// Sub-folders of a local folder; 1 with "GetStreams.Unsupported" otherwise.
  [[nodiscard]] int GetFolders(KXString const& protocol, KXString const& folder, KXTList<KXString>& names) override;
  /// Depth-first search of a local folder, a folder's files before its
  /// sub-folders, ignoring letter case; 1 with "Search.NotFound".
  [[nodiscard]] int Search(KXString const& protocol, KXString const& folder, KXString const& pattern,
                           KXTList<KXString>& names, int flags) override;
  /// Resources: their canonical name; files: the one file of that name in
  /// any letter case ("GetCanonicalName.GetFullPathName" otherwise).
  [[nodiscard]] int GetCanonicalName(KXString const& protocol, KXString& rest) override;
  /// Files and resources (the executable's time); 1 with
  /// "GetLastModificationDate.Unsupported" or ".UnknownProtocol".
  [[nodiscard]] int GetLastModificationDate(KXString const& protocol, KXString const& rest, KXTime& date) override;
};
