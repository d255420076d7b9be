#include "KXAppServerServices.h"
#include "KXError.h"
#include "KXHttpClient.h"
#include "KXKey.h"
#include "KXSettings.h"
#include "KXStreamHttp.h"

namespace {

char const kSource[] = "KX.System.Data/Sources/KXKey";

}  // namespace

int KXKey::GetUID(KXString const& name, KXKey& key) {
  KXSettings* cache = KXSettings::GetSettings(KXString(u"UID Cache"), KXHttpClient::GetServerInstance());
  int found = 0;
  KXString const* cached = cache ? cache->strings.Get(name, found) : nullptr;
  if (found) return key.FromString(*cached);

  KXStreamHttp http;
  KXString url = KXHttpClient::GetURL(KXHttpClient::ApplicationServer) + KXAppServerServices::kGetCreateUID +
                 name.EncodeURL();
  if (http.OpenURL(url)) return 1;
  KXKey answer;
  if (answer.Read(http)) return 1;
  // Only an answer of exactly 16 bytes is a key.
  unsigned char extra;
  unsigned done = 0;
  if (http.Read(&extra, 1, done)) return 1;
  if (done != 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetUID.BadAnswer") << name;
    return 1;
  }
  key = answer;
  if (cache) cache->strings.Set(name, key.ToString());
  return 0;
}
