#pragma once
// Where things are on this machine: the executable, the user's folders (XDG),
// the temporary folder and the program's bundled resources. Strings are UTF-8.

#include <string>

class KXPlatPaths {
 public:
  /// The running executable (/proc/self/exe); empty when unreadable.
  static std::string ExecutablePath();
  /// $HOME; empty when unset.
  static std::string Home();
  /// $XDG_DATA_HOME, else ~/.local/share.
  static std::string UserDataRoot();
  /// $XDG_CONFIG_HOME, else ~/.config.
  static std::string UserConfigRoot();
  /// $XDG_STATE_HOME, else ~/.local/state.
  static std::string UserStateRoot();
  /// $XDG_CACHE_HOME, else ~/.cache.
  static std::string UserCacheRoot();
  /// The XDG documents folder, else $HOME.
  static std::string Documents();
  /// $TMPDIR, else /tmp.
  static std::string TempDir();
  /// /opt for a system install (executable under /usr or /opt), else ~/.local/opt.
  static std::string ApplicationsDir();
  /// The program's bundled resources: <prefix>/share/homedesigner/Resources
  /// when installed as <prefix>/bin/<exe>, else the build tree's folder.
  static std::string ResourceRoot();
};
