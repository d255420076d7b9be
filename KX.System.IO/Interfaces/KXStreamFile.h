#pragma once
// KXStreamFile: the stream on a local file, on the POSIX descriptor calls. It
// buffers reads and writes in one 4,096-byte block, gives up the main-thread
// section around every blocking call, reports read progress to the stream's
// callback, and offers an atomic write: the bytes go to a temporary file in
// the same folder, which is synced and renamed over the target when the
// stream closes, so that a crash at any moment leaves either the old or the
// new file.
//
// A writer that dies leaves nothing behind where the file system allows: the
// temporary file is made without a name (O_TMPFILE) and gets one only when
// it is complete, a fresh name in the folder (linkat, which never replaces a
// file) that the rename then moves over the target. Elsewhere the temporary
// has that name from the start. The name is recognisable:
// ".<target name>.kxtmp.<process id>.<random>", and the writer holds a lock
// on it; an atomic write removes those of its target whose writer is gone
// (no lock held, no such process) before it starts.

#include <cstdint>

#include "KXFilePath.h"
#include "KXStreamCursor.h"

class KXStreamFile : public KXStreamCursor {
  KX_DECLARE_TYPE()

 public:
  KXStreamFile() = default;
  /// Closes the stream, committing an atomic write.
  ~KXStreamFile() override;

  /// Opens for reading: 0, or 1 with "OpenRead.open".
  [[nodiscard]] int OpenRead(KXFilePath const& path);
  /// Creates or truncates for writing: 0, or 1 with "OpenWrite.fopen".
  [[nodiscard]] int OpenWrite(KXFilePath const& path);
  /// Creates a new file for writing, failing when the name exists (a link
  /// included, never followed): 0, or 1 with "OpenWriteNew.open".
  [[nodiscard]] int OpenWriteNew(KXFilePath const& path);
  /// Opens for appending, creating the file: 0, or 1 with "OpenWriteToEnd.fopen".
  [[nodiscard]] int OpenWriteToEnd(KXFilePath const& path);
  /// Opens for reading and writing, creating the file: 0, or 1 with "OpenWrite.fopen".
  [[nodiscard]] int OpenReadWrite(KXFilePath const& path);
  /// Writes to a new temporary file that replaces path at Close (it can be
  /// read back and resized meanwhile). The new file gets the given mode, or
  /// the target's mode when it exists, else 0644. 0, or 1 with
  /// "OpenWriteAtomic.open".
  [[nodiscard]] int OpenWriteAtomic(KXFilePath const& path, int mode = -1);
  /// Flushes and closes; commits an atomic write unless a write to it failed
  /// ("Close.WriteFailed"), or "Close.link" or "Close.rename" when the new
  /// file cannot be named or cannot replace the target: the temporary file
  /// is then removed and the target keeps its old content.
  [[nodiscard]] int Close();
  /// Closes without committing: an atomic write's temporary file is removed
  /// and the target keeps its old content. For writers whose source failed
  /// part-way; the caller's error list is left as it is.
  void Abandon();
  /// Gives the pending bytes to the system and forgets the read-ahead.
  [[nodiscard]] int Flush();

  [[nodiscard]] int Write(void const* data, unsigned size) override;
  [[nodiscard]] int Read(void* data, unsigned size, unsigned& done) override;
  using KXStream::Read;
  uint64_t GetSize64() override;
  /// Cuts or extends the file to size (the position stays): 0, or 1 with
  /// "Resize64.NotOpen" or "Resize64.ftruncate".
  [[nodiscard]] int Resize64(uint64_t size) override;
  [[nodiscard]] int SetPos64(uint64_t position) override;
  [[nodiscard]] int GetPos64(uint64_t& position) override;

  KXFilePath const& GetPath() const { return _path; }
  bool IsOpen() const { return _fd >= 0; }
  /// Makes every atomic write sync the new file and its folder (default on).
  static void SetSyncAtomicWrites(bool sync);
  /// Lets atomic writes use unnamed temporary files where the file system
  /// has them (default on; off, every temporary is named from the start).
  static void SetUnnamedTemporaries(bool use);

 private:
  [[nodiscard]] int _Open(KXFilePath const& path, int flags, int mode, char const* key);
  void _Notify(bool read);
  /// Creates the named temporary of _target: 0, or 1 with the reason.
  [[nodiscard]] int _OpenNamed();
  /// Gives the unnamed temporary a fresh recognisable name: 0, or 1 with "Close.link".
  [[nodiscard]] int _Link();
  /// Renames the named temporary over the target and syncs the folder: 0, or
  /// 1 with "Close.rename".
  [[nodiscard]] int _Commit();

  unsigned char _buffer[4096];
  unsigned _pending = 0;
  unsigned _fill = 0;
  unsigned _readPos = 0;
  KXFilePath _path;
  KXFilePath _target;
  /// The named temporary of an atomic write (empty while it has no name).
  KXFilePath _temporary;
  int _fd = -1;
  int _mode = 0644;
  /// A write to the open file failed: an atomic write is then never committed.
  bool _failed = false;
};
