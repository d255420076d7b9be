#include "KXUIFont.h"

#include <cmath>
#include <limits>

#include "KXError.h"
#include "KXTList.h"

namespace {
char const kSource[] = "KX.UI.Graphics/Sources/KXUIFont";

// The size truncated toward zero, held inside the 32-bit range (not a number
// counts as 0), so that any float hashes without undefined conversion.
KXInteger TruncatedSize(KXFloat size) {
  if (!(size == size)) return 0;
  if (size >= 2147483647.0f) return std::numeric_limits<KXInteger>::max();
  if (size <= -2147483648.0f) return std::numeric_limits<KXInteger>::min();
  return static_cast<KXInteger>(size);
}
}  // namespace

KXUInteger KXUIFont::GetHash() const {
  return (family.GetHash() * 23u + static_cast<KXUInteger>(TruncatedSize(size))) * 23u + flags;
}

int KXUIFont::FromString(KXString const& text) {
  KXTList<KXString> parts;
  text.Split(parts, u',');
  if (parts.count >= 4) {
    KXError::SetNonSystemError(kSource, __LINE__, "FromString.InvalidFormat") << text;
    return 1;
  }
  if (parts.count == 3) {
    flags = 0;
    KXTList<KXString> words;
    parts[2].Split(words, u' ');
    for (KXString const& word : words) {
      if (word == u"Normal") continue;
      if (word == u"bold") {
        flags |= kBold;
      } else if (word == u"italic") {
        flags |= kItalic;
      } else if (word == u"underlined") {
        flags |= kUnderlined;
      } else {
        KXError::SetNonSystemError(kSource, __LINE__, "FromString.InvalidFormat") << text;
        return 1;
      }
    }
  }
  if (parts.count >= 2) size = parts[1].ToFloat();
  if (parts.count >= 1) family = parts[0];
  return 0;
}
