// Form texts from outside (queries and url-encoded bodies), decoded into
// names and values, and the guards applied to what a form echoes: HTML
// escaping and the check of redirection targets. Nothing crashes, and an
// escaped text never holds a raw markup character.

#include <cstdint>
#include <cstdlib>

#include "KXError.h"
#include "KXHttpRequestParser.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  KXString text = KXString::FromBytes(reinterpret_cast<char const*>(data), static_cast<KXInteger>(size), KXCP_CP1252);
  KXTDictionary<KXString, KXString> params;
  KXHttpDecodeForm(text, params);
  for (KXInteger i = 0; i < params.GetCount(); ++i) {
    KXString escaped = KXHttpEscapeHTML(params.ValueAt(i));
    for (char16_t c : {u'<', u'>', u'"', u'\''})
      if (escaped.Find(c) >= 0) std::abort();
    (void)KXHttpIsLocalRedirect(params.ValueAt(i));
  }
  (void)KXHttpUrlForLog(text);
  KXError::GetLastError().Clear();
  return 0;
}
