#include "KXCMDirectory.h"

#include "KXError.h"
#include "KXStream.h"

namespace {

char const kSource[] = "KX.CM/Sources/KXCMDirectory";

constexpr int kVersion = 2;

KXString Upper(KXString const& name) {
  KXString upper = name;
  upper.ToUpper();
  return upper;
}

}  // namespace

KX_DEFINE_TYPE(KXCMDirectory, KXObject)

KXCMDirectory::~KXCMDirectory() = default;

void KXCMDirectory::_Add(KXCMDocument const& document, KXString const& name) {
  _byDocument.Set(document, name);
  _byName.Set(Upper(name), document);
}

int KXCMDirectory::Create(KXCMDocument const& document, KXString const& name) {
  if (name.IsEmpty() || !document) return 0;
  if (_byDocument.Contains(document) || _byName.Contains(Upper(name))) {
    KXError::SetNonSystemError(kSource, __LINE__, "Create.AlreadyExist") << document.key.ToString() << name;
    return 1;
  }
  _Add(document, name);
  return 0;
}

int KXCMDirectory::Remove(KXCMDocument const& document) {
  int found;
  KXString name = *_byDocument.Get(document, found);
  if (!found) {
    KXError::SetNonSystemError(kSource, __LINE__, "Remove.Unknown") << document.key.ToString();
    return 1;
  }
  _byDocument.Remove(document);
  _byName.Remove(Upper(name));
  return 0;
}

KXCMDocument KXCMDirectory::GetID(KXString const& name) const { return _byName.Get(Upper(name)); }

KXString KXCMDirectory::GetName(KXCMDocument const& document) const { return _byDocument.Get(document); }

int KXCMDirectory::GetDirs(KXTList<KXCMDocument>& list) const {
  for (KXInteger i = 0; i < _byDocument.GetCount(); ++i)
    if (_byDocument.KeyAt(i).IsDirectory()) list.Add(_byDocument.KeyAt(i));
  return 0;
}

int KXCMDirectory::GetFiles(KXTList<KXCMDocument>& list) const {
  for (KXInteger i = 0; i < _byDocument.GetCount(); ++i)
    if (_byDocument.KeyAt(i).IsFile()) list.Add(_byDocument.KeyAt(i));
  return 0;
}

int KXCMDirectory::AutoMerge(KXCMDirectory const& theirs, KXCMDirectory const& base) {
  // The names to decide: ours, then those only theirs has. A name only the
  // base has was removed on both sides.
  KXTList<KXString> names;
  KXTDictionary<KXString, KXInteger> collected;
  KXCMDirectory const* const sides[] = {this, &theirs};
  for (KXCMDirectory const* side : sides) {
    for (KXInteger i = 0; i < side->_byName.GetCount(); ++i) {
      int found;
      collected.GetCreate(side->_byName.KeyAt(i), found);
      if (!found) names.Add(side->_byName.KeyAt(i));
    }
  }
  KXTDictionary<KXString, KXCMDocument> result;
  for (KXString const& name : names) {
    KXCMDocument o = GetID(name), t = theirs.GetID(name), b = base.GetID(name);
    if (o == t || t == b) {
      if (!!o) result.Set(GetName(o), o);
    } else if (o == b) {
      if (!!t) result.Set(theirs.GetName(t), t);
    } else {
      KXError::SetNonSystemError(kSource, __LINE__, "AutoMerge.CreationConflict")
          << (!!o ? GetName(o) : theirs.GetName(t));
      return 1;
    }
  }
  _byName.RemoveAll();
  _byDocument.RemoveAll();
  for (KXInteger i = 0; i < result.GetCount(); ++i) _Add(result.ValueAt(i), result.KeyAt(i));
  return 0;
}

int KXCMDirectory::_StreamSection(KXStream& stream, int directories) const {
  KXInteger count = 0;
  for (KXInteger i = 0; i < _byDocument.GetCount(); ++i)
    if (_byDocument.KeyAt(i).IsDirectory() == directories) ++count;
  if (stream.WriteInt(count)) return 1;
  for (KXInteger i = 0; i < _byDocument.GetCount(); ++i) {
    KXCMDocument const& document = _byDocument.KeyAt(i);
    if (document.IsDirectory() != directories) continue;
    if (stream.WriteString(_byDocument.ValueAt(i)) || document.key.Write(stream)) return 1;
  }
  return 0;
}

int KXCMDirectory::Stream(KXStream& stream) const {
  if (stream.WriteInt(kVersion)) return 1;
  if (_StreamSection(stream, 0)) return 1;
  return _StreamSection(stream, 1);
}

int KXCMDirectory::_ReadName(KXStream& stream, KXString& name) {
  char16_t units[kMaxNameLength];
  for (KXInteger n = 0;; ++n) {
    unsigned short unit;
    if (stream.ReadUShort(unit)) return 1;
    if (unit == 0) {
      name = KXString(units, n);
      return 0;
    }
    if (n == kMaxNameLength) {
      KXError::SetNonSystemError(kSource, __LINE__, "Unstream.TooLarge") << KXString::Format(kMaxNameLength + 1);
      return 1;
    }
    units[n] = static_cast<char16_t>(unit);
  }
}

int KXCMDirectory::_ReadCount(KXStream& stream, KXInteger allowed, KXInteger& count) {
  unsigned stored;
  if (stream.ReadUInt(stored)) return 1;
  if (stored > static_cast<unsigned>(allowed)) {
    KXError::SetNonSystemError(kSource, __LINE__, "Unstream.TooLarge") << KXString::Format(stored);
    return 1;
  }
  count = static_cast<KXInteger>(stored);
  return 0;
}

int KXCMDirectory::Unstream(KXStream& stream) {
  _byName.RemoveAll();
  _byDocument.RemoveAll();
  int version;
  if (stream.ReadInt(version)) return 1;
  if (version > kVersion) {
    KXError::SetNonSystemError(kSource, __LINE__, "Unstream.BadVersion") << version;
    return 1;
  }
  KXInteger files, directories;
  if (_ReadCount(stream, kMaxEntries, files)) return 1;
  for (KXInteger i = 0; i < files; ++i) {
    KXString name;
    KXCMDocument document(KXKey(), KXCMDocument::TypeFile);
    if (_ReadName(stream, name) || document.key.Read(stream)) return 1;
    if (!name.IsEmpty()) _Add(document, name);
  }
  if (_ReadCount(stream, kMaxEntries - files, directories)) return 1;
  KXTList<KXString> names;
  KXTList<KXCMDocument> documents;
  for (KXInteger i = 0; i < directories; ++i) {
    KXString name;
    KXCMDocument document(KXKey(), KXCMDocument::TypeDirectory);
    if (_ReadName(stream, name) || document.key.Read(stream)) return 1;
    if (name.IsEmpty()) continue;
    names.Add(name);
    documents.Add(document);
  }
  for (KXInteger i = 0; i < names.GetCount(); ++i) _Add(documents[i], names[i]);
  return 0;
}
