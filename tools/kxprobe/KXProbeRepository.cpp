// Verbs of the content repository: the repository hash, directory listings
// and their merge, iteration graphs and the local cache driven by a script,
// and the loopback repository service.
//
// Script verbs read one command per line from standard input and answer
// each on standard output (flushed at once, so that a driver can wait for
// the answer); a command that fails answers "fail KEY" with the first key
// of the error list, and the script goes on.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "KXCMDirectory.h"
#include "KXCMIterationGraph.h"
#include "KXCMRepositoryCache.h"
#include "KXCMTestService.h"
#include "KXError.h"
#include "KXEventSource.h"
#include "KXMainThreadSection.h"
#include "KXProbe.h"
#include "KXProcessConfig.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamCallback.h"
#include "KXStreamFile.h"
#include "KXStreamHttp.h"

using namespace KXProbe;

namespace {

void Say(std::string const& line) { WriteStdout(line + "\n"); }

int SayFailure() {
  char const* key = KXError::GetLastError().GetFirstKey();
  Say(std::string("fail ") + (key ? key : "Unknown"));
  return 1;
}

// The words of a line; rest receives what follows the first count words.
std::vector<std::string> Words(std::string const& line, size_t count, std::string* rest = nullptr) {
  std::vector<std::string> words;
  size_t at = 0;
  while (words.size() < count) {
    at = line.find_first_not_of(' ', at);
    if (at == std::string::npos) break;
    size_t end = line.find(' ', at);
    words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? line.size() : end;
  }
  if (rest) {
    size_t start = line.find_first_not_of(' ', at);
    *rest = start == std::string::npos ? std::string() : line.substr(start);
  }
  return words;
}

int Usage(char const* key, std::string const& line) { return Fail(key, line) ? SayFailure() : 0; }

int ReadIteration(std::string const& text, KXCMIteration& iteration) {
  iteration = KXCMIteration();
  return iteration.FromString(Arg(text));
}

int ReadKey(std::string const& text, KXKey& key) { return key.FromString(Arg(text)); }

int OpenFile(std::string const& path, KXStreamFile& file) { return file.OpenRead(KXFilePath(FileArg(path))); }

// cm-hash FILE: the repository hash of the file.
KXProbeVerb hashVerb("cm-hash", "FILE", 1, [](std::vector<std::string> const& a) {
  KXStreamFile file;
  KXCryptoSHA256 hash;
  if (OpenFile(a[0], file) || KXCryptoSHA256::Hash(file, hash)) return 1;
  Say(Utf8(hash.ToString()));
  return 0;
});

int ReadDirectory(std::string const& path, KXCMDirectory& directory) {
  KXStreamFile file;
  return OpenFile(path, file) || directory.Unstream(file) ? 1 : 0;
}

// cm-dir-decode FILE: "f KEY NAME" lines, then "d KEY NAME" lines, in entry order.
KXProbeVerb dirDecode("cm-dir-decode", "FILE", 1, [](std::vector<std::string> const& a) {
  KXCMDirectory directory;
  if (ReadDirectory(a[0], directory)) return 1;
  KXTList<KXCMDocument> files, directories;
  (void)directory.GetFiles(files);
  (void)directory.GetDirs(directories);
  for (KXCMDocument const& d : files) Say("f " + Utf8(d.key.ToString()) + " " + Utf8(directory.GetName(d)));
  for (KXCMDocument const& d : directories) Say("d " + Utf8(d.key.ToString()) + " " + Utf8(directory.GetName(d)));
  return 0;
});

// cm-dir-merge OURS THEIRS BASE: the merged listing's stored form.
KXProbeVerb dirMerge("cm-dir-merge", "OURS THEIRS BASE", 3, [](std::vector<std::string> const& a) {
  KXCMDirectory ours, theirs, base;
  if (ReadDirectory(a[0], ours) || ReadDirectory(a[1], theirs) || ReadDirectory(a[2], base) ||
      ours.AutoMerge(theirs, base))
    return 1;
  KXStreamBufferMemory bytes;
  if (ours.Stream(bytes)) return 1;
  WriteStdout(bytes);
  return 0;
});

char const* RelationName(KXCMIterationGraph::Relation relation) {
  switch (relation) {
    case KXCMIterationGraph::Descendant:
      return "Descendant";
    case KXCMIterationGraph::Ancestor:
      return "Ancestor";
    default:
      return "Unrelated";
  }
}

// One command of cm-graph: 0, or 1 when it failed (its answer said so).
int GraphCommand(KXCMIterationGraph& graph, std::string const& line) {
  std::vector<std::string> w = Words(line, 3);
  if (w.empty()) return 0;
  KXCMIteration a, b;
  std::string const& verb = w[0];
  if (verb == "root" && w.size() == 2) {
    if (ReadIteration(w[1], a) || graph.AddRoot(a)) return SayFailure();
  } else if (verb == "arc" && w.size() == 3) {
    if (ReadIteration(w[1], a) || ReadIteration(w[2], b) || graph.AddArc(a, b)) return SayFailure();
  } else if (verb == "load" && w.size() == 2) {
    KXStreamFile file;
    if (OpenFile(w[1], file) || graph.Unstream(file)) return SayFailure();
  } else if (verb == "rel" && w.size() == 3) {
    KXCMIterationGraph::Relation relation;
    if (ReadIteration(w[1], a) || ReadIteration(w[2], b) || graph.GetRelation(a, b, relation)) return SayFailure();
    Say(std::string("rel ") + RelationName(relation));
    return 0;
  } else if (verb == "common" && w.size() == 3) {
    KXCMIteration common;
    if (ReadIteration(w[1], a) || ReadIteration(w[2], b) || graph.GetPreviousCommon(a, b, common)) return SayFailure();
    Say("common " + Utf8(common.ToString()));
    return 0;
  } else if (verb == "stream" && w.size() == 1) {
    KXStreamBufferMemory bytes;
    if (graph.Stream(bytes)) return SayFailure();
    WriteStdout(bytes);
    Say("\nend");
    return 0;
  } else {
    return Usage("Script.UnknownCommand", line);
  }
  Say("ok");
  return 0;
}

// cm-graph < SCRIPT: root IT, arc P C, load FILE (ok); rel A B; common A B; stream.
KXProbeVerb graphVerb("cm-graph", "< SCRIPT", 0, [](std::vector<std::string> const&) {
  KXCMIterationGraph graph;
  std::string line;
  while (std::getline(std::cin, line)) (void)GraphCommand(graph, line);
  return 0;
});

// The transfer's progress, on standard error.
class ProgressLines : public KXStreamCallback {
 public:
  void OnProgress(unsigned position, unsigned size) override {
    std::fprintf(stderr, "progress %u %u\n", position, size);
  }
};

// The cache of cm-cache and its script's state.
class CacheScript : public KXObject {
 public:
  CacheScript(KXCMRepositoryCache::OperationMode mode, KXCMRepositoryCache::EncryptionLevel level)
      : cache(mode, level) {}

  void OnEvent(R<KXObject> const&, KXEvent const& event, R<KXObject> const&) {
    std::string name = Utf8(KXString(event.GetName()));
    name = name.substr(name.find("::") + 2);
    std::string line = "event " + name;
    KXTList<KXError::Error> errors;
    if (event == KXCMRepositoryCache::GetAsyncErrorEvent()) errors = cache.GetAsyncError();
    if (event == KXCMRepositoryCache::GetAsyncNetworkErrorEvent()) errors = cache.GetAsyncNetworkError();
    if (errors.GetCount() && errors[0].key) line += std::string(" ") + errors[0].key;
    Say(line);
    if (event != KXCMRepositoryCache::GetAsyncNetworkErrorEvent()) ended = true;
  }

  KXString Workspace(std::string const& which) const {
    return which == "parent" ? cache.GetParentWorkspace() : cache.GetLocalWorkspace();
  }

  int Command(std::string const& line);

  KXCMRepositoryCache cache;
  KXCMTransaction transaction;
  bool ended = false;
};

int CacheScript::Command(std::string const& line) {
  std::string rest;
  std::vector<std::string> w = Words(line, 5, &rest);
  if (w.empty()) return 0;
  if (!rest.empty() && w[0] != "store") return Usage("Script.UnknownCommand", line);
  std::string const& verb = w[0];
  if (verb == "doc" && w.size() == 3) {
    KXCMDocument document;
    KXCMIteration iteration;
    if (ReadKey(w[2], document.key) || cache.GetDocument(Workspace(w[1]), document, iteration)) return SayFailure();
    Say("doc " + Utf8(iteration.ToString()));
  } else if (verb == "read" && w.size() == 4) {
    R<KXStream> stream;
    ProgressLines progress;
    if (cache.OpenStreamRead(Arg(w[1]), Arg(w[2]), stream, R<KXStreamCallback>(&progress))) return SayFailure();
    KXStreamBufferMemory bytes;
    int failed = stream->CopyTo(bytes);
    stream->SetProgressCallback(R<KXStreamCallback>());
    if (cache.CloseStream(stream) || failed) return SayFailure();
    if (KXProbe::WriteFile(w[3], [&](KXStreamFile& out) { return bytes.SetPos64(0) || bytes.CopyTo(out) ? 1 : 0; }))
      return SayFailure();
    Say("read " + std::to_string(bytes.GetSize64()));
  } else if (verb == "store" && w.size() >= 2) {
    std::string text;
    (void)Words(line, 2, &text);
    KXStreamFile file;
    KXCMIteration iteration;
    if (OpenFile(w[1], file) || cache.SetIteration(file, Arg(text), KXTime::GetNow(), iteration, 0))
      return SayFailure();
    Say("iter " + Utf8(iteration.ToString()));
  } else if (verb == "txn" && w.size() == 4) {
    KXCMDocument document;
    KXCMIteration iteration;
    if (ReadKey(w[2], document.key) || ReadIteration(w[3], iteration)) return SayFailure();
    int found;
    transaction.iterations.GetCreate(Workspace(w[1]), found)->Set(document, iteration);
    Say("ok");
  } else if (verb == "commit" && w.size() == 1) {
    if (cache.Commit(transaction)) return SayFailure();
    transaction = KXCMTransaction();
    Say("commit 0");
  } else if (verb == "delta" && w.size() == 1) {
    KXTHashtable<KXCMDocument> documents;
    if (cache.GetWorkspaceDelta(cache.GetLocalWorkspace(), cache.GetParentWorkspace(), documents)) return SayFailure();
    std::vector<std::string> keys;
    for (KXInteger i = 0; i < documents.GetCount(); ++i) keys.push_back(Utf8(documents.At(i).key.ToString()));
    std::sort(keys.begin(), keys.end());
    std::string out = "delta";
    for (std::string const& k : keys) out += " " + k;
    Say(out);
  } else if (verb == "thumb" && w.size() == 5) {
    KXCryptoSHA256 hash;
    KXStreamBufferMemory image;
    if (KXCryptoSHA256::FromString(Arg(w[3]), hash) || cache.GetThumbnail(Arg(w[1]), Arg(w[2]), hash, image))
      return SayFailure();
    if (KXProbe::WriteFile(w[4], [&](KXStreamFile& out) { return image.SetPos64(0) || image.CopyTo(out) ? 1 : 0; }))
      return SayFailure();
    Say("thumb " + std::to_string(image.GetSize64()));
  } else if (verb == "uploads" && w.size() == 2) {
    KXFloat seconds;
    if (!Number(w[1], seconds)) return Usage("Script.BadNumber", line);
    ended = false;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    while (!ended && std::chrono::steady_clock::now() < end) {
      KXEventSource::SendEvents();
      if (!ended) KXMainThreadPollSleep(20);
    }
    if (!ended) Say("timeout");
  } else if (verb == "close" && w.size() == 1) {
    Say("close " + std::to_string(cache.Close()));
  } else {
    return Usage("Script.UnknownCommand", line);
  }
  return 0;
}

// cm-cache [--cdn URL|null] [--offline] SERVER BASE PARENT MODE LEVEL < SCRIPT
KXProbeVerb cacheVerb(
    "cm-cache", "[--cdn URL|null] [--offline] SERVER BASE PARENT MODE(0|1) LEVEL(0|1) < SCRIPT", -1,
    [](std::vector<std::string> const& arguments) {
      std::vector<std::string> a = arguments;
      KXString cdn = u"null";
      bool offline = false;
      while (!a.empty() && a[0].rfind("--", 0) == 0) {
        if (a[0] == "--cdn" && a.size() > 1) {
          cdn = Arg(a[1]);
          a.erase(a.begin(), a.begin() + 2);
        } else if (a[0] == "--offline") {
          offline = true;
          a.erase(a.begin());
        } else {
          return Fail("Usage.UnknownOption", a[0]);
        }
      }
      if (a.size() != 5) return Fail("Usage.ArgumentCount");
      KXMainThreadUnsafeScope section;
      KXProcessConfig::_SetServerURL(Arg(a[0]));
      KXProcessConfig::_SetCDNURL(cdn);
      KXStreamHttp::SetMode(offline ? KXStreamHttp::Offline : KXStreamHttp::Online);
      auto* script = new CacheScript(a[3] == "1" ? KXCMRepositoryCache::Asynchronous : KXCMRepositoryCache::Synchronous,
                                     a[4] == "1" ? KXCMRepositoryCache::Level1 : KXCMRepositoryCache::Level0);
      for (KXEvent const& e : {KXCMRepositoryCache::GetUploadCompleteEvent(), KXCMRepositoryCache::GetAsyncErrorEvent(),
                               KXCMRepositoryCache::GetAsyncNetworkErrorEvent()})
        script->cache.AddCallback(R<KXObject>(script), e, KXEventSource::Fn(&CacheScript::OnEvent));
      KXString parent = Arg(a[2]);
      if (script->cache.Open(Arg(a[0]), KXFilePath(FileArg(a[1])), KXString(u"_Local_") + parent, parent))
        (void)SayFailure();
      else
        Say("open 0");
      std::string line;
      for (;;) {
        bool more;
        {
          KXMainThreadSafeScope safe;  // the upload thread runs while the script waits for a line
          more = static_cast<bool>(std::getline(std::cin, line));
        }
        if (!more) break;
        (void)script->Command(line);
      }
      delete script;
      return 0;
    });

// cm-serve PORT FOLDER: the loopback repository service until killed.
KXProbeVerb serveVerb("cm-serve", "PORT FOLDER", 2, [](std::vector<std::string> const& a) {
  auto* service = new KXCMTestService(Utf8(FileArg(a[1])));
  if (service->Start(std::stoi(a[0]))) return Fail("Serve.NotListening", a[0]);
  Say("ready " + std::to_string(service->Port()));
  for (;;) pause();
});

}  // namespace
