#include "KXIPV4.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cstring>

#include "KXError.h"

namespace {
char const kSource[] = "KX.System.IO/Sources/KXIPV4";
}

constinit KXIPV4 const KXIPV4::Null{0, 0, 0, 0};
constinit KXIPV4 const KXIPV4::localhost{127, 0, 0, 1};

KXString KXIPV4::ToString() const {
  return KXString::Format(static_cast<int>(a)) + u"." + KXString::Format(static_cast<int>(b)) + u"." +
         KXString::Format(static_cast<int>(c)) + u"." + KXString::Format(static_cast<int>(d));
}

int KXIPV4::FromString(KXString const& text) {
  KXTList<KXString> parts;
  text.Split(parts, u'.');
  if (parts.count != 4) {
    KXError::SetNonSystemError(kSource, __LINE__, "FromString.BadFormat") << text;
    return 1;
  }
  a = static_cast<unsigned char>(parts[0].ToInt());
  b = static_cast<unsigned char>(parts[1].ToInt());
  c = static_cast<unsigned char>(parts[2].ToInt());
  d = static_cast<unsigned char>(parts[3].ToInt());
  return 0;
}

uint32_t KXIPV4::ToNetwork() const {
  unsigned char bytes[4] = {a, b, c, d};
  uint32_t address;
  std::memcpy(&address, bytes, 4);
  return address;
}

KXIPV4 KXIPV4::FromNetwork(uint32_t address) {
  unsigned char bytes[4];
  std::memcpy(bytes, &address, 4);
  return KXIPV4(bytes[0], bytes[1], bytes[2], bytes[3]);
}

KXString KXIPV4::GetHostName() {
  char name[1025];
  if (gethostname(name, sizeof name - 1) != 0) return KXString(u"unknown");
  name[sizeof name - 1] = 0;
  return KXString::ConvertCP(name, KXCP_UTF8);
}
