// The local cache's workspaces: opening and closing, the configuration and
// packets files, documents, commits and the stream operations.

#include "KXCMRepositoryCache.h"

#include "KXCMRepositoryCacheFiles.h"
#include "KXError.h"
#include "KXHttpClient.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamCallback.h"
#include "KXStreamCursor.h"
#include "KXStreamFile.h"
#include "KXStreamHttp.h"
#include "KXThread.h"

KX_DEFINE_TYPE(KXCMRepositoryCache, KXCMRepository)
KX_EVENT_DEFINE(KXCMRepositoryCache, UploadComplete);
KX_EVENT_DEFINE(KXCMRepositoryCache, AsyncError);
KX_EVENT_DEFINE(KXCMRepositoryCache, AsyncNetworkError);

char16_t const KXCMRepositoryCache::kRootKey[] = u"ea4ceb62-9df7-4f1f-b381-e88f325fa97a";
char16_t const KXCMRepositoryCache::kRejectedFolder[] = u"Rejected";

namespace {

char const kSource[] = "KX.CM/Sources/KXCMRepositoryCache";

}  // namespace

namespace KXCMCacheFiles {

int WriteAtomic(KXFilePath const& path, std::function<int(KXStream&)> const& write) {
  if (path.dirname().CreateDir()) return 1;
  KXStreamFile file;
  if (file.OpenWriteAtomic(path)) return 1;
  if (write(file)) {
    file.Abandon();
    return 1;
  }
  return file.Close();
}

int CopyAtomic(KXFilePath const& path, KXStreamCursor& source) {
  return WriteAtomic(path, [&](KXStream& file) { return source.SetPos64(0) || source.CopyTo(file) ? 1 : 0; });
}

KXStreamCursor* AsCursor(R<KXStream> const& stream) {
  if (stream && stream->GetType().Is(KXStreamCursor::GetClassType())) return static_cast<KXStreamCursor*>(stream.Get());
  KXError::SetNonSystemError(kSource, __LINE__, "SaveStream.NotSeekable");
  return nullptr;
}

}  // namespace KXCMCacheFiles

namespace {

// The server URL as part of a folder name.
KXString FolderSuffix(KXString const& serverURL) {
  KXString suffix = serverURL;
  suffix.Replace(u'/', u'_');
  suffix.Replace(u':', u'_');
  suffix.Replace(u'.', u'_');
  return suffix;
}

}  // namespace

KXCMRepositoryCache::KXCMRepositoryCache(OperationMode mode, EncryptionLevel level) : _level(level), _mode(mode) {}

KXCMRepositoryCache::~KXCMRepositoryCache() {
  (void)Close();
  // Written streams that nobody closed end with the cache that made them.
  for (KXInteger i = 0; i < _written.GetCount(); ++i) delete _written.KeyAt(i).Get();
}

bool KXCMRepositoryCache::IsWorkspaceNameSafe(KXString const& name) {
  if (name.IsEmpty()) return false;
  KXInteger start = 0, length = name.Length();
  for (KXInteger i = 0; i <= length; ++i) {
    if (i < length && name.Get()[i] != u'/' && name.Get()[i] != u'\\') continue;
    KXString component = name.SubKXString(start, i - start);
    if (component.IsEmpty() || component == u"." || component == u"..") return false;
    start = i + 1;
  }
  return true;
}

int KXCMRepositoryCache::Open(KXString const& serverURL, KXFilePath const& baseFolder, KXString const& localWorkspace,
                              KXString const& parentWorkspace) {
  (void)Close();
  // Workspace names become file names; the parent's may come from the
  // downloaded bootstrap.
  for (KXString const* name : {&localWorkspace, &parentWorkspace}) {
    if (!IsWorkspaceNameSafe(*name)) {
      KXError::SetNonSystemError(kSource, __LINE__, "Open.BadWorkspaceName") << *name;
      return 1;
    }
  }
  _serverURL = serverURL;
  _user = KXString();
  (void)KXStreamHttp::GetAuthentication(serverURL, _user);
  _localWorkspace = localWorkspace;
  _parentWorkspace = parentWorkspace;
  // The key names this cache in uploads, which the thread may start at once.
  _uid = KXKey::Create();
  _localConfiguration.RemoveAll();
  _parentConfiguration.RemoveAll();
  _packets.RemoveAll();
  _pending.RemoveAll();
  _asyncErrors.RemoveAll();
  _asyncNetworkErrors.RemoveAll();

  KXString suffix;
  if (serverURL != KXHttpClient::GetURL(KXHttpClient::ApplicationServer))
    suffix = KXString(u"_") + FolderSuffix(serverURL);
  _localFolder = baseFolder + (KXString(u"Local") + suffix);
  _cacheFolder = baseFolder + (KXString(_level == Level1 ? u"Cache2" : u"Cache") + suffix);
  if (baseFolder.CreateDir() || _localFolder.CreateDir()) return 1;

  _workspace = KXCMWorkspace();
  _workspace.name = parentWorkspace;
  (void)_workspace.root.key.FromString(kRootKey, 36);
  _workspace.root.kind = KXCMDocument::TypeDirectory;
  _workspace.shared = 1;

  if (LoadConfig(parentWorkspace, _parentConfiguration)) return 1;
  if (KXStreamHttp::GetMode() == KXStreamHttp::Online) {
    if (_mode == Synchronous) {
      if (LoadPackets()) return 1;
    } else {
      KXErrorKeepScope ignored;
      (void)LoadPackets();
    }
  }
  // From here on, Close saves what the opening loaded.
  _opened = 1;
  if (_mode == Asynchronous) {
    _QueueLocalObjects();
    _uploadThread =
        KXThread::Start(KXString(u"KXCMUpload"), R<KXObject>(this),
                        KXThread::BodyFn(&KXCMRepositoryCache::UploadThread), R<KXObject>(), KXThread::Normal, 0, 0);
    if (!_uploadThread) return 1;
  }
  _thumbnailURL = KXHttpClient::GetURL(KXHttpClient::Rendering);
  KXErrorKeepScope ignored;
  (void)LoadConfig(localWorkspace, _localConfiguration);
  return 0;
}

int KXCMRepositoryCache::Close() {
  if (_opened) {
    _opened = 0;
    // Entries only the file holds (written by another opening) are kept.
    KXErrorKeepScope ignored;
    KXCMFormats::Configuration merged;
    (void)LoadConfig(_parentWorkspace, merged);
    for (KXInteger i = 0; i < _parentConfiguration.GetCount(); ++i)
      merged.Set(_parentConfiguration.KeyAt(i), _parentConfiguration.ValueAt(i));
    (void)SaveConfig(_parentWorkspace, merged);
    (void)SavePackets();
  }
  if (KXThread* thread = _uploadThread.Get()) {
    // The loop ends at its next test; deleting the thread waits for it.
    _uploadThread = nullptr;
    delete thread;
  }
  _user = KXString();
  return 0;
}

// Configuration and packets.

KXFilePath KXCMRepositoryCache::_ConfigFolder(KXString const& workspace) const {
  return (workspace == _parentWorkspace ? _cacheFolder : _localFolder) + Workspaces;
}

int KXCMRepositoryCache::LoadConfig(KXString const& workspace, KXCMFormats::Configuration& table) {
  KXFilePath path = _ConfigFolder(workspace) + workspace;
  KXStreamFile file;
  {
    KXErrorQuietScope quiet;  // a missing or unreadable file is an empty configuration
    if (file.OpenRead(path)) return 0;
  }
  return KXCMFormats::ReadConfiguration(file, path, table);
}

int KXCMRepositoryCache::SaveConfig(KXString const& workspace, KXCMFormats::Configuration const& table) {
  return KXCMCacheFiles::WriteAtomic(_ConfigFolder(workspace) + workspace,
                                     [&](KXStream& file) { return KXCMFormats::WriteConfiguration(file, table); });
}

int KXCMRepositoryCache::SavePackets() {
  if (!_packets.GetCount()) return 0;
  return KXCMCacheFiles::WriteAtomic(_ConfigFolder(_parentWorkspace) + (_parentWorkspace + u".packets"),
                                     [&](KXStream& file) { return KXCMFormats::WritePackets(file, _packets); });
}

int KXCMRepositoryCache::LoadPackets() {
  _packets.RemoveAll();
  KXStreamFile file;
  {
    KXErrorQuietScope quiet;
    if (file.OpenRead(_ConfigFolder(_parentWorkspace) + (_parentWorkspace + u".packets"))) {
      _parentConfiguration.RemoveAll();
      return 0;
    }
  }
  KXInteger count;
  if (KXCMFormats::ReadPacketCount(file, count)) return 1;
  KXStreamBufferMemory request;
  if (KXCMFormats::WriteRequestHead(request, KXCMFormats::ConfigurationHashMagic, _parentWorkspace, count)) return 1;
  KXTDictionary<KXCMDocument, KXCryptoSHA256> remembered;
  for (KXInteger i = 0; i < count; ++i) {
    KXCMDocument head;
    KXTList<KXCMDocument> members;
    if (KXCMFormats::ReadPacket(file, head, members)) return 1;
    KXCMFormats::SortDocuments(members);
    remembered.Set(head, KXCMFormats::GetPacketHash(members, _parentConfiguration));
    if (head.Stream(request)) return 1;
    _packets.Set(head, members);
  }
  if (file.Close()) return 1;

  if (count > 0) {
    KXStreamBufferMemory answer;
    KXTList<KXCMFormats::PacketHash> confirmed;
    if (_Exchange(u"/ConfHash", request, &answer) || KXCMFormats::ReadPacketHashAnswer(answer, confirmed)) return 1;
    for (KXCMFormats::PacketHash const& entry : confirmed) {
      int found;
      KXCryptoSHA256 const* hash = remembered.Get(entry.head, found);
      if (found && *hash == entry.hash) remembered.Remove(entry.head);
    }
    // Packets changed on the service, or unknown to it, are fetched again.
    for (KXInteger i = 0; i < remembered.GetCount(); ++i) {
      KXCMDocument head = remembered.KeyAt(i);
      for (KXCMDocument const& member : _packets.Get(head)) _parentConfiguration.Remove(member);
      _packets.Remove(head);
    }
  }
  KXTHashtable<KXCMDocument> kept;
  for (KXInteger i = 0; i < _packets.GetCount(); ++i)
    for (KXCMDocument const& member : _packets.ValueAt(i)) kept.Insert(member);
  for (KXInteger i = _parentConfiguration.GetCount() - 1; i >= 0; --i) {
    KXCMDocument document = _parentConfiguration.KeyAt(i);
    if (!kept.Contains(document)) _parentConfiguration.Remove(document);
  }
  return 0;
}

// Workspaces.

int KXCMRepositoryCache::GetWorkspaces(KXTList<KXString>& names) {
  names.Add(_localWorkspace);
  names.Add(_parentWorkspace);
  return 0;
}

int KXCMRepositoryCache::GetFileSets(KXTList<KXString>& names) {
  names.Add(KXString(u"Models"));
  return 0;
}

int KXCMRepositoryCache::GetWorkspaceMetadata(KXString const& workspace, KXCMWorkspace& record) {
  if (workspace == _localWorkspace) {
    record = _workspace;
    record.name = _localWorkspace;
    record.shared = 0;
    record.ownerUser = GetUser();
    record.ownerKey = GetUID();
    record.description = u"Kexvaldrion Interactive Session Workspace";
    return 0;
  }
  if (workspace == _parentWorkspace) {
    record = _workspace;
    return 0;
  }
  return 1;
}

int KXCMRepositoryCache::SetWorkspaceMetadata(KXString const& workspace, KXCMWorkspace const&) {
  KXError::SetNonSystemError(kSource, __LINE__, "SetWorkspaceMetadata.NotSupported") << workspace;
  return 1;
}

int KXCMRepositoryCache::GetWorkspaceSnapshots(KXString const&, KXTime, KXTime, KXTList<KXString>&) {
  KXError::SetNonSystemError(kSource, __LINE__, "GetWorkspaceSnapshots.NotImplemented");
  return 1;
}

int KXCMRepositoryCache::GetLastWorkspaceSnapshot(KXString const&, KXTime, KXString&) {
  KXError::SetNonSystemError(kSource, __LINE__, "GetWorkspaceSnapshots.NotImplemented");
  return 1;
}

int KXCMRepositoryCache::GetLocker(KXString const&, KXKey& key) {
  key = GetUID();
  return 0;
}

int KXCMRepositoryCache::SetLocker(KXString const&, KXKey const&) {
  KXError::SetNonSystemError(kSource, __LINE__, "SetLocker.NotImplemented");
  return 1;
}

int KXCMRepositoryCache::IsLockedBy(KXString const& workspace, KXKey const& key) {
  KXKey locker;
  if (GetLocker(workspace, locker)) return 1;
  return locker == key ? 1 : 0;
}

int KXCMRepositoryCache::GetVisible(KXString const&, int& visible) {
  visible = 1;
  return 0;
}

int KXCMRepositoryCache::SetVisible(KXString const&, int) { return 0; }

int KXCMRepositoryCache::GetWorkspaceDelta(KXString const& a, KXString const& b,
                                           KXTHashtable<KXCMDocument>& documents) {
  bool pair = (a == _localWorkspace && b == _parentWorkspace) || (a == _parentWorkspace && b == _localWorkspace);
  if (!pair) return 1;
  if (KXStreamHttp::GetMode() == KXStreamHttp::Online) {
    KXErrorKeepScope ignored;
    (void)LoadPackets();
  }
  for (KXInteger i = 0; i < _localConfiguration.GetCount(); ++i)
    if (_localConfiguration.ValueAt(i) != _parentConfiguration.Get(_localConfiguration.KeyAt(i)))
      documents.Insert(_localConfiguration.KeyAt(i));
  return 0;
}

// Documents and commits.

int KXCMRepositoryCache::GetDocument(KXString const& workspace, KXCMDocument const& document,
                                     KXCMIteration& iteration) {
  if (workspace == _localWorkspace) {
    int found;
    KXCMIteration const* local = _localConfiguration.Get(document, found);
    if (found) {
      iteration = *local;
      return 0;
    }
    return GetDocument(_parentWorkspace, document, iteration);
  }
  if (workspace != _parentWorkspace) return 1;
  if (!_parentConfiguration.Contains(document) && _FetchPacket(document)) return 1;
  iteration = _parentConfiguration.Get(document);
  return 0;
}

int KXCMRepositoryCache::_FetchPacket(KXCMDocument const& document) {
  KXStreamBufferMemory request, answer;
  if (KXCMFormats::WriteRequestHead(request, KXCMFormats::ConfigurationMagic, _parentWorkspace, 1) ||
      document.Stream(request) || KXCMIteration::StreamHash(request, KXCryptoSHA256()))
    return 1;
  KXTList<KXCMFormats::Entry> entries;
  if (_Exchange(u"/ConfGet", request, &answer) || KXCMFormats::ReadDocumentAnswer(answer, entries)) return 1;
  KXTList<KXCMDocument> members;
  for (KXCMFormats::Entry const& entry : entries) {
    _parentConfiguration.Set(entry.document, entry.iteration);
    members.Add(entry.document);
  }
  KXCMFormats::SortDocuments(members);
  _packets.Set(document, members);
  return 0;
}

int KXCMRepositoryCache::_Exchange(char16_t const* request, KXStreamBufferMemory& body, KXStreamBufferMemory* answer) {
  KXStreamHttp http;
  if (http.OpenURL(_serverURL + request, body.GetBuffer(), static_cast<unsigned>(body.GetSize64()))) return 1;
  if (answer && (http.CopyTo(*answer) || answer->SetPos64(0))) {
    (void)http.Close();
    return 1;
  }
  return http.Close();
}

int KXCMRepositoryCache::Commit(KXCMTransaction const& transaction) {
  if (transaction.mode == KXCMTransaction::DryRun) return 0;
  for (KXInteger i = 0; i < transaction.graphs.GetCount(); ++i)
    if (SetIterationGraph(transaction.graphs.KeyAt(i), transaction.graphs.ValueAt(i))) return 1;
  int found;
  auto const* local = transaction.iterations.Get(_localWorkspace, found);
  if (found)
    for (KXInteger i = 0; i < local->GetCount(); ++i) _localConfiguration.Set(local->KeyAt(i), local->ValueAt(i));
  auto const* parent = transaction.iterations.Get(_parentWorkspace, found);
  if (found && parent->GetCount()) {
    KXStreamBufferMemory request;
    if (KXCMFormats::WriteRequestHead(request, KXCMFormats::ConfigurationMagic, _parentWorkspace, parent->GetCount()))
      return 1;
    for (KXInteger i = 0; i < parent->GetCount(); ++i)
      if (parent->KeyAt(i).Stream(request) || parent->ValueAt(i).Stream(request)) return 1;
    if (_Exchange(u"/ConfSet", request, nullptr)) return 1;
    for (KXInteger i = 0; i < parent->GetCount(); ++i) _parentConfiguration.Set(parent->KeyAt(i), parent->ValueAt(i));
    return 0;
  }
  // Changes that reached the parent no longer differ locally.
  for (KXInteger i = _localConfiguration.GetCount() - 1; i >= 0; --i) {
    KXCMDocument document = _localConfiguration.KeyAt(i);
    int inParent;
    KXCMIteration const* parentIteration = _parentConfiguration.Get(document, inParent);
    if (inParent && *parentIteration == _localConfiguration.ValueAt(i)) _localConfiguration.Remove(document);
  }
  return SaveConfig(_localWorkspace, _localConfiguration);
}

// Streams.

int KXCMRepositoryCache::OpenStreamRead(KXString const& folder, KXString const& name, R<KXStream>& stream,
                                        R<KXStreamCallback> const& callback) {
  if (_mode == Asynchronous) {
    KXFilePath local = _localFolder + folder + name;
    if (local.IsFile()) {
      auto* file = new KXStreamFile;
      if (!file->OpenRead(local)) {
        file->SetProgressCallback(callback);
        stream = file;
        return 0;
      }
      delete file;
      // Gone meanwhile: the upload thread sent it, and its cache copy is there.
      if (local.IsFile()) return 1;
    }
  }
  KXFilePath cached = _cacheFolder + folder + name;
  if (!cached.IsFile()) {
    if (Download(folder, name, callback)) return 1;
  } else if (folder != Iterations) {
    // Iteration contents never change; any other object may have.
    int differs;
    if (_CheckCachedHash(folder, name, differs)) return 1;
    if (differs && Download(folder, name, callback)) return 1;
  }
  auto* file = new KXStreamFile;
  if (file->OpenRead(cached)) {
    delete file;
    return 1;
  }
  file->SetProgressCallback(callback);
  stream = file;
  return 0;
}

int KXCMRepositoryCache::OpenStreamWrite(KXString const& folder, KXString const& name, R<KXStream>& stream) {
  auto* memory = new KXStreamBufferMemory;
  stream = memory;
  _written.Set(stream, folder + u"/" + name);
  return 0;
}

int KXCMRepositoryCache::CloseStream(R<KXStream> const& stream) {
  R<KXStream> held = stream;
  int found;
  KXString const* name = _written.Get(held, found);
  if (found) {
    if (SaveStream(*name, held)) return 1;
    _written.Remove(held);
  }
  delete held.Get();
  return 0;
}

int KXCMRepositoryCache::SaveStream(KXString const& name, R<KXStream> const& stream) {
  if (_mode == Synchronous) return UploadStream(name, stream);
  KXStreamCursor* source = KXCMCacheFiles::AsCursor(stream);
  if (!source || KXCMCacheFiles::CopyAtomic(_localFolder + name, *source)) return 1;
  _pending.Insert(name);
  return 0;
}
