#pragma once
// Helpers of the socket tests: threads that run program code under the
// main-thread section, and the descriptors of this process.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "KXMainThreadSection.h"

namespace KXSocketTestKit {

/// A thread whose body holds the main-thread section, like every thread of
/// the program.
inline std::thread InSection(std::function<void()> body) {
  return std::thread([body] {
    {
      KXMainThreadUnsafeScope section;
      body();
    }
    KXMainThreadSectionThreadEnd();
  });
}

/// Joins outside the section, which the joined thread may still need.
inline void Join(std::thread& t) {
  KXMainThreadSafeScope safe;
  t.join();
}

/// The open socket descriptors of this process that would survive an exec.
inline std::vector<int> InheritableSockets() {
  std::vector<int> found;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return found;
  while (dirent* e = readdir(dir)) {
    int fd = atoi(e->d_name);
    if (e->d_name[0] == '.' || fd == dirfd(dir)) continue;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    int flags = fcntl(fd, F_GETFD);
    if (flags >= 0 && !(flags & FD_CLOEXEC)) found.push_back(fd);
  }
  closedir(dir);
  return found;
}

}  // namespace KXSocketTestKit
