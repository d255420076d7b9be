#pragma once
// KXCMRepositoryCache: the program's repository, a local cache of the
// repository service made of two workspaces. The parent workspace is the
// shared content on the service: the cache keeps, per document, the
// iteration the service gave it (the parent configuration, fetched in
// packets of documents and checked against the service's packet hashes) and
// copies of the objects it downloaded. The local workspace holds the user's
// changes over the parent (the local configuration). Written objects go to
// the service at once (synchronous mode) or wait in the local folder for the
// upload thread "KXCMUpload" (asynchronous mode), which posts UploadComplete,
// AsyncError and AsyncNetworkError to the main loop.
//
// On disk, under the base folder given to Open: the local folder ("Local",
// or "Local_" + the server URL with "/", ":" and "." made "_" for another
// server than the configured one) holds the local configuration
// ("Workspaces/<local workspace>") and, in asynchronous mode, the objects
// not yet uploaded; the cache folder ("Cache" or "Cache2" by level, with the
// same suffix) holds the parent configuration and its packets file
// ("Workspaces/<parent>" and "<parent>.packets"), the downloaded and
// uploaded objects and "Thumbnails". Every file is written atomically.
//
// What the service sends is checked: iteration contents must hash to their
// names, sizes and counts are bounded (1 GiB contents, 16 MiB thumbnails),
// and a transfer that fails or is stopped leaves no file.
//
// Like the rest of the repository, the cache relies on the main-thread
// section instead of a lock of its own; the upload thread shares its pending
// names, folders and error lists under that section.

#include <cstdint>

#include "KXCMFormats.h"
#include "KXCMRepository.h"
#include "KXError.h"
#include "KXEvent.h"
#include "KXFilePath.h"
#include "KXTDictionary.h"

class KXStreamCursor;
class KXStreamFile;
class KXThread;

class KXCMRepositoryCache : public KXCMRepository {
  KX_DECLARE_TYPE()

 public:
  enum OperationMode : KXInteger {
    /// Every written object reaches the service before CloseStream returns.
    Synchronous = 0,
    /// Written objects wait in the local folder for the upload thread; a
    /// local copy is preferred when reading.
    Asynchronous = 1
  };
  enum EncryptionLevel : KXInteger {
    /// Cache folder "Cache".
    Level0 = 0,
    /// Cache folder "Cache2"; the files are the same.
    Level1 = 1
  };

  /// The key of the parent workspace's root directory.
  static char16_t const kRootKey[];
  /// The largest thumbnail fetched (16 MiB).
  static constexpr uint64_t kMaxThumbnail = 16u * 1024u * 1024u;
  /// The folder of local objects whose content did not match their name.
  static char16_t const kRejectedFolder[];

  static KXEvent const UploadComplete;
  static KXEvent const AsyncError;
  static KXEvent const AsyncNetworkError;
  static KXEvent GetUploadCompleteEvent() { return UploadComplete; }
  static KXEvent GetAsyncErrorEvent() { return AsyncError; }
  static KXEvent GetAsyncNetworkErrorEvent() { return AsyncNetworkError; }

  /// An unopened cache.
  KXCMRepositoryCache(OperationMode mode, EncryptionLevel level);
  /// Closes.
  ~KXCMRepositoryCache() override;

  /// Opens the folders under baseFolder for the server and the two
  /// workspaces (closing an earlier opening first): loads the parent
  /// configuration, checks its packets with the service when online, and in
  /// asynchronous mode queues the objects left in the local folder and
  /// starts the upload thread. 0, or 1 with "Open.BadWorkspaceName" (a name
  /// that is empty, absolute or has an empty, "." or ".." component),
  /// "LoadConfig.*" of the parent configuration, the packet check's error
  /// (synchronous mode) or the folder's error.
  [[nodiscard]] int Open(KXString const& serverURL, KXFilePath const& baseFolder, KXString const& localWorkspace,
                         KXString const& parentWorkspace);
  /// Saves the parent configuration (merged into the file's) and the
  /// packets, and stops the upload thread, waiting for it. Returns 0.
  int Close();

  KXString const& GetLocalWorkspace() const { return _localWorkspace; }
  KXString const& GetParentWorkspace() const { return _parentWorkspace; }
  OperationMode GetOperationMode() const { return _mode; }
  KXFilePath const& GetLocalFolder() const { return _localFolder; }
  KXFilePath const& GetCacheFolder() const { return _cacheFolder; }
  /// Copies of the upload thread's last fatal error list and of the error
  /// list of its last try while the service was unreachable.
  KXTList<KXError::Error> GetAsyncError() const { return _asyncErrors; }
  KXTList<KXError::Error> GetAsyncNetworkError() const { return _asyncNetworkErrors; }
  KXCMFormats::Configuration const& GetLocalConfiguration() const { return _localConfiguration; }
  KXCMFormats::Configuration const& GetParentConfiguration() const { return _parentConfiguration; }
  KXCMFormats::Packets const& GetPackets() const { return _packets; }

  // The repository's operations.

  /// The document's changes of the transaction: graphs stored, local
  /// entries kept and saved, parent entries sent to the service ("/ConfSet").
  [[nodiscard]] int Commit(KXCMTransaction const& transaction) override;
  /// The local, then the parent workspace. 0.
  [[nodiscard]] int GetWorkspaces(KXTList<KXString>& names) override;
  /// The local documents whose iteration differs from the parent's (after
  /// a packet check when online); 1 without an error for another pair.
  [[nodiscard]] int GetWorkspaceDelta(KXString const& a, KXString const& b,
                                      KXTHashtable<KXCMDocument>& documents) override;
  /// The record of the local or the parent workspace; 1 without an error
  /// for another name.
  [[nodiscard]] int GetWorkspaceMetadata(KXString const& workspace, KXCMWorkspace& record) override;
  /// Fails with "SetWorkspaceMetadata.NotSupported" (the name).
  [[nodiscard]] int SetWorkspaceMetadata(KXString const& workspace, KXCMWorkspace const& record) override;
  /// Local: the local entry, else the parent's. Parent: the parent entry,
  /// fetched with its packet ("/ConfGet") when missing (the null iteration
  /// when the service does not list it). 1 without an error for another
  /// workspace, or with the exchange's error.
  [[nodiscard]] int GetDocument(KXString const& workspace, KXCMDocument const& document,
                                KXCMIteration& iteration) override;
  /// Fail with "GetWorkspaceSnapshots.NotImplemented".
  [[nodiscard]] int GetWorkspaceSnapshots(KXString const& workspace, KXTime from, KXTime to,
                                          KXTList<KXString>& snapshots) override;
  [[nodiscard]] int GetLastWorkspaceSnapshot(KXString const& workspace, KXTime time, KXString& snapshot) override;
  /// "Models". 0.
  [[nodiscard]] int GetFileSets(KXTList<KXString>& names) override;
  /// The user the HTTP layer holds for the server URL; empty after Close.
  KXString const& GetUser() override { return _user; }
  /// The key drawn at Open, which names this cache towards the service.
  KXKey GetUID() override { return _uid; }
  /// This cache's key, for every workspace. 0.
  [[nodiscard]] int GetLocker(KXString const& workspace, KXKey& key) override;
  /// Fails with "SetLocker.NotImplemented".
  [[nodiscard]] int SetLocker(KXString const& workspace, KXKey const& key) override;
  int IsLockedBy(KXString const& workspace, KXKey const& key) override;
  /// Always visible. 0.
  [[nodiscard]] int GetVisible(KXString const& name, int& visible) override;
  [[nodiscard]] int SetVisible(KXString const& name, int visible) override;
  /// The thumbnail from "Thumbnails", fetched from the thumbnail service
  /// when missing: 0, or 1 with "GetThumbnail.TooLarge" or the request's or
  /// file's error.
  [[nodiscard]] int GetThumbnail(KXString const& address, KXString const& kind, KXCryptoSHA256 const& hash,
                                 KXStreamBuffer& image) override;
  int IsThumbnailAvailable(KXString const& address, KXString const& kind, KXCryptoSHA256 const& hash) override;
  /// The local copy (asynchronous mode), else the cache copy, downloaded
  /// when missing and, outside "Iterations", downloaded again when the
  /// service's hash of it differs: 0, or 1 with the download's or file's error.
  [[nodiscard]] int OpenStreamRead(KXString const& folder, KXString const& name, R<KXStream>& stream,
                                   R<KXStreamCallback> const& callback) override;
  /// Deletes the stream; a written one is stored first (SaveStream), and
  /// when that fails it stays open and recorded, and the result is 1.
  [[nodiscard]] int CloseStream(R<KXStream> const& stream) override;
  /// A new memory stream recorded under folder/name. 0.
  [[nodiscard]] int OpenStreamWrite(KXString const& folder, KXString const& name, R<KXStream>& stream) override;

  // Configuration and packets.

  /// Reads a workspace's configuration file into table (a missing or
  /// unreadable file sets nothing): 0, or 1 with "LoadConfig.*".
  [[nodiscard]] int LoadConfig(KXString const& workspace, KXCMFormats::Configuration& table);
  /// Writes a workspace's configuration file: 0 or 1.
  [[nodiscard]] int SaveConfig(KXString const& workspace, KXCMFormats::Configuration const& table);
  /// Keeps the parent entries of the packets the service confirms
  /// unchanged ("/ConfHash") and drops the others: 0 or 1.
  [[nodiscard]] int LoadPackets();
  /// Writes the packets file when there are packets: 0 or 1.
  [[nodiscard]] int SavePackets();
  /// Stores a written object (name: folder/name): into the local folder for
  /// the upload thread, or to the service and the cache folder. 0 or 1.
  [[nodiscard]] int SaveStream(KXString const& name, R<KXStream> const& stream);

  // The exchange with the service.

  /// Fetches folder/name into the cache folder (the content-delivery
  /// storage first for iteration contents): 0, or 1 with
  /// "Download.TooLarge", "Download.BadData", "Download.HashMismatch" (name,
  /// computed hash), "Download.Cancelled" or the request's or file's error.
  [[nodiscard]] int Download(KXString const& folder, KXString const& name, R<KXStreamCallback> const& callback);
  /// Sends an object (name: folder/name) to the service and keeps a copy in
  /// the cache folder: 0 or 1.
  [[nodiscard]] int UploadStream(KXString const& name, R<KXStream> const& stream);
  /// The upload thread's loop: 0 when the cache let it go, 1 on a fatal
  /// failure ("UploadThread.OpenRead", "UploadThread.UploadStream").
  int Upload();
  /// The upload thread's body.
  void UploadThread(R<KXObject> const& unused);

  /// The thumbnail file's name for an address, a kind and a content hash.
  static KXString GetThumbnailName(KXString const& address, KXString const& kind, KXCryptoSHA256 const& hash);
  /// Whether a name is a workspace name that stays inside its folder.
  static bool IsWorkspaceNameSafe(KXString const& name);

 private:
  /// The folder of a workspace's configuration.
  KXFilePath _ConfigFolder(KXString const& workspace) const;
  /// Posts one configuration request to the server URL and reads its answer
  /// (when answer is given): 0 or 1.
  [[nodiscard]] int _Exchange(char16_t const* request, KXStreamBufferMemory& body, KXStreamBufferMemory* answer);
  /// The parent packet of a document from the service.
  [[nodiscard]] int _FetchPacket(KXCMDocument const& document);
  /// Checks and stores a downloaded answer: 0 or 1.
  [[nodiscard]] int _StoreDownload(KXString const& folder, KXString const& name, KXStreamBufferMemory& answer);
  /// Whether the service's hash of a cached object differs from the copy's:
  /// 0 with the answer, 1 when the copy cannot be hashed or the answer is
  /// short; offline (the request fails) answers 0 with differs false.
  [[nodiscard]] int _CheckCachedHash(KXString const& folder, KXString const& name, int& differs);
  /// Queues the objects left in the local folder, removing leftover
  /// temporary files.
  void _QueueLocalObjects();
  /// Moves a local object whose content does not match its name aside.
  void _SetAside(KXString const& name, KXCryptoSHA256 const& computed);
  /// Whether a local object to upload matches its name (only iteration
  /// contents are named by a hash): 0, or 1 when it was set aside.
  int _CheckLocalObject(KXString const& name);
  /// Posts an event of the upload thread.
  void _Post(KXEvent const& event);

  EncryptionLevel _level;
  OperationMode _mode;
  KXString _serverURL;
  KXString _thumbnailURL;
  KXString _user;
  KXString _parentWorkspace;
  KXString _localWorkspace;
  KXCMWorkspace _workspace;
  KXKey _uid;
  KXFilePath _cacheFolder;
  KXFilePath _localFolder;
  /// Written streams not stored yet, to their folder/name.
  KXTDictionary<R<KXStream>, KXString> _written;
  KXCMFormats::Packets _packets;
  KXCMFormats::Configuration _localConfiguration;
  KXCMFormats::Configuration _parentConfiguration;
  /// Local folder/name of the objects the upload thread is to send.
  KXTHashtable<KXString> _pending;
  /// Set while the upload thread may run.
  R<KXThread> _uploadThread;
  KXTList<KXError::Error> _asyncErrors;
  KXTList<KXError::Error> _asyncNetworkErrors;
  /// Between Open and Close.
  int _opened = 0;
};
