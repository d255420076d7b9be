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

int KXString::DecodeBase64(KXString& out, KXUTF8Mode mode) const {
  KXTList<char> text;
  ToUTF8(text);
  KXStreamBufferConst in(text.items, static_cast<unsigned>(text.count));
  KXStreamBufferMemory bytes;
  if (in.DecodeBase64(bytes)) return 1;
  return FromUTF8(reinterpret_cast<char const*>(bytes.GetBuffer()), static_cast<KXInteger>(bytes.GetSize64()), out, mode);
}
