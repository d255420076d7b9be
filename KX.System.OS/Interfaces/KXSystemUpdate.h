#pragma once
// KXSystemUpdate keeps the installed program current. Update asks the update
// service whether a newer build of the running program exists, and when one
// does, downloads it next to the executable while reporting progress; Apply
// puts it in place of the executable (keeping the old one as a numbered
// backup) and restarts the program with its original command line. Every
// status or progress change is posted as KXSystemUpdate::StatusChanged.
//
// A build is only ever installed when it is authentic: the description
// document ("<address>/<workspace>_<module>.xml") carries, besides its
// "Version", the build's "Size" in bytes, its "SHA256" (hex) and an Ed25519
// "Signature" (Base64) over the UTF-8 text
//   "<workspace>_<module>\n<version>\n<size>\n<sha256>"
// made with the maker's private key. The public key is the setting
// "PublicKey" (Base64 of the 32 key bytes) of the set ("KXSystemUpdate",
// "V1"). The signature is checked before anything is downloaded, only a
// strictly newer version is taken, the download stops at the signed size
// and the file's hash must match before it is marked ready.

#include "KXEventSource.h"
#include "KXFilePath.h"
#include "KXStreamCallback.h"
#include "KXTList.h"

class KXSystemUpdate : public KXEventSource {
  KX_DECLARE_TYPE()

 public:
  enum Status {
    kNotChecked = 0,
    kNoUpdate = 1,      // current, a development build, or no update address
    kDownloading = 2,
    kReady = 4,         // downloaded, verified, waiting for Apply
    kFailed = 5         // the download or its verification failed
  };
  /// 0: install and restart at once; any other value: install only.
  typedef int ApplyMode;

  /// The progress callback of a download.
  class StreamCB : public KXStreamCallback {
    KX_DECLARE_TYPE()

   public:
    explicit StreamCB(KXSystemUpdate* update) : _update(update) {}
    void OnProgress(unsigned done, unsigned total) override;

   private:
    R<KXSystemUpdate> _update;
  };

  /// The process-wide instance, made on first use.
  static KXSystemUpdate& Get();

  int GetStatus() const { return _status; }
  float GetProgress() const { return _progress; }
  /// The time of this run's start as text; the download is saved as the
  /// executable's path followed by "." and this.
  KXString const& GetStamp() const { return _stamp; }

  /// Checks for and downloads a newer build of the executable p (on a worker
  /// thread): 0 (status 1 or 4), or 1 with the reason (status unchanged when
  /// the check failed, 5 when the download or its verification failed).
  [[nodiscard]] int Update(KXFilePath const& executable);
  /// Installs the downloaded build: 0, or 1 with the reason and the running
  /// executable left in place. Mode 0 then replaces this process by the new
  /// build, returning only when that failed: the old build is then put back
  /// ("Apply.Restart" after the reason; "Apply.Restore" when even that
  /// failed, the old build then staying under its backup name).
  [[nodiscard]] int Apply(ApplyMode mode);

  /// Records the program's whole command line (without the program's own
  /// name) as it was given, before any option is taken out of it; a restart
  /// passes it again. Without it the restart uses KXProcess::GetCommandLine.
  static void SetStartArguments(int argc, char const* const* argv);

  static KXEvent GetStatusChangedEvent() { return StatusChanged; }
  static KXEvent const StatusChanged;

  /// Whether version a is strictly newer than b (build stamps of 16 hex
  /// digits, or dotted numbers); false when they cannot be compared.
  static bool IsNewer(KXString const& a, KXString const& b);

  /// The executable Apply replaces (empty: the running one; for tests).
  static KXFilePath _executable;
  /// The most backups Apply looks through for a free name.
  static constexpr int kMaxBackups = 4;

  KXSystemUpdate();

 private:
  void _SetStatus(int status);
  void _SetProgress(float progress);
  KXFilePath _Executable() const;

  KXString _stamp;
  int _status = kNotChecked;
  KXObjectDeleteHandler<KXObject> _owned;
  float _progress = 0;
};
