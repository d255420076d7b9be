// Base64 of strings, through the stream codec over memory buffers.

#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXString.h"

KXString KXString::EncodeBase64() const {
  KXTList<char> bytes;
  ToUTF8(bytes);
  KXStreamBufferConst in(bytes.items, static_cast<unsigned>(bytes.count));
  KXStreamBufferMemory out;
  if (in.EncodeBase64(out)) return Null;
  return FromBytes(reinterpret_cast<char const*>(out.GetBuffer()), static_cast<KXInteger>(out.GetSize64()), KXCP_UTF8);
}

int KXString::DecodeBase64(KXString& out) const {
  KXTList<char> text;
  ToUTF8(text);
  KXStreamBufferConst in(text.items, static_cast<unsigned>(text.count));
  KXStreamBufferMemory bytes;
  if (in.DecodeBase64(bytes)) return 1;
  KXInteger n = static_cast<KXInteger>(bytes.GetSize64());
  if (n == 0) {
    out = Null;
    return 0;
  }
  KXTList<char16_t> units;
  units.AddSet(n);
  KXInteger count;
  if (KXStringUTF8_UTF16(reinterpret_cast<char const*>(bytes.GetBuffer()), n, units.items, n, count)) return 1;
  out = KXString(units.items, count);
  return 0;
}
