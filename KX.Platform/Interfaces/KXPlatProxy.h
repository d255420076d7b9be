#pragma once
// KXPlatProxy: the proxy that the desktop's settings give for an URL, asked
// of GIO's default proxy resolver (which knows the desktop settings when
// glib-networking is installed).

#include <string>

class KXPlatProxy {
 public:
  /// The proxy to use for url, as "scheme://host:port"; "" for a direct
  /// connection or when the resolver fails, in which case the environment's
  /// http_proxy, https_proxy and no_proxy still apply. May block: from any
  /// thread, outside the program's own locks.
  static std::string Lookup(const std::string& url);
};
