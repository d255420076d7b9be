#include "KXCMDerivedData.h"

#include "KXError.h"
#include "KXStreamBufferMemory.h"

KX_DEFINE_TYPE(KXCMDerivedData, KXObject)

namespace {

char const kSource[] = "KX.System.IO/Sources/KXCMDerivedData";

/// The document's address: the url up to its first "?".
KXString Address(KXString const& url) {
  KXInteger const question = url.Find(u'?');
  return question < 0 ? url : url.SubKXString(0, question);
}

}  // namespace

KXCMDerivedData::~KXCMDerivedData() = default;

R<KXCMDerivedData> KXCMDerivedData::Get() {
  static KXCMDerivedData* const store = new KXCMDerivedData;
  return R<KXCMDerivedData>(store);
}

KXString KXCMDerivedData::Key(KXString const& url, KXString const& name) {
  // Addresses hold no line break, so the pair keys one entry.
  KXString key = Address(url);
  key += u'\n';
  key += name;
  return key;
}

int KXCMDerivedData::GetStream(KXString const& url, KXString const& name, R<KXStream>& stream) {
  int found;
  KXTList<unsigned char> const* bytes = _data.Get(Key(url, name), found);
  if (!found) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetStream.NotFound") << Address(url) << name;
    return 1;
  }
  auto* memory = new KXStreamBufferMemory;
  if (bytes->count && (memory->Write(bytes->items, static_cast<unsigned>(bytes->count)) || memory->SetPos64(0))) {
    delete memory;
    return 1;
  }
  stream = memory;
  return 0;
}

int KXCMDerivedData::SetData(KXString const& url, KXString const& name, void const* bytes, unsigned size) {
  KXTList<unsigned char> copy;
  auto const* first = static_cast<unsigned char const*>(bytes);
  copy._Resize(static_cast<KXInteger>(size));
  for (unsigned i = 0; i < size; ++i) copy.Add(first[i]);
  _data.Set(Key(url, name), copy);
  return 0;
}

int KXCMDerivedData::RemoveAll() {
  _data.RemoveAll();
  return 0;
}
