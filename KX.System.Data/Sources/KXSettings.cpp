#include "KXSettings.h"

#include <cstring>

#include "KXError.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamFile.h"
#include "KXXmlParser.h"

int KXSettingsReadEnable = 1;
int KXSettingsWriteEnable = 1;

KXFilePath KXSettings::_defaultsFolder;

KXString const KXSettings::_Setting(u"Setting");
KXString const KXSettings::_Name(u"Name");
KXString const KXSettings::_String(u"String");
KXString const KXSettings::_StringList(u"StringList");
KXString const KXSettings::_Integer(u"Integer");
KXString const KXSettings::_Float(u"Float");
KXString const KXSettings::_XML(u"XML");
KXString const KXSettings::_Domain(u"Domain");

namespace {

char const kSource[] = "KX.System.Data/Sources/KXSettings";

KXFilePath DefaultsFolder() {
  if (!KXSettings::_defaultsFolder.IsEmpty()) return KXSettings::_defaultsFolder;
  return KXFilePath::GetResourceRoot() + KXString(u"Settings");
}

KXFilePath WithSuffix(KXFilePath const& path, char16_t const* suffix) {
  return KXFilePath(static_cast<KXString const&>(path) + suffix);
}

}  // namespace

KXSettings::KXSettings(KXString const& domain, KXString const& instance) {
  if (!KXSettingsReadEnable) return;
  KXString name = domain + u"_" + instance;
  (void)_Load(DefaultsFolder() + (name + u".xml"));
  KXFilePath user = GetPath(name);
  if (_Load(user)) {
    // What was read stays in use, but the file is not replaced by it.
    _userCopyFailed = 1;
    _Serialize(_asLoaded);
    KXError::SetApplicativeError(kSource, __LINE__, "Load.BadUserCopy") << user;
  }
}

KXSettings::KXSettings(KXSettings const& other)
    : strings(other.strings),
      stringLists(other.stringLists),
      integers(other.integers),
      floats(other.floats),
      xml(other.xml) {}

KXSettings& KXSettings::operator=(KXSettings const& other) {
  if (this != &other) {
    strings = other.strings;
    stringLists = other.stringLists;
    integers = other.integers;
    floats = other.floats;
    xml = other.xml;
  }
  return *this;
}

KXTDictionary<KXString, KXTPointer<KXSettings>>& KXSettings::GetAll() {
  static auto* all = new KXTDictionary<KXString, KXTPointer<KXSettings>>;
  return *all;
}

void KXSettings::_UnloadAll() {
  KXTDictionary<KXString, KXTPointer<KXSettings>>& all = GetAll();
  for (KXInteger i = 0; i < all.GetCount(); ++i) delete all.ValueAt(i).p;
  all.RemoveAll();
}

KXSettings* KXSettings::GetSettings(KXString const& domain, KXString const& instance) {
  KXString name = domain + u"_" + instance;
  int found;
  KXTPointer<KXSettings> set = *GetAll().Get(name, found);
  if (found) return set;
  // Each set has its own block, so that loading more sets never moves it.
  // Reading the files gives the main-thread section up, so another thread
  // may have loaded the same set meanwhile: the first one loaded is kept.
  KXSettings* loaded = new KXSettings(domain, instance);
  KXTPointer<KXSettings> other = *GetAll().Get(name, found);
  if (found) {
    delete loaded;
    return other;
  }
  GetAll().Set(name, loaded);
  return loaded;
}

int KXSettings::_Load(KXFilePath const& path) {
  if (!path.IsFile()) return 0;
  KXStreamFile file;
  if (file.OpenRead(path)) return 1;
  KXXmlDom dom;
  if (KXXmlParser::Parse(file, dom)) {
    KXError::SetApplicativeError(kSource, __LINE__, "Load.Parse") << path;
    return 1;
  }
  if (Unstream(dom)) {
    KXError::SetApplicativeError(kSource, __LINE__, "Load.Unstream") << path;
    return 1;
  }
  return 0;
}

int KXSettings::Unstream(KXXmlDom const& dom) {
  if (dom.name != _Setting) {
    KXError::SetNonSystemError(kSource, __LINE__, "Unstream.BadFormat") << dom.name;
    return 1;
  }
  for (KXXmlDom const& child : dom.children) {
    KXString name = child.GetAttribute(_Name);
    if (child.name == _String) {
      strings.Set(name, child.text);
    } else if (child.name == _StringList) {
      int found;
      KXTList<KXString>* list = stringLists.GetCreate(name, found);
      for (KXXmlDom const& item : child.children) list->Add(item.text);
    } else if (child.name == _Integer) {
      integers.Set(name, child.text.ToInt());
    } else if (child.name == _Float) {
      floats.Set(name, child.text.ToFloat());
    } else if (child.name == _XML) {
      xml.Set(name, child.children.count ? child.children[0] : KXXmlDom());
    } else {
      KXError::SetNonSystemError(kSource, __LINE__, "Unstream.BadFormat") << child.name;
      return 1;
    }
  }
  return 0;
}

int KXSettings::Stream(KXXmlDom& dom) const {
  dom = KXXmlDom();
  dom.name = _Setting;
  auto add = [&dom](KXString const& kind, KXString const& name) {
    KXXmlDom* child = dom.children.Add();
    child->name = kind;
    child->attributes.Set(_Name, name);
    return child;
  };
  for (KXInteger i = 0; i < strings.GetCount(); ++i) add(_String, strings.KeyAt(i))->text = strings.ValueAt(i);
  for (KXInteger i = 0; i < stringLists.GetCount(); ++i) {
    KXXmlDom* list = add(_StringList, stringLists.KeyAt(i));
    for (KXString const& item : stringLists.ValueAt(i)) {
      KXXmlDom* element = list->children.Add();
      element->name = _String;
      element->text = item;
    }
  }
  for (KXInteger i = 0; i < integers.GetCount(); ++i)
    add(_Integer, integers.KeyAt(i))->text = KXString::Format(static_cast<int>(integers.ValueAt(i)));
  for (KXInteger i = 0; i < floats.GetCount(); ++i)
    add(_Float, floats.KeyAt(i))->text = KXString::Format(static_cast<float>(floats.ValueAt(i)));
  for (KXInteger i = 0; i < xml.GetCount(); ++i) add(_XML, xml.KeyAt(i))->children.Add(xml.ValueAt(i));
  return 0;
}

bool KXSettings::IsEmpty() const {
  return strings.GetCount() == 0 && stringLists.GetCount() == 0 && integers.GetCount() == 0 &&
         floats.GetCount() == 0 && xml.GetCount() == 0;
}

KXFilePath KXSettings::GetPath(KXString const& name) {
  KXFilePath folder = KXFilePath::GetLocalConfiguration(KXFilePath::kMakerName) + KXString(u"Settings");
  (void)folder.CreateDir();
  return folder + (name + u".xml");
}

void KXSettings::_Serialize(KXTList<char>& bytes) const {
  KXXmlDom dom;
  (void)Stream(dom);
  KXStreamBufferMemory memory;
  // Writing to memory fails only when memory runs out, which aborts.
  (void)KXXmlParser::Stream(dom, memory, 0, 1);
  bytes.RemoveAll();
  KXInteger n = static_cast<KXInteger>(memory.GetSize64());
  if (n == 0) return;
  bytes._Resize(n);
  std::memcpy(bytes.items, memory.GetBuffer(), static_cast<size_t>(n));
  bytes.count = n;
}

int KXSettings::_Save(KXString const& name) {
  KXFilePath path = GetPath(name);
  KXTList<char> bytes;
  _Serialize(bytes);
  if (_userCopyFailed) {
    if (bytes == _asLoaded) return 0;  // unchanged: the bad copy stays as it is
    if (path.IsFile() && KXFilePath::Move(path, WithSuffix(path, u".bad"))) return 1;
    _userCopyFailed = 0;
    _asLoaded.RemoveAll();
  }
  if (IsEmpty()) return path.IsFile() ? path.Delete() : 0;

  KXStreamBufferConst content(bytes.items, static_cast<unsigned>(bytes.count));
  {
    KXStreamFile existing;
    if (path.IsFile() && existing.OpenRead(path) == 0) {
      int difference;
      if (KXStream::CompareContent(content, existing, difference) == 0 && difference == 0) return 0;
    }
  }
  if (content.SetPos64(0)) return 1;
  KXStreamFile file;
  if (file.OpenWriteAtomic(path)) return 1;
  if (content.CopyTo(file)) {
    file.Abandon();  // the user's copy is never replaced by a partly written one
    return 1;
  }
  return file.Close();
}

int KXSettings::SaveAll() {
  if (!KXSettingsWriteEnable) return 0;
  int result = 0;
  KXTDictionary<KXString, KXTPointer<KXSettings>>& all = GetAll();
  for (KXInteger i = 0; i < all.GetCount(); ++i) {
    if (all.ValueAt(i)->_Save(all.KeyAt(i))) {
      KXError::SetApplicativeError(kSource, __LINE__, "SaveAll.Failed") << all.KeyAt(i);
      result = 1;
    }
  }
  return result;
}
