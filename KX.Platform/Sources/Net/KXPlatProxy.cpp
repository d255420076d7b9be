#include "KXPlatProxy.h"

#include <gio/gio.h>

std::string KXPlatProxy::Lookup(const std::string& url) {
  GProxyResolver* resolver = g_proxy_resolver_get_default();
  if (!resolver) return "";
  GError* error = nullptr;
  gchar** proxies = g_proxy_resolver_lookup(resolver, url.c_str(), nullptr, &error);
  std::string proxy;
  if (proxies && proxies[0] && std::string(proxies[0]) != "direct://") proxy = proxies[0];
  g_strfreev(proxies);
  if (error) g_error_free(error);
  return proxy;
}
