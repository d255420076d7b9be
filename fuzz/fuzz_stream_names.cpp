// Names from outside input on their way to a stream: the registry's split
// into prefix and rest, the redirection tables, the confined entry point,
// the HTTP URL split and the credential prefixes, and IPv4 texts. None
// crashes; a name the confined entry accepts holds no zero and no ".."
// segment and lies below its prefix; every http(s) URL splits and is
// covered by itself as a credential prefix, and nothing else splits.
// Input: UTF-8 text; a first line, when there is one, is the allowed prefix.

#include <cstdint>
#include <cstdlib>

#include "KXError.h"
#include "KXHttpClient.h"
#include "KXIPV4.h"
#include "KXStreamAccess.h"
#include "KXStreamFactory.h"
#include "KXStreamHttp.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > 4096) return 0;
  KXString all = KXString::FromBytes(reinterpret_cast<char const*>(data), static_cast<KXInteger>(size), KXCP_UTF8);
  KXInteger newline = all.Find(u'\n');
  KXString prefix = newline >= 0 ? all.SubKXString(0, newline) : KXString(u"kxcm://doc/name/Scripts/");
  KXString name = newline >= 0 ? all.SubKXString(newline + 1) : all;

  KXString protocol, rest;
  R<KXStreamFactory> factory;
  if (KXStreamAccess::Parse(name, protocol, rest, factory) == 0) {
    // The prefix and the rest make the name again; a name of no known
    // prefix is a local path, whole.
    if (!factory.Get() || (name.BeginWith(protocol) ? protocol + rest != name : rest != name)) abort();
  }
  (void)KXStreamAccess::Filter(name);
  (void)KXStreamAccess::Unfilter(name);

  if (KXStreamAccess::CheckConfined(name, prefix) == 0) {
    if (prefix.IsEmpty() || !name.BeginWith(prefix)) abort();
    for (KXInteger i = 0; i < name.Length(); ++i)
      if (name.Get()[i] == 0) abort();
    KXString slashed = name;
    slashed.Replace(u'\\', u'/');
    if (slashed == u".." || slashed.BeginWith(KXString(u"../")) || slashed.Find(KXString(u"/../")) >= 0 ||
        slashed.EndWith(KXString(u"/..")))
      abort();
  }

  KXString scheme, host, path;
  unsigned port = 0;
  bool http = name.BeginWith(KXString(u"http://")) || name.BeginWith(KXString(u"https://"));
  if ((KXHttpClient::ParseHttpURL(name, scheme, host, port, path) == 0) != http) abort();
  if (http && !KXStreamHttp::PrefixCovers(name, name)) abort();
  (void)KXStreamHttp::PrefixCovers(prefix, name);

  KXIPV4 address;
  if (address.FromString(name) == 0) {
    KXIPV4 back;
    if (back.FromString(address.ToString()) != 0 || back != address) abort();
  }
  KXError::GetLastError().Clear();
  return 0;
}
