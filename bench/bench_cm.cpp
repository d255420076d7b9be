// The local repository cache against its peers, in the same run, on the
// loopback repository service of the test kit (kxprobe cm-serve, in a
// process of its own so that it shares nothing with either client).
//
// BM_Download_Cache / BM_Download_CurlZlib: one iteration content of 8 or
// 16 MiB (half compressible). Ours: the cache's download, which gets the
// compressed form over HTTP, inflates it in memory, checks its content hash
// and writes the cache file atomically (synced). The peer: libcurl getting
// the same answer into memory and zlib inflating it into memory (each
// download with memory of its own, as the cache's).
//
// BM_OpenStreamRead_Cache / BM_OpenStreamRead_OpenReadClose: 10,000 or
// 20,000 cached iteration contents of 1 KiB each read whole. Ours: the
// cache's OpenStreamRead, a read and CloseStream. The peer: open, read and
// close of the same files.
//
// BM_Download_CacheWithoutSync: ours without syncing the file, which shows
// what the durable write costs on the machine.
//
// Report the median ratio (ours / peer) of --benchmark_repetitions=5.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "KXCMRepositoryCache.h"
#include "KXMainThreadSection.h"
#include "KXProcessConfig.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamCallback.h"
#include "KXStreamFile.h"
#include "KXStreamHttp.h"

namespace {

std::string Utf8(KXString const& s) {
  KXString::UTF8 bytes(s);
  return std::string(bytes.Get(), static_cast<size_t>(bytes.Length()));
}

// A folder for the run, removed at its end.
struct Folder {
  std::string path;
  Folder() {
    char pattern[] = "/tmp/kxbench-cm.XXXXXX";
    path = mkdtemp(pattern);
  }
  ~Folder() { (void)KXFilePath(KXString::ConvertCP(path.c_str(), KXCP_UTF8)).DeleteDirectory(); }
};

// The service (kxprobe cm-serve on the run's folder), a synchronous cache on
// it and the objects of the run.
struct Setup {
  Folder folder;
  pid_t server = -1;
  int port = 0;
  std::unique_ptr<KXCMRepositoryCache> cache;
  std::vector<std::string> names;

  Setup() {
    std::string service = folder.path + "/service";
    mkdir(service.c_str(), 0755);
    mkdir((service + "/Iterations").c_str(), 0755);
    int out[2];
    if (pipe(out)) std::abort();
    server = fork();
    if (server == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(out[1], 1);
      execl(KXPROBE_PATH, KXPROBE_PATH, "cm-serve", "0", service.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    if (line.compare(0, 6, "ready ") != 0) std::abort();
    port = std::stoi(line.substr(6));
    KXMainThreadUnsafeScope section;
    KXProcessConfig::_SetServerURL(URL());
    KXProcessConfig::_SetCDNURL(u"null");
    cache = std::make_unique<KXCMRepositoryCache>(KXCMRepositoryCache::Synchronous, KXCMRepositoryCache::Level0);
    if (cache->Open(URL(), KXString::ConvertCP((folder.path + "/base").c_str(), KXCP_UTF8), u"_Local_P", u"P"))
      std::abort();
  }
  ~Setup() {
    {
      KXMainThreadUnsafeScope section;
      cache.reset();
    }
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
  }
  KXString URL() const { return KXString::ConvertCP(("http://127.0.0.1:" + std::to_string(port)).c_str(), KXCP_UTF8); }
  std::string CachedPath(std::string const& name) const {
    return Utf8(cache->GetCacheFolder()) + "/Iterations/" + name;
  }
  /// Puts a content into the service's folder: its name.
  std::string Put(std::string const& content) const {
    std::string name = Utf8(KXCryptoSHA256::HashKX(content.data(), content.size()).ToString());
    int fd =
        open((folder.path + "/service/Iterations/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) std::abort();
    close(fd);
    return name;
  }
};

// Half compressible: runs of a few letters between random bytes.
std::string Content(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 64 < 32 ? 'a' + random() % 4 : random() % 256);
  return bytes;
}

void Download(benchmark::State& state, bool sync) {
  KXStreamFile::SetSyncAtomicWrites(sync);
  Setup setup;
  std::string content = Content(static_cast<size_t>(state.range(0)) << 20, 1);
  std::string name = setup.Put(content);
  std::string cached = setup.CachedPath(name);
  // The service makes an object's compressed form once: the first download,
  // untimed, has it made.
  {
    KXMainThreadUnsafeScope section;
    if (setup.cache->Download(u"Iterations", KXString::ConvertCP(name.c_str(), KXCP_UTF8), R<KXStreamCallback>()))
      state.SkipWithError("download failed");
  }
  for (auto _ : state) {
    unlink(cached.c_str());
    KXMainThreadUnsafeScope section;
    if (setup.cache->Download(u"Iterations", KXString::ConvertCP(name.c_str(), KXCP_UTF8), R<KXStreamCallback>()))
      state.SkipWithError("download failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(content.size()));
  KXStreamFile::SetSyncAtomicWrites(true);
}

void BM_Download_Cache(benchmark::State& state) { Download(state, true); }
BENCHMARK(BM_Download_Cache)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same without syncing the new file to the disk: what the durable write costs.
void BM_Download_CacheWithoutSync(benchmark::State& state) { Download(state, false); }
BENCHMARK(BM_Download_CacheWithoutSync)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

size_t Collect(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

void BM_Download_CurlZlib(benchmark::State& state) {
  Setup setup;
  std::string content = Content(static_cast<size_t>(state.range(0)) << 20, 1);
  std::string url = Utf8(setup.URL()) + "/Download/Iterations/" + setup.Put(content);
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  // The service makes an object's compressed form once: the first request,
  // untimed, has it made.
  std::string first;
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &first);
  if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("curl failed");
  for (auto _ : state) {
    // Each download has memory of its own, as the cache's does.
    std::string answer;
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    if (curl_easy_perform(curl) != CURLE_OK || answer.size() < 4) state.SkipWithError("curl failed");
    std::vector<unsigned char> inflated(content.size());
    uLongf size = static_cast<uLongf>(inflated.size());
    if (uncompress(inflated.data(), &size, reinterpret_cast<Bytef const*>(answer.data() + 4),
                   static_cast<uLong>(answer.size() - 4)) != Z_OK ||
        size != content.size())
      state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(inflated.data());
  }
  curl_easy_cleanup(curl);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(content.size()));
}
BENCHMARK(BM_Download_CurlZlib)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

// Cached objects of 1 KiB, written straight into the cache folder.
void FillCache(Setup& setup, int count) {
  KXMainThreadUnsafeScope section;
  std::string folder = Utf8(setup.cache->GetCacheFolder()) + "/Iterations";
  (void)KXFilePath(KXString::ConvertCP(folder.c_str(), KXCP_UTF8)).CreateDir();
  for (int i = 0; i < count; ++i) {
    std::string content = Content(1024, static_cast<unsigned>(i + 10));
    std::string name = Utf8(KXCryptoSHA256::HashKX(content.data(), content.size()).ToString());
    int fd = open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) std::abort();
    close(fd);
    setup.names.push_back(name);
  }
}

void BM_OpenStreamRead_Cache(benchmark::State& state) {
  Setup setup;
  FillCache(setup, static_cast<int>(state.range(0)));
  std::vector<KXString> names;
  for (std::string const& n : setup.names) names.push_back(KXString::ConvertCP(n.c_str(), KXCP_UTF8));
  KXString const folder(u"Iterations");
  char buffer[2048];
  KXMainThreadUnsafeScope section;
  for (auto _ : state) {
    for (KXString const& name : names) {
      R<KXStream> stream;
      unsigned done = 0;
      if (setup.cache->OpenStreamRead(folder, name, stream, R<KXStreamCallback>()) ||
          stream->Read(buffer, sizeof buffer, done) || done != 1024 || setup.cache->CloseStream(stream))
        state.SkipWithError("read failed");
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_OpenStreamRead_Cache)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenStreamRead_OpenReadClose(benchmark::State& state) {
  Setup setup;
  FillCache(setup, static_cast<int>(state.range(0)));
  std::vector<std::string> paths;
  for (std::string const& n : setup.names) paths.push_back(setup.CachedPath(n));
  char buffer[2048];
  for (auto _ : state) {
    for (std::string const& path : paths) {
      int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0 || read(fd, buffer, sizeof buffer) != 1024) state.SkipWithError("read failed");
      close(fd);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_OpenStreamRead_OpenReadClose)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
