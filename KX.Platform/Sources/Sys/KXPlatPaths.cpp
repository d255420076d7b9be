#include "KXPlatPaths.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

std::string Env(char const* name) {
  char const* v = getenv(name);
  return v ? std::string(v) : std::string();
}

// An XDG base folder: the variable when it holds an absolute path, else the
// default under $HOME.
std::string XdgBase(char const* variable, char const* fallback) {
  std::string v = Env(variable);
  if (!v.empty() && v[0] == '/') return v;
  return KXPlatPaths::Home() + "/" + fallback;
}

bool IsDirectory(std::string const& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Dirname(std::string const& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

std::string KXPlatPaths::ExecutablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

std::string KXPlatPaths::Home() { return Env("HOME"); }

std::string KXPlatPaths::UserDataRoot() { return XdgBase("XDG_DATA_HOME", ".local/share"); }

std::string KXPlatPaths::UserConfigRoot() { return XdgBase("XDG_CONFIG_HOME", ".config"); }

std::string KXPlatPaths::UserStateRoot() { return XdgBase("XDG_STATE_HOME", ".local/state"); }

std::string KXPlatPaths::UserCacheRoot() { return XdgBase("XDG_CACHE_HOME", ".cache"); }

std::string KXPlatPaths::Documents() {
  // GLib reads ~/.config/user-dirs.dirs, as xdg-user-dir does.
  char const* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (dir && *dir) return dir;
  return Home();
}

std::string KXPlatPaths::TempDir() {
  std::string t = Env("TMPDIR");
  return t.empty() ? std::string("/tmp") : t;
}

std::string KXPlatPaths::ApplicationsDir() {
  std::string exe = ExecutablePath();
  if (exe.rfind("/usr/", 0) == 0 || exe.rfind("/opt/", 0) == 0) return "/opt";
  return Home() + "/.local/opt";
}

std::string KXPlatPaths::ResourceRoot() {
  std::string bin = Dirname(ExecutablePath());
  if (!bin.empty() && bin.size() >= 4 && bin.compare(bin.size() - 4, 4, "/bin") == 0) {
    std::string installed = Dirname(bin) + "/share/homedesigner/Resources";
    if (IsDirectory(installed)) return installed;
  }
  return KX_BUILD_RESOURCE_DIR;
}
