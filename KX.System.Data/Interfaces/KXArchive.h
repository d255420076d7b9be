#pragma once
// KXArchive keeps named byte streams (entries) in one random-access stream:
// the entries' bytes packed from the start, then a directory (magic
// 0x85403523, version 1, the count and one record per entry) and a trailing
// 32-bit length of that directory. Entries are read and written whole;
// replacing or deleting one compacts the data so that no gap remains. The
// directory lives in memory while the archive is open and is written back by
// Close in writing mode. KXArchiveStream is an in-memory stream bound to one
// entry.
//
// Changing an archive in place cannot survive a crash in the middle; a file
// archive opened with OpenWriteFile is changed through the file stream's
// atomic write (a copy that keeps the file's mode), which replaces the file
// only once it is complete.

#include <cstdint>

#include "KXFilePath.h"
#include "KXObject.h"
#include "KXStreamBufferMemory.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTime.h"
#include "KXType.h"

class KXStream;
class KXStreamCursor;
class KXStreamFile;

class KXArchive : public KXObject {
  KX_DECLARE_TYPE()

 public:
  static constexpr KXUInteger kMagic = 0x85403523u;
  static constexpr KXUInteger kVersion = 1;
  enum Mode { Reading = 0, Writing = 1, Closed = 2 };

  /// One directory entry.
  struct Stream {
    KXUInteger offset = 0;
    KXUInteger size = 0;
    KXTime created;
    KXTime modified;
    KXTime accessed;  // kept in memory only, never set nor written
  };

  KXArchive() = default;
  /// Closes the archive.
  ~KXArchive() override;

  /// Closes (1 when an archive open for writing cannot be closed), takes the
  /// stream (not owned) and reads its directory: 0, or 1
  /// with "LoadDirectory.NotAValidKXArchive",
  /// "LoadDirectory.NotAValidKXArchiveVersion" or the stream's error (the
  /// archive then stays closed but keeps the stream).
  [[nodiscard]] int OpenRead(R<KXStreamCursor> const& stream);
  /// As OpenRead; an archive whose entries do not tile its data exactly
  /// (not written by this class) is refused with "OpenWrite.NotPacked",
  /// since changing it would overwrite entries.
  [[nodiscard]] int OpenWrite(R<KXStreamCursor> const& stream);
  /// Opens the archive file at path (created when missing) for writing
  /// through an atomic write of the file stream: the copy keeps the file's
  /// mode, and Close writes the directory and puts the copy in place of the
  /// file, so that the file always holds either the old or the new archive
  /// whole. 0, or 1 with the file's or the directory's error.
  [[nodiscard]] int OpenWriteFile(KXFilePath const& path);
  /// In writing mode writes the directory first (a failure returns 1 and
  /// leaves the archive open); then releases the stream and empties the
  /// directory. A file opened with OpenWriteFile replaces the original here
  /// (the file stream's error, then "Close.rename"). 0 or 1.
  [[nodiscard]] int Close();
  /// Aborts an OpenWriteFile: the copy is removed, the file is left as it
  /// was. Any other open archive is closed without writing. Returns 0.
  int Abandon();

  /// Copies the entry's bytes to the current position of out; a name that is
  /// not in the directory copies nothing. 0, or 1 with "Get.NotOpened" or the
  /// copy's error.
  [[nodiscard]] int Get(KXString const& name, KXStream& out);
  /// Stores the rest of source as the entry name, replacing an entry of that
  /// name (whose created time is kept). 0, or 1 with "Set.NotInWriteMode",
  /// "Set.TooLarge" (the data would end past 4 GB, whose offsets the format
  /// cannot hold) or the copy's error.
  [[nodiscard]] int Set(KXString const& name, KXStream& source);
  /// Removes the entry and moves the entries behind it down. 0 (also for a
  /// name that is not there), or 1 with the stream's error.
  [[nodiscard]] int Delete(KXString const& name);
  /// Reads the directory from the stream: 0 or 1 (keys as OpenRead).
  [[nodiscard]] int LoadDirectory();
  /// Writes the directory after the data and cuts the stream behind it: 0, or
  /// 1 with "SaveDirectory.NotInWriteMode", "SaveDirectory.TooLarge" or the
  /// stream's error.
  [[nodiscard]] int SaveDirectory();

  int GetMode() const { return _mode; }
  KXTDictionary<KXString, Stream> const& GetDirectory() const { return _directory; }

 private:
  [[nodiscard]] int _Open(R<KXStreamCursor> const& stream, Mode mode);
  /// Whether the entries' bytes tile the data without gap or overlap: 0, or
  /// 1 with "OpenWrite.NotPacked".
  [[nodiscard]] int _CheckPacked();
  /// The sum of the entries' sizes (64-bit: the check against 32 bits is the caller's).
  uint64_t _DataSize() const;
  void _Release();

  R<KXStreamCursor> _stream;
  Mode _mode = Closed;
  KXTDictionary<KXString, Stream> _directory;
  /// Where the directory read by LoadDirectory began (the end of the data).
  uint64_t _dataEnd = 0;
  /// The private copy of OpenWriteFile and the file it replaces.
  KXStreamFile* _copy = nullptr;
  KXFilePath _target;
};

/// An in-memory stream bound to one entry of an archive: opened for reading it
/// holds a copy of the entry's bytes; opened for writing it collects bytes and
/// stores them as the entry when it is closed.
class KXArchiveStream : public KXStreamBufferMemory {
  KX_DECLARE_TYPE()

 public:
  KXArchiveStream() = default;
  /// Closes the stream (storing a written entry).
  ~KXArchiveStream() override;

  /// Closes (1 when an entry being written cannot be stored), fills the
  /// buffer with the entry's bytes and rewinds: 0, or 1 with the archive's or
  /// the buffer's error.
  [[nodiscard]] int OpenRead(R<KXArchive> const& archive, KXString const& name);
  /// Closes (1 when an entry being written cannot be stored); an empty buffer
  /// whose bytes become the entry at Close.
  [[nodiscard]] int OpenWrite(R<KXArchive> const& archive, KXString const& name);
  /// In writing mode stores the whole buffer as the entry (a failure returns
  /// 1 and leaves the stream open); then empties the buffer. 0 or 1.
  [[nodiscard]] int Close();

  int GetMode() const { return _mode; }

 private:
  int _mode = KXArchive::Closed;
  R<KXArchive> _archive;
  KXString _name;
};
