// Verbs of the embedded web server: serving a folder over HTTP/1.1 on the
// loopback, and the same behind a front server over AJP.

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "KXError.h"
#include "KXHttpServer.h"
#include "KXMainThreadSection.h"
#include "KXProbe.h"
#include "KXStreamFile.h"

using namespace KXProbe;

namespace {

// Answers a GET or POST of a path with the file of that relative path in the
// folder; paths that leave the folder, or name nothing, get 404.
class FolderHandler : public KXObject {
 public:
  explicit FolderHandler(std::string folder) : _folder(std::move(folder)) {}

  int Serve(KXHttpServer::Request& request) {
    KXString path = request.url;
    KXInteger question = path.Find(u'?');
    if (question >= 0) path = path.SubKXString(0, question);
    std::string file = Resolve(Utf8(KXHttpServer::Decode(path)));
    KXStreamFile stream;
    if (file.empty() || stream.OpenRead(KXFilePath(Arg(file)))) {
      KXError::GetLastError().Clear();
      return request.Response(404, u"Not Found", u"text/plain", 0) ? 1 : 0;
    }
    KXStreamBufferMemory content;
    if (stream.CopyTo(content) || content.SetPos64(0)) return 1;
    KXString type = u"application/octet-stream";
    if (file.size() > 5 && file.compare(file.size() - 5, 5, ".html") == 0) type = u"text/html";
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".txt") == 0) type = u"text/plain";
    if (request.Response(200, u"OK", type, static_cast<KXInteger>(content.GetSize64()))) return 1;
    return content.CopyTo(*request.output);
  }

 private:
  // The real path of a file inside the folder, or empty.
  std::string Resolve(std::string const& relative) const {
    char folder[PATH_MAX], target[PATH_MAX];
    if (!realpath(_folder.c_str(), folder)) return "";
    std::string joined = std::string(folder) + "/" + relative;
    if (!realpath(joined.c_str(), target)) return "";
    std::string result = target;
    std::string base = std::string(folder) + "/";
    if (result.compare(0, base.size(), base) != 0) return "";
    return result;
  }

  std::string _folder;
};

int Serve(std::vector<std::string> const& a, int protocol) {
  KXMainThreadUnsafeScope section;
  KXHttpServer server;
  FolderHandler folder(a[1]);
  server.AddHandler(u"/", R<KXObject>(&folder), KXHttpServer::Handles(&FolderHandler::Serve));
  int result = 0;
  std::thread announce([&] {
    // Tells the port once the server listens (useful with port 0).
    for (int i = 0; i < 500; ++i) {
      int port;
      {
        KXMainThreadUnsafeScope inside;
        port = server.GetPort();
      }
      if (port > 0) {
        std::printf("PORT %d\n", port);
        std::fflush(stdout);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    KXMainThreadSectionThreadEnd();
  });
  result = server.Run(std::stoi(a[0]), 10, protocol, KXIPV4::Null);
  {
    KXMainThreadSafeScope safe;
    announce.join();
  }
  return result;
}

// Serves the files of FOLDER on 127.0.0.1:PORT (0: any free port, printed as
// "PORT n") until killed.
KXProbeVerb serve("serve", "PORT FOLDER", 2, [](std::vector<std::string> const& a) { return Serve(a, 0); });

// The same over AJP 1.3, for a front web server.
KXProbeVerb serveAjp("serve-ajp", "PORT FOLDER", 2, [](std::vector<std::string> const& a) { return Serve(a, 1); });

}  // namespace
