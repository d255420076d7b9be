#pragma once
// KXFilePath: a file or folder path, a KXString with operations to split and
// join paths, to test, create, list, copy, move and delete files and folders,
// and to find the program's standard folders (XDG folders on Linux). Both "/"
// and "\" separate components; joining inserts "/". Paths reach the system
// as UTF-8, whole: a path is never cut.

#include "KXString.h"
#include "KXTime.h"

class KXFilePath : public KXString {
 public:
  KXFilePath() = default;
  KXFilePath(KXString const& s) : KXString(s) {}
  KXFilePath(char16_t const* s) : KXString(s) {}

  /// The pattern matching every name: "*".
  static KXFilePath const Star;
  /// The maker's name, as its folders are named.
  static char16_t const kMakerName[];

  // Path text.
  KXFilePath dirname() const;
  KXFilePath basename() const;
  KXString GetExtension() const;
  KXString BasenameWithoutExtension() const;
  KXFilePath& operator+=(KXString const& text);
  KXFilePath operator+(KXString const& text) const;
  KXFilePath operator+(char16_t const* text) const { return *this + KXString(text); }
  KXFilePath GetTopDirectory() const;
  KXFilePath RemoveTopDirname() const;
  /// One file name: "/", ":" and "@" become "_", "_" becomes "__".
  KXString Encode() const;

  // Queries.
  int IsFile() const;
  int IsDirectory() const;
  int IsLink() const;
  /// The size in bytes; 0 when the status cannot be read.
  int64_t GetFileSize() const;
  /// Fails (null time) with "GetLastModificationTime.stat".
  KXTime GetLastModificationTime() const;

  // Changes: 0, or 1 with the reason recorded.
  /// Creates the folder and its missing parents ("CreateDir.EmptyPath", "CreateDir.mkdir").
  [[nodiscard]] int CreateDir() const;
  /// Removes the file ("Delete.unlink").
  [[nodiscard]] int Delete() const;
  /// Adds the three execute bits ("SetExecutable.stat", "SetExecutable.chmod").
  [[nodiscard]] int SetExecutable() const;
  /// Renames within one file system ("Move.rename").
  [[nodiscard]] static int Move(KXFilePath const& from, KXFilePath const& to);
  /// Moves this path to another, also across file systems (copy, sync, then
  /// delete the original): "Rename.rename", or the copy's errors.
  [[nodiscard]] int Rename(KXFilePath const& to) const;
  /// Copies a file, or a folder recursively ("Copy.SourceNotFound", the streams' errors).
  [[nodiscard]] static int Copy(KXFilePath const& from, KXFilePath const& to);
  /// Deletes the folder and all it holds; a link is removed, not followed. Returns 0.
  int DeleteDirectory() const;

  // Listing, in the system's order ("GetFiles.opendir", "GetDirectories.opendir").
  [[nodiscard]] int GetFiles(KXTList<KXFilePath>& list, KXString const& pattern) const;
  [[nodiscard]] int GetDirectories(KXTList<KXFilePath>& list, KXString const& pattern) const;
  [[nodiscard]] int SearchFiles(KXTList<KXFilePath>& list, KXString const& pattern, int followLinks) const;

  // Standard folders.
  /// The running executable, computed once.
  static KXFilePath GetExecutable();
  /// The per-user application-data folder of a name: $XDG_DATA_HOME/name; the
  /// maker's folder gets the workspace suffix ("." + workspace) unless the
  /// build is the production one.
  static KXFilePath GetLocalApplicationData(KXString const& name);
  /// The per-user configuration folder of a name: $XDG_CONFIG_HOME/name.
  static KXFilePath GetLocalConfiguration(KXString const& name);
  /// The per-user state folder of a name (logs): $XDG_STATE_HOME/name.
  static KXFilePath GetLocalState(KXString const& name);
  /// The per-user cache folder of a name: $XDG_CACHE_HOME/name.
  static KXFilePath GetLocalCache(KXString const& name);
  static KXFilePath GetMyDocuments();
  static KXFilePath GetTemporaryDirectory();
  static KXFilePath GetProgramFiles();
  static KXFilePath GetWorkDir();
  /// The bundled resources of the program.
  static KXFilePath GetResourceRoot();

  /// The workspace of the running build, set by the process services once the
  /// executable's manifest is read; empty (the production build) until then.
  static KXString (*_getWorkspace)();

  /// The UTF-8 bytes of the path, zero-terminated.
  KXString::UTF8 Native() const { return KXString::UTF8(*this); }
};

/// The first command-line argument, as the program entry stored it.
extern KXString KXFilePathArgv0;
/// $HOME; empty when unset.
KXFilePath GetHomeDir();
