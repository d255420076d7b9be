// Verbs of the embedded web server: serving a folder over HTTP/1.1 on the
// loopback, and the same behind a front server over AJP.

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "KXError.h"
#include "KXHttpServer.h"
#include "KXMainThreadSection.h"
#include "KXProbe.h"

using namespace KXProbe;

namespace {

// Answers a GET or POST of a path with the file of that relative path in the
// folder, streamed; paths that leave the folder (through ".." or a link), or
// name no regular file, get 404. The folder is resolved once; each file is
// opened beneath it by the kernel's own check.
class FolderHandler : public KXObject {
 public:
  explicit FolderHandler(std::string const& folder) : _folder(folder) {
    _root = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    char real[PATH_MAX];
    if (realpath(folder.c_str(), real)) _real = real;
  }
  ~FolderHandler() override {
    if (_root >= 0) close(_root);
  }

  int Serve(KXHttpServer::Request& request) {
    KXString path = request.url;
    KXInteger question = path.Find(u'?');
    if (question >= 0) path = path.SubKXString(0, question);
    std::string relative = Utf8(KXHttpServer::Decode(path));
    relative.erase(0, relative.find_first_not_of('/'));
    // The file is opened and its first block read in one stretch outside the
    // main-thread section: a small page costs one hand-over of the section.
    int fd = -1;
    struct stat st;
    char buffer[65536];
    ssize_t n = 0;
    {
      KXMainThreadSafeScope safe;
      fd = Open(relative);
      if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        fd = -1;
      }
      if (fd >= 0) n = read(fd, buffer, static_cast<size_t>(std::min<off_t>(st.st_size, sizeof buffer)));
    }
    if (fd < 0) return request.Response(404, u"Not Found", u"text/plain", 0) ? 1 : 0;
    KXString type = u"application/octet-stream";
    if (relative.size() > 5 && relative.compare(relative.size() - 5, 5, ".html") == 0) type = u"text/html";
    if (relative.size() > 4 && relative.compare(relative.size() - 4, 4, ".txt") == 0) type = u"text/plain";
    int failed = request.Response(200, u"OK", type, static_cast<KXInteger>(st.st_size));
    for (off_t left = st.st_size; !failed && left > 0;) {
      if (n <= 0) {
        KXError::SetSystemError("tools/kxprobe/KXProbeServer", __LINE__, "Serve.read");
        failed = 1;
        break;
      }
      failed = request.output->Write(buffer, static_cast<unsigned>(n));
      left -= n;
      if (!failed && left > 0) {
        KXMainThreadSafeScope safe;
        n = read(fd, buffer, static_cast<size_t>(std::min<off_t>(left, sizeof buffer)));
      }
    }
    close(fd);
    return failed;
  }

 private:
  // The file beneath the folder, or -1.
  int Open(std::string const& relative) const {
    if (_root < 0 || relative.empty()) return -1;
    open_how how{};
    how.flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    int fd = static_cast<int>(syscall(SYS_openat2, _root, relative.c_str(), &how, sizeof how));
    if (fd >= 0 || errno != ENOSYS) return fd;
    // Without openat2: the real path must stay in the folder.
    char target[PATH_MAX];
    if (_real.empty() || !realpath((_real + "/" + relative).c_str(), target)) return -1;
    if (std::string(target).compare(0, _real.size() + 1, _real + "/") != 0) return -1;
    return open(target, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  }

  std::string _folder;
  std::string _real;
  int _root = -1;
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
