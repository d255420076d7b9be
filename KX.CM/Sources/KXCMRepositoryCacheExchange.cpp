// The local cache's exchange with the repository service: downloads (from
// the content-delivery storage or the service), uploads at once or by the
// upload thread, and thumbnails.

#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include <charconv>
#include <string>

#include "KXCMCappedBuffer.h"
#include "KXCMRepositoryCache.h"
#include "KXCMRepositoryCacheFiles.h"
#include "KXError.h"
#include "KXHttpClient.h"
#include "KXMainThreadSection.h"
#include "KXProcessConfig.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamCallback.h"
#include "KXStreamCursor.h"
#include "KXStreamFile.h"
#include "KXStreamHttp.h"
#include "KXThread.h"

namespace {

char const kSource[] = "KX.CM/Sources/KXCMRepositoryCache";

// The compressed form of the largest content: deflate adds at most 5 bytes
// per 16 KiB block, and a few bytes of header.
constexpr uint64_t kMaxCompressed = KXCMRepository::kMaxContent + KXCMRepository::kMaxContent / 1024 + 65536;

// Whether a name is the hash text of an iteration content (rather than a
// record or another object): the content hash it names.
bool HashName(KXString const& name, KXCryptoSHA256& hash) {
  if (name.Length() != 64) return false;
  KXErrorQuietScope quiet;
  return KXCryptoSHA256::FromString(name, hash) == 0;
}

// The identity of a file (device and inode), or zeros when it is gone.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(FileIdentity const& o) const { return device == o.device && inode == o.inode; }
};

FileIdentity IdentityOf(KXFilePath const& path) {
  FileIdentity identity;
  struct stat st;
  KXMainThreadSafeScope safe;
  if (stat(path.Native(), &st) == 0) {
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
  }
  return identity;
}

// Whether a file name is an atomic writer's temporary (".<target>.kxtmp.<pid>.<random>"),
// and whether that writer is gone.
bool IsTemporary(KXString const& name, bool& writerGone) {
  writerGone = false;
  KXInteger at = name.Find(KXString(u".kxtmp."));
  if (name.IsEmpty() || name.Get()[0] != u'.' || at < 0) return false;
  std::string tail(KXString::UTF8(name.SubKXString(at + 7)).Get());
  long pid = 0;
  auto parsed = std::from_chars(tail.data(), tail.data() + tail.size(), pid);
  if (parsed.ec == std::errc() && pid > 0 && pid != getpid())
    writerGone = kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
  return true;
}

// GETs url into answer, bounded by its limit: 0 or 1.
int Fetch(KXString const& url, KXCMCappedBuffer& answer, R<KXStreamCallback> const& callback) {
  answer.Reset();
  KXStreamHttp http;
  http.SetProgressCallback(callback);
  if (http.OpenURL(url) || answer.ReadAll(http, http.GetSize64())) return 1;
  return http.Close();
}

}  // namespace

// Downloads.

int KXCMRepositoryCache::Download(KXString const& folder, KXString const& name, R<KXStreamCallback> const& callback) {
  KXCMCappedBuffer answer(kSource, "Download.TooLarge", kMaxCompressed);
  if (folder == Iterations && name.Length() == 64) {
    KXString cdn = KXProcessConfig::GetCDNURL();
    // What the content-delivery storage gives is checked like the service's
    // answer; whatever fails there is asked of the service.
    if (cdn != u"null" && !Fetch(cdn + u"/" + name, answer, callback) && !_StoreDownload(folder, name, answer))
      return 0;
  }
  if (callback && callback->Continue()) {
    KXError::SetNonSystemError(kSource, __LINE__, "Download.Cancelled") << folder + u"/" + name;
    return 1;
  }
  if (Fetch(_serverURL + u"/Download/" + folder + u"/" + name, answer, callback)) return 1;
  return _StoreDownload(folder, name, answer);
}

int KXCMRepositoryCache::_StoreDownload(KXString const& folder, KXString const& name, KXStreamBufferMemory& answer) {
  // The compressed form: the size, then the zlib stream. It is inflated
  // whole in memory and checked before anything is written.
  unsigned announced;
  if (answer.SetPos64(0) || answer.ReadUInt(announced)) {
    KXError::SetNonSystemError(kSource, __LINE__, "Download.BadData") << folder + u"/" + name;
    return 1;
  }
  if (announced > kMaxContent) {
    KXError::SetNonSystemError(kSource, __LINE__, "Download.TooLarge") << folder + u"/" + name << announced;
    return 1;
  }
  // One inflation straight into a block of the announced size: zlib
  // refuses to go past it, and anything shorter is as wrong.
  KXStreamBufferMemory content;
  KXUInteger room = 0;
  unsigned char probe;
  unsigned char* target = announced ? content._AppendRoom(announced, room) : &probe;
  if (!target) return 1;
  uLongf size = announced;
  int rc;
  {
    KXMainThreadSafeScope safe;
    rc = uncompress(target, &size, answer.GetBuffer() + 4, static_cast<uLong>(answer.GetSize64() - 4));
  }
  if (rc != Z_OK || size != announced) {
    KXError::SetNonSystemError(kSource, __LINE__, "Download.BadData") << folder + u"/" + name << announced;
    return 1;
  }
  if (announced) content._AppendDone(announced);
  KXCryptoSHA256 named, computed;
  if (folder == Iterations && HashName(name, named)) {
    {
      KXMainThreadSafeScope safe;
      computed = KXCryptoSHA256::HashKX(content.GetBuffer(), content.GetSize64());
    }
    if (computed != named) {
      KXError::SetNonSystemError(kSource, __LINE__, "Download.HashMismatch") << name << computed.ToString();
      return 1;
    }
  }
  return KXCMCacheFiles::CopyAtomic(_cacheFolder + folder + name, content);
}

int KXCMRepositoryCache::_CheckCachedHash(KXString const& folder, KXString const& name, int& differs) {
  differs = 0;
  KXCryptoSHA256 remote;
  {
    KXStreamHttp http;
    {
      // Offline, or unknown to the service: the cached copy is used unchecked.
      KXErrorKeepScope ignored;
      if (http.OpenURL(_serverURL + u"/Hash/" + folder + u"/" + name)) return 0;
    }
    if (KXCMIteration::UnstreamHash(http, remote)) return 1;
    (void)http.Close();
  }
  KXStreamFile file;
  KXCryptoSHA256 local;
  if (file.OpenRead(_cacheFolder + folder + name) || KXCryptoSHA256::Hash(file, local)) return 1;
  differs = local != remote;
  return 0;
}

// Uploads.

int KXCMRepositoryCache::UploadStream(KXString const& name, R<KXStream> const& stream) {
  KXStreamCursor* source = KXCMCacheFiles::AsCursor(stream);
  if (!source) return 1;
  KXStreamBufferMemory compressed, answer;
  if (source->SetPos64(0) || source->CompressTo(compressed, KXStream::CompressionDefault) || compressed.SetPos64(0))
    return 1;
  if (KXHttpClient::PostURL(_serverURL + u"/Upload/" + name + u"/" + _uid.ToString(), compressed, answer)) return 1;
  return KXCMCacheFiles::CopyAtomic(_cacheFolder + name, *source);
}

void KXCMRepositoryCache::_QueueLocalObjects() {
  for (KXString const* folder : {&Iterations, &IterationGraphs}) {
    KXFilePath base = _localFolder + *folder;
    if (!base.IsDirectory()) continue;
    KXTList<KXFilePath> files;
    {
      KXErrorQuietScope quiet;
      (void)base.SearchFiles(files, KXFilePath::Star, 0);
    }
    for (KXFilePath const& file : files) {
      // A temporary file was never an object: it is removed, never sent.
      bool writerGone;
      if (IsTemporary(file.basename(), writerGone)) {
        if (writerGone) {
          KXErrorQuietScope quiet;
          (void)file.Delete();
        }
        continue;
      }
      _pending.Insert(file.SubKXString(_localFolder.Length() + 1));
    }
  }
}

void KXCMRepositoryCache::_Post(KXEvent const& event) { PostEvent(event, R<KXObject>(), 1); }

void KXCMRepositoryCache::_SetAside(KXString const& name, KXCryptoSHA256 const& computed) {
  KXFilePath from = _localFolder + name;
  KXFilePath to = _localFolder + KXString(kRejectedFolder) + name;
  {
    KXErrorQuietScope quiet;
    if (!to.dirname().CreateDir()) (void)KXFilePath::Move(from, to);
  }
  KXError::SetNonSystemError(kSource, __LINE__, "UploadThread.HashMismatch") << name << computed.ToString();
  _asyncErrors = KXError::GetLastError()._errors;
  _Post(AsyncError);
}

int KXCMRepositoryCache::_CheckLocalObject(KXString const& name) {
  KXCryptoSHA256 named, computed;
  KXString prefix = Iterations + u"/";
  if (!name.BeginWith(prefix) || !HashName(name.SubKXString(prefix.Length()), named)) return 0;
  KXStreamFile file;
  {
    KXErrorQuietScope quiet;
    if (file.OpenRead(_localFolder + name) || KXCryptoSHA256::Hash(file, computed)) return 0;
  }
  (void)file.Close();
  if (computed == named) return 0;
  _SetAside(name, computed);
  return 1;
}

int KXCMRepositoryCache::Upload() {
  while (_uploadThread) {
    if (!_pending.GetCount()) {
      KXThread::Sleep(500);
      continue;
    }
    bool emptied = true;
    while (_pending.GetCount() && _uploadThread) {
      KXString name = _pending.At(0);
      _pending.Remove(name);
      KXFilePath path = _localFolder + name;
      if (_CheckLocalObject(name)) continue;
      FileIdentity sent = IdentityOf(path);
      KXStreamFile file;
      if (file.OpenRead(path)) {
        if (path.IsFile()) {
          KXError::SetNonSystemError(kSource, __LINE__, "UploadThread.OpenRead") << name;
          return 1;
        }
        continue;  // deleted meanwhile
      }
      if (!UploadStream(name, R<KXStream>(&file))) {
        (void)file.Close();
        // A newer version written meanwhile under the same name is still to send.
        if (IdentityOf(path) == sent) {
          KXErrorQuietScope quiet;
          (void)path.Delete();
        }
        continue;
      }
      if (KXStreamHttp::GetStatus(KXHttpClient::GetURL(KXHttpClient::ApplicationServer)) == 2) {
        _pending.Insert(name);
        _asyncNetworkErrors = KXError::GetLastError()._errors;
        _Post(AsyncNetworkError);
        KXThread::Sleep(1000);
        emptied = false;
        break;
      }
      KXError::SetNonSystemError(kSource, __LINE__, "UploadThread.UploadStream") << name;
      return 1;
    }
    if (emptied && _uploadThread && !_pending.GetCount()) _Post(UploadComplete);
  }
  return 0;
}

void KXCMRepositoryCache::UploadThread(R<KXObject> const&) {
  if (!Upload()) return;
  _asyncErrors = KXError::GetLastError()._errors;
  _Post(AsyncError);
}

// Thumbnails.

KXString KXCMRepositoryCache::GetThumbnailName(KXString const& address, KXString const& kind,
                                               KXCryptoSHA256 const& hash) {
  KXString named = kind + u"_" + hash.ToString() + u"_" + address.EncodeBase64();
  KXString::UTF8 bytes(named);
  return kind + u"_" + KXCryptoSHA256::HashStd(bytes.Get(), static_cast<uint64_t>(bytes.Length())).ToString() + u".png";
}

int KXCMRepositoryCache::IsThumbnailAvailable(KXString const& address, KXString const& kind,
                                              KXCryptoSHA256 const& hash) {
  return (_cacheFolder + KXString(u"Thumbnails") + GetThumbnailName(address, kind, hash)).IsFile();
}

int KXCMRepositoryCache::GetThumbnail(KXString const& address, KXString const& kind, KXCryptoSHA256 const& hash,
                                      KXStreamBuffer& image) {
  KXFilePath path = _cacheFolder + KXString(u"Thumbnails") + GetThumbnailName(address, kind, hash);
  if (!path.IsFile()) {
    KXCMCappedBuffer answer(kSource, "GetThumbnail.TooLarge", kMaxThumbnail);
    KXString url = _thumbnailURL + u"/Thumbnail/" + address.EncodeBase64() + u"/" + kind + u"/" + hash.ToString();
    if (Fetch(url, answer, R<KXStreamCallback>()) || KXCMCacheFiles::CopyAtomic(path, answer)) return 1;
  }
  KXStreamFile file;
  if (file.OpenRead(path) || file.CopyTo(image)) return 1;
  return file.Close();
}
