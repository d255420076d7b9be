#include "KXCMDocument.h"

#include "KXStream.h"

KXCMDocument const KXCMDocument::Null;

int KXCMDocument::SortCompare(KXCMDocument const& a, KXCMDocument const& b, KXObjectRefBase const&) {
  return a.key.SortCompare(b.key);
}

int KXCMDocument::Stream(KXStream& stream) const {
  if (stream.WriteInt(kind == TypeDirectory ? 1 : 0)) return 1;
  return key.Write(stream);
}

int KXCMDocument::Unstream(KXStream& stream) {
  int stored;
  if (stream.ReadInt(stored)) return 1;
  kind = stored ? TypeDirectory : TypeFile;
  return key.Read(stream);
}
