#pragma once
// KXStreamAccess: every stream the program opens by name goes through here.
// A name is URL-like: "http://...", "https://...", "file://...", "#" for a
// built-in resource, "session://...", the content repository's "kxcm://"
// prefixes; a name without a known prefix is a local file path. The registry
// splits a name into its prefix and the rest, hands the rest to the factory
// of the prefix (factories are made once, from the stream-factory registry),
// rewrites names through two redirection tables on the way in (Filter) and
// back (Unfilter), and tells its listeners of the streams opened and the
// folders listed.
//
// Names that are built from outside input (documents, scripts, requests) go
// through the confined entry points, which refuse ".." segments, zero
// characters and names outside an allowed prefix.

#include "KXObject.h"
#include "KXString.h"
#include "KXStringIndex.h"
#include "KXTDictionary.h"
#include "KXTHashtable.h"
#include "KXTList.h"
#include "KXTime.h"

class KXStream;
class KXStreamCallback;
class KXStreamFactory;
class KXStreamAccessListener;

class KXStreamAccess {
 public:
  /// The table of prefixes to factories, in matching order; filled once.
  static KXTDictionary<KXString, R<KXStreamFactory>>& GetFactories();
  /// Splits a name: the first prefix it begins with (case-sensitive), else
  /// "file://" with the whole name. 0, or 1 with "Parse.UnkownProtocol"
  /// when there is no file factory.
  [[nodiscard]] static int Parse(KXString const& name, KXString& protocol, KXString& rest,
                                 R<KXStreamFactory>& factory);

  /// Opens a stream for reading; the caller owns it. 0, or 1 with the
  /// factory's error (the listeners are told either way).
  [[nodiscard]] static int GetStream(KXString const& name, R<KXStream>& stream, R<KXStreamCallback> const& callback);
  /// Stores the rest of source under the name: 0 or 1.
  [[nodiscard]] static int Write(KXString const& name, KXStream& source);
  [[nodiscard]] static int Delete(KXString const& name);
  /// Renames within one kind of name: 0, or 1 with "Rename.NotSameProtocol".
  [[nodiscard]] static int Rename(KXString const& from, KXString const& to);
  /// Append the names of the streams, or sub-folders, of a folder: 0 or 1.
  [[nodiscard]] static int GetStreams(KXString const& folder, KXTList<KXString>& names);
  [[nodiscard]] static int GetFolders(KXString const& folder, KXTList<KXString>& names);
  /// Appends the streams under a folder whose names match a pattern: 0 or 1.
  [[nodiscard]] static int Search(KXString const& folder, KXString const& pattern, KXTList<KXString>& names);
  /// Rewrites name to its canonical form (a local path gets "file://"): 0 or 1.
  [[nodiscard]] static int GetCanonicalName(KXString& name);
  [[nodiscard]] static int GetLastModificationDate(KXString const& name, KXTime& date);

  /// A name redirected on the way in, and back.
  static KXString Filter(KXString const& name);
  static KXString Unfilter(KXString const& name);

  /// Both return 0.
  static int AddListener(R<KXStreamAccessListener> const& listener);
  static int RemoveListener(R<KXStreamAccessListener> const& listener);

  /// Whether a name built from outside input may be used: no zero character
  /// within its length, no ".." segment (between "/" or "\"), and it begins
  /// with allowedPrefix on a "/" boundary. 0, or 1 with "Confine.ZeroCharacter",
  /// "Confine.ParentSegment" or "Confine.OutsidePrefix" (name, prefix).
  [[nodiscard]] static int CheckConfined(char16_t const* units, KXInteger length, KXString const& allowedPrefix);
  [[nodiscard]] static int CheckConfined(KXString const& name, KXString const& allowedPrefix);
  /// GetStream and Write of a name from outside input, checked first.
  [[nodiscard]] static int GetStreamConfined(KXString const& name, KXString const& allowedPrefix,
                                             R<KXStream>& stream, R<KXStreamCallback> const& callback);
  [[nodiscard]] static int WriteConfined(KXString const& name, KXString const& allowedPrefix, KXStream& source);

  static KXTHashtable<R<KXStreamAccessListener>> _listeners;
};

/// The redirection tables and their prefix indexes.
extern KXTDictionary<KXString, KXString> KXStreamAccessFilters;
extern KXTDictionary<KXString, KXString> KXStreamAccessUnfilters;
extern KXStringIndex KXStreamAccessFiltersIndex;
extern KXStringIndex KXStreamAccessUnfiltersIndex;
/// 1 at start; 0 builds no redirection tables.
extern int KXStreamAccessRedirect;
/// 1 once the redirection tables are built.
extern int KXStreamAccessIndexed;
/// Builds the redirection tables from the settings (once until cleaned). Returns 0.
int KXStreamAccessBuildIndex();
/// Makes the next use build the tables again. Returns 0.
int KXStreamAccessCleanIndex();
