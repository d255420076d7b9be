#pragma once
// KXSecFileLock: an exclusive advisory lock (flock) on a companion file
// "<path>.lock", held for the life of the object, around the load, change
// and atomic save of a security file, so that two programs changing the same
// file do not lose each other's changes. The lock file itself stays empty.

#include "KXFilePath.h"

class KXStreamBufferMemory;

class KXSecFileLock {
 public:
  KXSecFileLock() = default;
  ~KXSecFileLock();
  KXSecFileLock(KXSecFileLock const&) = delete;
  KXSecFileLock& operator=(KXSecFileLock const&) = delete;

  /// Creates the folder when missing and waits for the lock (outside the
  /// main-thread section): 0, or 1 with "Lock.open" or "Lock.flock".
  [[nodiscard]] int Lock(KXFilePath const& path);
  /// Releases the lock, if held.
  void Unlock();

 private:
  int _fd = -1;
};

/// Creates the folder when missing, then replaces the file at path with the
/// bytes in one atomic write, readable by the owner only: 0, or 1 with the
/// reason recorded.
[[nodiscard]] int KXSecSaveFile(KXFilePath const& folder, KXFilePath const& path, KXStreamBufferMemory& bytes);
