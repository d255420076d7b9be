#include "KXCMTestService.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "KXCMRepository.h"
#include "KXCMRepositoryCache.h"
#include "KXError.h"
#include "KXMainThreadSection.h"
#include "KXStreamCompressor.h"
#include "KXStreamFile.h"

namespace {

KXString FromUtf8(std::string const& s) {
  return KXString::FromBytes(s.data(), static_cast<KXInteger>(s.size()), KXCP_UTF8);
}

std::string Utf8(KXString const& s) {
  KXString::UTF8 bytes(s);
  return std::string(bytes.Get(), static_cast<size_t>(bytes.Length()));
}

std::string Bytes(KXStreamBufferMemory& memory) {
  if (!memory.GetSize64()) return std::string();
  return std::string(reinterpret_cast<char const*>(memory.GetBuffer()), static_cast<size_t>(memory.GetSize64()));
}

bool ReadAll(std::string const& path, std::string& bytes) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  bytes = all.str();
  return true;
}

void WriteAll(std::string const& path, std::string const& bytes) {
  (void)KXFilePath(FromUtf8(path)).dirname().CreateDir();
  KXStreamFile file;
  if (file.OpenWriteAtomic(KXFilePath(FromUtf8(path)))) return;
  if (!bytes.empty() && file.Write(bytes.data(), static_cast<unsigned>(bytes.size()))) {
    file.Abandon();
    return;
  }
  (void)file.Close();
}

// A relative path that stays inside the folder.
bool SafeRelative(std::string const& path) {
  if (path.empty() || path[0] == '/') return false;
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

bool ObjectFolder(std::string const& folder) { return folder == "Iterations" || folder == "IterationGraphs"; }

// The bytes of a compressed form, inflated and checked against its size.
bool Inflate(KXStreamBufferMemory& input, KXStreamBufferMemory& content) {
  unsigned announced;
  if (input.SetPos64(0) || input.ReadUInt(announced) || announced > KXCMRepository::kMaxContent) return false;
  if (input.SetPos64(0) || input.UncompressTo(content)) return false;
  return content.GetSize64() == announced;
}

// The head of a configuration request, checked: its magic, version 1 and a
// workspace name that stays in its folder.
bool ReadHead(KXStreamBufferMemory& input, KXUInteger magic, KXString& workspace, int& count) {
  unsigned storedMagic, version;
  return !input.ReadUInt(storedMagic) && storedMagic == magic && !input.ReadUInt(version) &&
         version == KXCMFormats::kExchangeVersion && !input.FastReadString(workspace) && !input.ReadInt(count) &&
         KXCMRepositoryCache::IsWorkspaceNameSafe(workspace);
}

// Whether the whole request was read.
bool AtEnd(KXStreamBufferMemory& input) {
  uint64_t at;
  return !input.GetPos64(at) && at == input.GetSize64();
}

}  // namespace

KXCMTestService::KXCMTestService(std::string const& folder) : _folder(folder) {
  (void)KXFilePath(FromUtf8(folder)).CreateDir();
}

KXCMTestService::~KXCMTestService() { Stop(); }

int KXCMTestService::Start(int port) {
  Stop();
  {
    KXMainThreadUnsafeScope section;
    _server = new KXHttpServer;
    _server->limits.maxBody = static_cast<int64_t>(KXCMRepository::kMaxContent) * 2;
    _server->AddHandler(u"/", R<KXObject>(this), KXHttpServer::Handles(&KXCMTestService::Serve));
  }
  _thread = std::thread([this, port] {
    {
      KXMainThreadUnsafeScope section;
      (void)_server->Run(port, 4, KXHttpServer::ProtocolHTTP, KXIPV4::Null);
    }
    KXMainThreadSectionThreadEnd();
  });
  for (int i = 0; i < 1000; ++i) {
    {
      KXMainThreadUnsafeScope section;
      _port = _server->GetPort();
    }
    if (_port > 0) return 0;
    KXMainThreadSafeScope safe;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return 1;
}

void KXCMTestService::Stop() {
  if (!_server) return;
  {
    KXMainThreadUnsafeScope section;
    _server->Stop();
  }
  {
    KXMainThreadSafeScope safe;
    _thread.join();
  }
  KXMainThreadUnsafeScope section;
  delete _server;
  _server = nullptr;
}

void KXCMTestService::Refuse(bool refuse) {
  if (refuse) {
    int port = _port;
    Stop();
    _port = port;
  } else if (!_server) {
    (void)Start(_port);
  }
}

KXString KXCMTestService::URL() const { return FromUtf8("http://127.0.0.1:" + std::to_string(_port)); }

void KXCMTestService::AddFault(std::string const& prefix, Fault fault, int value, int times) {
  std::lock_guard<std::mutex> lock(_mutex);
  _rules.push_back(Rule{prefix, fault, value, times});
}

void KXCMTestService::SetAnswer(std::string const& path, std::string const& body) {
  std::lock_guard<std::mutex> lock(_mutex);
  _answers[path] = body;
}

void KXCMTestService::ClearFaults() {
  std::lock_guard<std::mutex> lock(_mutex);
  _rules.clear();
  _answers.clear();
}

int KXCMTestService::Count(std::string const& line) const {
  std::lock_guard<std::mutex> lock(_mutex);
  int n = 0;
  for (std::string const& l : _lines)
    if (l.compare(0, line.size(), line) == 0) ++n;
  return n;
}

int KXCMTestService::Rejected() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _rejected;
}

std::vector<std::string> KXCMTestService::Lines() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _lines;
}

std::string KXCMTestService::LastBody(std::string const& line) const {
  std::lock_guard<std::mutex> lock(_mutex);
  for (size_t i = _lines.size(); i-- > 0;)
    if (_lines[i].compare(0, line.size(), line) == 0) return _bodies[i];
  return std::string();
}

void KXCMTestService::ResetCounts() {
  std::lock_guard<std::mutex> lock(_mutex);
  _lines.clear();
  _bodies.clear();
  _rejected = 0;
}

// The folder.

KXCryptoSHA256 KXCMTestService::PutContent(std::string const& bytes) {
  KXCryptoSHA256 hash = KXCryptoSHA256::HashKX(bytes.data(), bytes.size());
  PutObject("Iterations", Utf8(hash.ToString()), bytes);
  return hash;
}

void KXCMTestService::PutObject(std::string const& folder, std::string const& name, std::string const& bytes) {
  WriteAll(_Path(folder + "/" + name), bytes);
}

bool KXCMTestService::HasObject(std::string const& folder, std::string const& name) const {
  std::string bytes;
  return ReadAll(_Path(folder + "/" + name), bytes);
}

std::string KXCMTestService::GetObject(std::string const& folder, std::string const& name) const {
  std::string bytes;
  (void)ReadAll(_Path(folder + "/" + name), bytes);
  return bytes;
}

void KXCMTestService::SetConfiguration(KXString const& workspace, KXCMFormats::Configuration const& configuration) {
  KXStreamBufferMemory bytes;
  (void)KXCMFormats::WriteConfiguration(bytes, configuration);
  WriteAll(_Path("Workspaces/" + Utf8(workspace)), Bytes(bytes));
}

KXCMFormats::Configuration KXCMTestService::GetConfiguration(KXString const& workspace) const {
  KXCMFormats::Configuration configuration;
  KXStreamFile file;
  KXErrorQuietScope quiet;
  if (!file.OpenRead(KXFilePath(FromUtf8(_Path("Workspaces/" + Utf8(workspace))))))
    (void)KXCMFormats::ReadConfiguration(file, KXString(), configuration);
  return configuration;
}

void KXCMTestService::SetPackets(KXString const& workspace, KXCMFormats::Packets const& packets) {
  KXStreamBufferMemory bytes;
  (void)KXCMFormats::WritePackets(bytes, packets);
  WriteAll(_Path("Workspaces/" + Utf8(workspace) + ".packets"), Bytes(bytes));
}

void KXCMTestService::_PacketOf(KXString const& workspace, KXCMDocument const& document, KXTList<KXCMDocument>& members,
                                KXCMFormats::Configuration& configuration) const {
  configuration = GetConfiguration(workspace);
  KXCMFormats::Packets packets;
  {
    KXStreamFile file;
    KXErrorQuietScope quiet;
    if (!file.OpenRead(KXFilePath(FromUtf8(_Path("Workspaces/" + Utf8(workspace) + ".packets")))))
      (void)KXCMFormats::ReadPackets(file, packets);
  }
  KXTHashtable<KXCMDocument> group;
  for (KXInteger i = 0; i < packets.GetCount() && !group.GetCount(); ++i) {
    KXTList<KXCMDocument> const& listed = packets.ValueAt(i);
    bool in = packets.KeyAt(i) == document;
    for (KXCMDocument const& m : listed) in = in || m == document;
    if (!in) continue;
    group.Insert(packets.KeyAt(i));
    for (KXCMDocument const& m : listed) group.Insert(m);
  }
  if (!group.GetCount()) group.Insert(document);
  members.RemoveAll();
  for (KXInteger i = 0; i < group.GetCount(); ++i) {
    int found;
    configuration.Get(group.At(i), found);
    // The kind is the one the configuration holds.
    if (found) members.Add(configuration.KeyAt(configuration.GetIndex(group.At(i))));
  }
  KXCMFormats::SortDocuments(members);
}

// Requests.

int KXCMTestService::Serve(KXHttpServer::Request& request) {
  std::string path = Utf8(request.url);
  std::string line = (request.method == KXHttpMethod::POST ? "POST " : "GET ") + path;
  Rule applied{std::string(), Fault::Delay, 0, 0};
  bool faulty = false, fixed = false;
  std::string fixedBody;
  {
    std::lock_guard<std::mutex> lock(_mutex);
    _lines.push_back(line);
    _bodies.push_back(Bytes(*request.input));
    auto answer = _answers.find(path);
    if (answer != _answers.end()) {
      fixed = true;
      fixedBody = answer->second;
    }
    for (Rule& rule : _rules) {
      if (rule.times == 0 || path.compare(0, rule.prefix.size(), rule.prefix) != 0) continue;
      if (rule.times > 0) --rule.times;
      applied = rule;
      faulty = true;
      break;
    }
  }
  if (faulty && applied.fault == Fault::Delay) {
    KXMainThreadSafeScope safe;
    std::this_thread::sleep_for(std::chrono::milliseconds(applied.value));
  }
  if (faulty && applied.fault == Fault::Status) return request.Response(applied.value, u"Fault", u"text/plain", 0);
  if (faulty && applied.fault == Fault::ServerError) {
    KXErrorKeepScope keep;
    KXError::SetNonSystemError("tools/testkit/KXCMTestService", __LINE__, "Service.Failed");
    KXError error = KXError::GetLastError();
    return _server->HandleError(request, error);
  }

  KXStreamBufferMemory body;
  int status =
      fixed ? (fixedBody.empty() || !body.Write(fixedBody.data(), static_cast<unsigned>(fixedBody.size())) ? 200 : 500)
            : _Answer(request, path, body);
  if (status != 200) {
    if (status == 400) {
      std::lock_guard<std::mutex> lock(_mutex);
      ++_rejected;
    }
    return request.Response(status, status == 404 ? u"Not Found" : u"Bad Request", u"text/plain", 0);
  }
  KXInteger size = static_cast<KXInteger>(body.GetSize64());
  KXInteger sent = size;
  if (faulty && applied.fault == Fault::Cut && applied.value < size) sent = applied.value;
  if (faulty && applied.fault == Fault::WrongByte && applied.value < size) body.GetBuffer()[applied.value] ^= 0x5A;
  if (request.Response(200, u"OK", u"application/octet-stream", size)) return 1;
  return sent ? request.output->Write(body.GetBuffer(), static_cast<unsigned>(sent)) : 0;
}

int KXCMTestService::_Answer(KXHttpServer::Request& request, std::string const& path, KXStreamBufferMemory& body) {
  auto after = [&](char const* prefix, std::string& rest) {
    size_t n = std::char_traits<char>::length(prefix);
    if (path.compare(0, n, prefix) != 0) return false;
    rest = path.substr(n);
    return true;
  };
  auto split = [](std::string const& rest, std::string& first, std::string& second) {
    size_t slash = rest.find('/');
    if (slash == std::string::npos) return false;
    first = rest.substr(0, slash);
    second = rest.substr(slash + 1);
    return true;
  };
  bool post = request.method == KXHttpMethod::POST;
  KXStreamBufferMemory& input = *request.input;
  std::string rest, folder, name;
  if (path == "/ConfGet") return post ? _ConfGet(input, body) : 400;
  if (path == "/ConfSet") return post ? _ConfSet(input) : 400;
  if (path == "/ConfHash") return post ? _ConfHash(input, body) : 400;
  if (after("/Download/", rest)) return split(rest, folder, name) ? _Download(folder, name, body) : 404;
  if (after("/cdn/", rest)) return _Download("Iterations", rest, body);
  if (after("/Hash/", rest)) return split(rest, folder, name) ? _Hash(folder, name, body) : 404;
  if (after("/Upload/", rest)) return post ? _Upload(rest, input) : 400;
  if (after("/Rendering/Thumbnail/", rest)) {
    // B/KIND/HASH, where B (the address in Base64) may hold "/".
    size_t hashAt = rest.rfind('/');
    size_t kindAt = hashAt == std::string::npos || hashAt == 0 ? std::string::npos : rest.rfind('/', hashAt - 1);
    if (kindAt == std::string::npos) return 404;
    KXString address;
    if (FromUtf8(rest.substr(0, kindAt)).DecodeBase64(address)) return 400;
    return _File("Thumbnails/" + rest.substr(kindAt + 1, hashAt - kindAt - 1) + "/" + rest.substr(hashAt + 1) + ".png",
                 body);
  }
  if (after("/Rendering/Build/", rest)) {
    KXCMIteration iteration;
    KXErrorQuietScope quiet;
    if (!split(rest, folder, name) || iteration.FromString(FromUtf8(name))) return 400;
    return _File("Build/" + rest, body);
  }
  if (after("/Provision/", rest)) return _File("Provision/" + rest, body);
  return 404;
}

int KXCMTestService::_File(std::string const& relative, KXStreamBufferMemory& body) {
  std::string bytes;
  if (!SafeRelative(relative) || !ReadAll(_Path(relative), bytes)) return 404;
  return body.Write(bytes.data(), static_cast<unsigned>(bytes.size())) ? 500 : 200;
}

int KXCMTestService::_ConfGet(KXStreamBufferMemory& input, KXStreamBufferMemory& body) {
  KXErrorQuietScope quiet;
  KXString workspace;
  int count;
  KXCMDocument document;
  KXCryptoSHA256 zero;
  if (!ReadHead(input, KXCMFormats::ConfigurationMagic, workspace, count) || count != 1 || document.Unstream(input) ||
      KXCMIteration::UnstreamHash(input, zero) || !zero.IsEmpty() || !AtEnd(input))
    return 400;
  KXTList<KXCMDocument> members;
  KXCMFormats::Configuration configuration;
  _PacketOf(workspace, document, members, configuration);
  (void)body.WriteUInt(KXCMFormats::ConfigurationMagic);
  (void)body.WriteUInt(KXCMFormats::kExchangeVersion);
  (void)body.WriteInt(members.GetCount());
  for (KXCMDocument const& member : members) {
    (void)member.Stream(body);
    (void)configuration.Get(member).Stream(body);
    (void)body.WriteInt(1);
    (void)body.FastWriteString(u"Everybody");
    (void)body.FastWriteString(u"FullControl");
  }
  return 200;
}

int KXCMTestService::_ConfSet(KXStreamBufferMemory& input) {
  KXErrorQuietScope quiet;
  KXString workspace;
  int count;
  if (!ReadHead(input, KXCMFormats::ConfigurationMagic, workspace, count) || count < 0) return 400;
  KXCMFormats::Configuration configuration = GetConfiguration(workspace);
  for (int i = 0; i < count; ++i) {
    KXCMDocument document;
    KXCMIteration iteration;
    if (document.Unstream(input) || iteration.Unstream(input)) return 400;
    configuration.Set(document, iteration);
  }
  if (!AtEnd(input)) return 400;
  SetConfiguration(workspace, configuration);
  return 200;
}

int KXCMTestService::_ConfHash(KXStreamBufferMemory& input, KXStreamBufferMemory& body) {
  KXErrorQuietScope quiet;
  KXString workspace;
  int count;
  if (!ReadHead(input, KXCMFormats::ConfigurationHashMagic, workspace, count) || count <= 0) return 400;
  KXTList<KXCMFormats::PacketHash> listed;
  for (int i = 0; i < count; ++i) {
    KXCMFormats::PacketHash entry;
    if (entry.head.Unstream(input)) return 400;
    KXTList<KXCMDocument> members;
    KXCMFormats::Configuration configuration;
    _PacketOf(workspace, entry.head, members, configuration);
    if (!members.GetCount()) continue;
    entry.hash = KXCMFormats::GetPacketHash(members, configuration);
    listed.Add(entry);
  }
  if (!AtEnd(input)) return 400;
  (void)body.WriteUInt(KXCMFormats::ConfigurationHashMagic);
  (void)body.WriteUInt(KXCMFormats::kExchangeVersion);
  (void)body.WriteInt(listed.GetCount());
  for (KXCMFormats::PacketHash const& entry : listed) {
    (void)entry.head.Stream(body);
    (void)body.WriteInt(0);
    (void)KXCMIteration::StreamHash(body, entry.hash);
  }
  return 200;
}

int KXCMTestService::_Download(std::string const& folder, std::string const& name, KXStreamBufferMemory& body) {
  if (!ObjectFolder(folder) || !SafeRelative(name) || name.find('/') != std::string::npos) return 404;
  std::string path = _Path(folder + "/" + name);
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 404;
  int64_t time = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  // Compressing a large object takes long: its compressed form is kept
  // while the file stays the same.
  for (Compressed const& c : _compressed)
    if (c.path == path && c.size == st.st_size && c.time == time)
      return body.Write(c.bytes.data(), static_cast<unsigned>(c.bytes.size())) ? 500 : 200;
  std::string bytes;
  if (!ReadAll(path, bytes)) return 404;
  KXStreamBufferMemory content;
  if ((!bytes.empty() && content.Write(bytes.data(), static_cast<unsigned>(bytes.size()))) || content.SetPos64(0) ||
      content.CompressTo(body, KXStream::CompressionDefault))
    return 500;
  Compressed made;
  made.path = path;
  made.size = st.st_size;
  made.time = time;
  made.bytes = Bytes(body);
  for (Compressed& c : _compressed)
    if (c.path == path) {
      c = made;
      return 200;
    }
  _compressed.push_back(made);
  return 200;
}

int KXCMTestService::_Hash(std::string const& folder, std::string const& name, KXStreamBufferMemory& body) {
  std::string bytes;
  if (!ObjectFolder(folder) || !SafeRelative(name) || !ReadAll(_Path(folder + "/" + name), bytes)) return 404;
  return KXCMIteration::StreamHash(body, KXCryptoSHA256::HashKX(bytes.data(), bytes.size())) ? 500 : 200;
}

int KXCMTestService::_Upload(std::string const& rest, KXStreamBufferMemory& input) {
  // FOLDER/NAME/UID
  size_t last = rest.rfind('/');
  size_t first = rest.find('/');
  if (last == std::string::npos || first == last) return 400;
  std::string folder = rest.substr(0, first), name = rest.substr(first + 1, last - first - 1);
  KXKey uid;
  {
    KXErrorQuietScope quiet;
    if (uid.FromString(FromUtf8(rest.substr(last + 1))) || uid.IsEmpty()) return 400;
  }
  if (!ObjectFolder(folder) || !SafeRelative(name) || name.find('/') != std::string::npos) return 400;
  KXStreamBufferMemory content;
  {
    KXErrorQuietScope quiet;
    if (!Inflate(input, content)) return 400;
  }
  KXCryptoSHA256 named;
  if (folder == "Iterations" && name.size() == 64) {
    KXErrorQuietScope quiet;
    if (!KXCryptoSHA256::FromString(FromUtf8(name), named) &&
        KXCryptoSHA256::HashKX(content.GetBuffer(), content.GetSize64()) != named)
      return 400;
  }
  PutObject(folder, name, Bytes(content));
  return 200;
}
