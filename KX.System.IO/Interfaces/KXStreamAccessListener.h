#pragma once
// KXStreamAccessListener: an observer of the stream access registry (the
// streams opened by name, the folders listed and searched, the failures).
// Every notice does nothing and returns 0 in this base, so a listener
// overrides only those it needs.

#include "KXObject.h"
#include "KXString.h"
#include "KXTList.h"
#include "KXType.h"

class KXError;
class KXStream;

class KXStreamAccessListener : public KXObject {
  KX_DECLARE_TYPE()

 public:
  KXStreamAccessListener() = default;
  ~KXStreamAccessListener() override;

  /// A stream was opened for reading under that name. Returns 0.
  virtual int OnGetStream(KXString const& name, R<KXStream> const& stream);
  /// A stream was written under that name. Returns 0.
  virtual int OnWrite(KXString const& name, KXStream const& stream);
  /// A stream was deleted. Returns 0.
  virtual int OnDelete(KXString const& name);
  /// A stream was renamed. Returns 0.
  virtual int OnRename(KXString const& from, KXString const& to);
  /// The streams of a folder were listed. Returns 0.
  virtual int OnGetStreams(KXString const& name, KXTList<KXString> const& names);
  /// The folders of a folder were listed. Returns 0.
  virtual int OnGetFolders(KXString const& name, KXTList<KXString> const& names);
  /// A folder was searched with a pattern. Returns 0.
  virtual int OnSearch(KXString const& folder, KXString const& pattern, KXTList<KXString> const& names);
  /// An access failed with that error list. Returns 0.
  virtual int OnError(KXError const& error);
};
