#include "KXSystemUpdate.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "KXCryptoSHA256.h"
#include "KXError.h"
#include "KXPlatSys.h"
#include "KXProcess.h"
#include "KXProcessConfig.h"
#include "KXSettings.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamFile.h"
#include "KXStreamHttp.h"
#include "KXTime.h"
#include "KXXmlParser.h"

KX_DEFINE_TYPE(KXSystemUpdate, KXEventSource)
KX_DEFINE_TYPE(KXSystemUpdate::StreamCB, KXStreamCallback)
KX_EVENT_DEFINE(KXSystemUpdate, StatusChanged);

KXFilePath KXSystemUpdate::_executable;

namespace {

char const kSource[] = "KX.System.OS/Sources/KXSystemUpdate";

// The largest build accepted, whatever its description says.
constexpr uint64_t kMaxBuildSize = uint64_t(2) << 30;
// The largest description document read.
constexpr unsigned kMaxDescription = 1 << 20;

KXTList<KXString>& StartArguments() {
  static KXTList<KXString> arguments;
  return arguments;
}
bool gHaveStartArguments = false;

// Decodes Base64 (no blanks) into bytes; false for anything else.
bool DecodeBase64(KXString const& text, std::string& bytes) {
  KXString::UTF8 utf8(text);
  int length = utf8.Length();
  if (length == 0 || length % 4 != 0) return false;
  bytes.assign(static_cast<size_t>(length / 4 * 3), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                          reinterpret_cast<unsigned char const*>(utf8.Get()), length);
  if (n < 0) return false;
  int padding = 0;
  if (utf8.Get()[length - 1] == '=') ++padding;
  if (utf8.Get()[length - 2] == '=') ++padding;
  bytes.resize(static_cast<size_t>(n - padding));
  return true;
}

// Reads a description into text, refusing it as soon as it passes the cap:
// no more than the cap and one block is ever read. 0, or 1 with
// "Update.BadDescription" or the stream's error.
int ReadDescription(KXStream& http, KXStreamBufferMemory& text, KXString const& url) {
  unsigned char block[16384];
  for (;;) {
    unsigned done;
    if (http.Read(block, sizeof block, done)) return 1;
    if (done == 0) return 0;
    if (text.GetSize64() + done > kMaxDescription) {
      KXError::SetNonSystemError(kSource, __LINE__, "Update.BadDescription") << url;
      return 1;
    }
    if (text.Write(block, done)) return 1;
  }
}

// Whether signature is the Ed25519 signature of message by the public key.
bool VerifyEd25519(std::string const& publicKey, std::string const& signature, std::string const& message) {
  if (publicKey.size() != 32 || signature.size() != 64) return false;
  EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                              reinterpret_cast<unsigned char const*>(publicKey.data()), 32);
  if (!key) return false;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  bool ok = context && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1 &&
            EVP_DigestVerify(context, reinterpret_cast<unsigned char const*>(signature.data()), signature.size(),
                             reinterpret_cast<unsigned char const*>(message.data()), message.size()) == 1;
  EVP_MD_CTX_free(context);
  EVP_PKEY_free(key);
  return ok;
}

// A 16-hex-digit build stamp (low word first) as its tick count.
bool ParseStamp(KXString const& text, uint64_t& ticks) {
  if (text.Length() != 16) return false;
  uint64_t words[2] = {0, 0};
  for (int i = 0; i < 16; ++i) {
    char16_t c = text.Get()[i];
    int digit = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : -1;
    if (digit < 0) return false;
    words[i / 8] = words[i / 8] * 16 + static_cast<uint64_t>(digit);
  }
  ticks = (words[1] << 32) | words[0];
  return true;
}

// "1.2.30" as its numbers; false when it is anything else.
bool ParseDotted(KXString const& text, KXTList<uint64_t>& numbers) {
  uint64_t value = 0;
  int digits = 0;
  for (KXInteger i = 0; i <= text.Length(); ++i) {
    char16_t c = i < text.Length() ? text.Get()[i] : u'.';
    if (c >= u'0' && c <= u'9') {
      if (++digits > 18) return false;
      value = value * 10 + static_cast<uint64_t>(c - u'0');
    } else if (c == u'.' && digits > 0) {
      numbers.Add(value);
      value = 0;
      digits = 0;
    } else {
      return false;
    }
  }
  return numbers.count > 0;
}

// Writes a download into a new file, made exclusively with mode 0700, and
// refuses to grow it beyond the size its description was signed with.
class BuildFile : public KXStream {
 public:
  BuildFile(KXFilePath const& path, uint64_t limit) : _path(path), _limit(limit) {}
  ~BuildFile() override { (void)Close(); }

  int Open() {
    _fd = open(_path.Native().Get(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (_fd < 0) {
      KXError::SetSystemError(kSource, __LINE__, "Update.CreateBuild") << _path;
      return 1;
    }
    return 0;
  }

  int Write(void const* data, unsigned size) override {
    if (_written + size > _limit) {
      KXError::SetNonSystemError(kSource, __LINE__, "Update.TooLarge") << _path << KXString::ConvertCP(std::to_string(_limit).c_str(), KXCP_UTF8);
      return 1;
    }
    if (!KXPlatSys::WriteAll(_fd, data, size)) {
      KXError::SetSystemError(kSource, __LINE__, "Update.WriteBuild") << _path;
      return 1;
    }
    _written += size;
    return 0;
  }

  int Read(void*, unsigned, unsigned&) override {
    KXError::SetNonSystemError(kSource, __LINE__, "Update.NotReadable") << _path;
    return 1;
  }

  int Close() {
    if (_fd < 0) return 0;
    int failed = fsync(_fd) != 0;
    failed |= close(_fd) != 0;
    _fd = -1;
    if (failed) KXError::SetSystemError(kSource, __LINE__, "Update.WriteBuild") << _path;
    return failed;
  }

  uint64_t GetWritten() const { return _written; }

 private:
  KXFilePath _path;
  uint64_t _limit;
  uint64_t _written = 0;
  int _fd = -1;
};

}  // namespace

// ---------------------------------------------------------------------------

void KXSystemUpdate::StreamCB::OnProgress(unsigned done, unsigned total) {
  KXSystemUpdate* update = _update.Get();
  if (!update) return;
  update->_SetProgress(total == 0 ? 1.0f : static_cast<float>(done) / static_cast<float>(total));
}

KXSystemUpdate::KXSystemUpdate() : _stamp(KXTime::GetNow().ToString()) {
  // The executable's path is read now, while it still names this program.
  (void)KXFilePath::GetExecutable();
}

KXSystemUpdate& KXSystemUpdate::Get() {
  static KXSystemUpdate* instance = new KXSystemUpdate();
  return *instance;
}

void KXSystemUpdate::SetStartArguments(int argc, char const* const* argv) {
  KXTList<KXString>& list = StartArguments();
  list.RemoveAll();
  for (int i = 1; i < argc; ++i) list.Add(KXString::ConvertCP(argv[i], KXCP_UTF8));
  gHaveStartArguments = true;
}

void KXSystemUpdate::_SetStatus(int status) {
  _status = status;
  PostEvent(StatusChanged, R<KXObject>(), 1);
}

void KXSystemUpdate::_SetProgress(float progress) {
  _progress = progress;
  PostEvent(StatusChanged, R<KXObject>(), 1);
}

KXFilePath KXSystemUpdate::_Executable() const {
  return _executable.IsEmpty() ? KXFilePath::GetExecutable() : _executable;
}

bool KXSystemUpdate::IsNewer(KXString const& a, KXString const& b) {
  uint64_t ta = 0, tb = 0;
  if (ParseStamp(a, ta) && ParseStamp(b, tb)) return ta > tb;
  KXTList<uint64_t> na, nb;
  if (!ParseDotted(a, na) || !ParseDotted(b, nb)) return false;
  for (KXInteger i = 0; i < na.count || i < nb.count; ++i) {
    uint64_t x = i < na.count ? na[i] : 0, y = i < nb.count ? nb[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

int KXSystemUpdate::Update(KXFilePath const& p) {
  _progress = 0;
  KXString module, workspace, version;
  if (KXProcess::GetModule(module, p) || KXProcess::GetWorkspace(workspace, p) ||
      KXProcess::GetVersion(version, p))
    return 1;

  KXString address = KXProcessConfig::GetUpdateURL();
  if (version.BeginWith(KXString(u"Dev_")) || address == u"null" || address.IsEmpty()) {
    _SetStatus(kNoUpdate);
    return 0;
  }
  KXString const name = workspace + u"_" + module;
  KXString const buildURL = address + u"/" + name;

  KXXmlDom description;
  {
    KXStreamHttp http;
    KXStreamBufferMemory text;
    if (http.OpenURL(buildURL + u".xml") || ReadDescription(http, text, buildURL) || http.Close()) return 1;
    if (text.SetPos64(0) || KXXmlParser::Parse(text, description)) return 1;
  }

  KXString const remote = description.GetAttribute(KXString(u"Version"));
  if (remote == version) {
    _SetStatus(kNoUpdate);
    return 0;
  }

  // Authenticity comes first: nothing is downloaded for a description that
  // is not signed by the maker, and only a newer build is taken.
  KXString const sizeText = description.GetAttribute(KXString(u"Size"));
  KXString const hashText = description.GetAttribute(KXString(u"SHA256"));
  KXString const signatureText = description.GetAttribute(KXString(u"Signature"));
  KXSettings* settings = KXSettings::GetSettings(KXString(u"KXSystemUpdate"), KXString(u"V1"));
  KXString const keyText = settings->strings.Get(KXString(u"PublicKey"));
  std::string key, signature;
  if (keyText.IsEmpty() || !DecodeBase64(keyText, key) || key.size() != 32) {
    KXError::SetNonSystemError(kSource, __LINE__, "Update.NoPublicKey");
    return 1;
  }
  KXTList<uint64_t> sizeNumbers;
  KXCryptoSHA256 signedHash;
  if (remote.IsEmpty() || sizeText.Find(u'.') >= 0 || !ParseDotted(sizeText, sizeNumbers) ||
      sizeNumbers[0] > kMaxBuildSize || KXCryptoSHA256::FromString(hashText, signedHash) ||
      !DecodeBase64(signatureText, signature)) {
    KXError::GetLastError().Clear();
    KXError::SetNonSystemError(kSource, __LINE__, "Update.BadDescription") << buildURL;
    return 1;
  }
  uint64_t const size = sizeNumbers[0];
  KXString message = name + u"\n" + remote + u"\n" + sizeText + u"\n" + hashText;
  KXString::UTF8 messageBytes(message);
  if (!VerifyEd25519(key, signature, std::string(messageBytes.Get(), static_cast<size_t>(messageBytes.Length())))) {
    KXError::SetNonSystemError(kSource, __LINE__, "Update.BadSignature") << buildURL;
    return 1;
  }
  if (!IsNewer(remote, version)) {
    KXError::SetNonSystemError(kSource, __LINE__, "Update.NotNewer") << remote << version;
    return 1;
  }

  _SetStatus(kDownloading);
  KXFilePath const target(static_cast<KXString const&>(p) + u"." + _stamp);
  int failed = 0;
  {
    KXStreamHttp http;
    KXObjectDeleteHandler<StreamCB> callback(new StreamCB(this));
    http.SetProgressCallback(R<KXStreamCallback>(callback.Get()));
    if (target.IsFile() || target.IsLink()) (void)target.Delete();
    BuildFile file(target, size);
    failed = file.Open() || http.OpenURL(buildURL) || http.UncompressTo(file) || file.Close();
    if (!failed && file.GetWritten() != size) {
      KXError::SetNonSystemError(kSource, __LINE__, "Update.Truncated") << buildURL << KXString::ConvertCP(std::to_string(size).c_str(), KXCP_UTF8);
      failed = 1;
    }
  }
  if (!failed) {
    KXStreamFile written;
    KXCryptoSHA256 actual;
    failed = written.OpenRead(target) || KXCryptoSHA256::HashStd(written, actual);
    if (!failed && actual.ToString() != signedHash.ToString()) {
      KXError::SetNonSystemError(kSource, __LINE__, "Update.BadHash") << buildURL;
      failed = 1;
    }
  }
  if (!failed) failed = target.SetExecutable();
  if (failed) {
    {
      KXErrorQuietScope quiet;
      (void)target.Delete();
    }
    _SetStatus(kFailed);
    return 1;
  }
  _progress = 1;
  _SetStatus(kReady);
  return 0;
}

int KXSystemUpdate::Apply(ApplyMode mode) {
  KXFilePath const e = _Executable();
  KXFilePath const downloaded(static_cast<KXString const&>(e) + u"." + _stamp);
  if (!downloaded.IsFile()) {
    KXError::SetNonSystemError(kSource, __LINE__, "Apply.NothingToApply") << downloaded;
    return 1;
  }
  // The first backup name that could be freed.
  KXFilePath backup;
  for (int n = 0; n < kMaxBackups && backup.IsEmpty(); ++n) {
    KXFilePath b(static_cast<KXString const&>(e) + u".backup" + KXString::Format(n));
    {
      KXErrorQuietScope quiet;
      if (b.IsFile() || b.IsLink()) (void)b.Delete();
    }
    if (!b.IsFile() && !b.IsLink() && !b.IsDirectory()) backup = b;
  }
  if (backup.IsEmpty()) {
    KXError::SetNonSystemError(kSource, __LINE__, "Apply.NoBackupName") << e;
    return 1;
  }
  // The running executable stays at its name throughout: it gains a second
  // name first, then the new build replaces it in one rename.
  if (link(e.Native().Get(), backup.Native().Get()) != 0) {
    KXError::SetSystemError(kSource, __LINE__, "Apply.Backup") << e << backup;
    return 1;
  }
  if (rename(downloaded.Native().Get(), e.Native().Get()) != 0) {
    KXError::SetSystemError(kSource, __LINE__, "Apply.Install") << downloaded << e;
    KXErrorQuietScope quiet;
    (void)backup.Delete();
    return 1;
  }
  if (!e.SetExecutable()) {
    if (mode != 0) return 0;
    KXTList<KXString> arguments, environment;
    if (gHaveStartArguments)
      arguments = StartArguments();
    else
      (void)KXProcess::GetCommandLine(arguments);
    (void)KXProcess::GetEnvironment(environment);
    (void)KXProcess::Replace(e, arguments, environment, KXFilePath::GetWorkDir());
  }
  // The new build cannot run: the old one goes back in its place, in one
  // rename, and the failure is reported with its reason.
  if (rename(backup.Native().Get(), e.Native().Get()) != 0) {
    KXError::SetApplicativeError(kSource, __LINE__, "Apply.Restore") << e << backup;
    return 1;
  }
  KXError::SetApplicativeError(kSource, __LINE__, "Apply.Restart") << e;
  return 1;
}
