#include "KXStreamAccess.h"

#include "KXError.h"
#include "KXFactories.h"
#include "KXFilePath.h"
#include "KXProcess.h"
#include "KXSettings.h"
#include "KXStream.h"
#include "KXStreamAccessListener.h"
#include "KXStreamFactory.h"

KXTHashtable<R<KXStreamAccessListener>> KXStreamAccess::_listeners;
KXTDictionary<KXString, KXString> KXStreamAccessFilters;
KXTDictionary<KXString, KXString> KXStreamAccessUnfilters;
KXStringIndex KXStreamAccessFiltersIndex;
KXStringIndex KXStreamAccessUnfiltersIndex;
int KXStreamAccessRedirect = 1;
int KXStreamAccessIndexed = 0;

namespace {

char const kSource[] = "KX.System.IO/Sources/KXStreamAccess";

// The listeners alive now, copied so that a listener may leave while told.
KXTList<KXStreamAccessListener*> Listeners() {
  KXTList<KXStreamAccessListener*> live;
  for (KXInteger i = 0; i < KXStreamAccess::_listeners.GetCount(); ++i)
    if (KXStreamAccessListener* l = KXStreamAccess::_listeners.At(i).Get()) live.Add(l);
  return live;
}

// Parses the filtered name; on failure no listener is told.
int Resolve(KXString const& name, KXString& protocol, KXString& rest, R<KXStreamFactory>& factory) {
  return KXStreamAccess::Parse(KXStreamAccess::Filter(name), protocol, rest, factory);
}

KXString Redirect(KXString const& name, KXTDictionary<KXString, KXString> const& table, KXStringIndex const& index) {
  KXString n = name;
  n.Replace(u'\\', u'/');
  KXStreamAccessBuildIndex();
  KXString start = index.GetStart(n);
  if (start.IsEmpty()) {
    int found;
    KXString const* folder = table.Get(n + u"/", found);
    return found ? folder->SubKXString(0, folder->Length() - 1) : n;
  }
  return table.Get(start) + n.SubKXString(start.Length());
}

void AddRedirection(KXString const& from, KXString const& to) {
  KXStreamAccessFilters.Set(from, to);
  KXStreamAccessUnfilters.Set(to, from);
}

KXTList<KXString> Keys(KXTDictionary<KXString, KXString> const& table) {
  KXTList<KXString> keys;
  for (KXInteger i = 0; i < table.GetCount(); ++i) keys.Add(table.KeyAt(i));
  return keys;
}

// Whether a segment means the parent folder, also when its dots are
// percent-encoded.
bool IsParentSegment(KXString segment) {
  segment.ToUpper();
  segment.Replace(KXString(u"%2E"), KXString(u"."));
  return segment == u"..";
}

}  // namespace

KXTDictionary<KXString, R<KXStreamFactory>>& KXStreamAccess::GetFactories() {
  static auto* table = new KXTDictionary<KXString, R<KXStreamFactory>>;
  static auto* owners = new KXTList<KXObjectCounterHandler<KXStreamFactory>>;
  static int toLoad = 1;
  if (toLoad) {
    toLoad = 0;
    KXTList<KXString> names;
    KXStreamFactoryFactoryEnum(names);
    for (KXString const& name : names) {
      KXObject* made = KXStreamFactoryFactory(name);
      if (!made) continue;
      R<KXStreamFactory> factory;
      factory.SafeSet(made);
      KXTList<KXString> prefixes;
      if (!factory.Get() || factory->GetProtocols(prefixes)) {
        delete made;
        continue;
      }
      owners->Add(KXObjectCounterHandler<KXStreamFactory>(factory.Get()));
      for (KXString const& prefix : prefixes) table->Set(prefix, factory);
    }
  }
  return *table;
}

int KXStreamAccess::Parse(KXString const& name, KXString& protocol, KXString& rest, R<KXStreamFactory>& factory) {
  KXTDictionary<KXString, R<KXStreamFactory>>& table = GetFactories();
  for (KXInteger i = 0; i < table.GetCount(); ++i) {
    if (name.BeginWith(table.KeyAt(i))) {
      protocol = table.KeyAt(i);
      rest = name.SubKXString(protocol.Length());
      factory = table.ValueAt(i);
      return 0;
    }
  }
  rest = name;
  protocol = u"file://";
  factory = table.Get(protocol);
  if (factory.Get()) return 0;
  KXError::SetNonSystemError(kSource, __LINE__, "Parse.UnkownProtocol") << name;
  return 1;
}

int KXStreamAccess::GetStream(KXString const& name, R<KXStream>& stream, R<KXStreamCallback> const& callback) {
  KXString protocol, rest;
  R<KXStreamFactory> factory;
  if (Resolve(name, protocol, rest, factory)) return 1;
  int result = factory->OpenRead(protocol, rest, stream, callback);
  for (KXStreamAccessListener* l : Listeners()) {
    if (result == 0)
      l->OnGetStream(name, stream);
    else
      l->OnError(KXError::GetLastError());
  }
  return result;
}

int KXStreamAccess::Write(KXString const& name, KXStream& source) {
  KXString protocol, rest;
  R<KXStreamFactory> factory;
  if (Resolve(name, protocol, rest, factory)) return 1;
  return factory->Write(protocol, rest, source);
}

int KXStreamAccess::Delete(KXString const& name) {
  KXString protocol, rest;
  R<KXStreamFactory> factory;
  if (Resolve(name, protocol, rest, factory)) return 1;
  return factory->Delete(protocol, rest);
}

int KXStreamAccess::Rename(KXString const& from, KXString const& to) {
  KXString protocolFrom, restFrom, protocolTo, restTo;
  R<KXStreamFactory> factoryFrom, factoryTo;
  if (Parse(from, protocolFrom, restFrom, factoryFrom) || Parse(to, protocolTo, restTo, factoryTo)) return 1;
  if (protocolFrom != protocolTo) {
    KXError::SetNonSystemError(kSource, __LINE__, "Rename.NotSameProtocol") << from << to;
    return 1;
  }
  return factoryFrom->Rename(protocolFrom, restFrom, restTo);
}

int KXStreamAccess::GetStreams(KXString const& folder, KXTList<KXString>& names) {
  KXString protocol, rest;
  R<KXStreamFactory> factory;
  if (Resolve(folder, protocol, rest, factory)) return 1;
  KXInteger first = names.GetCount();
  if (factory->GetStreams(protocol, rest, names)) return 1;
  for (KXInteger i = first; i < names.GetCount(); ++i) names[i] = Unfilter(names[i]);
  for (KXStreamAccessListener* l : Listeners()) l->OnGetStreams(folder, names);
  return 0;
}

int KXStreamAccess::GetFolders(KXString const& folder, KXTList<KXString>& names) {
  KXString protocol, rest;
  R<KXStreamFactory> factory;
  if (Resolve(folder, protocol, rest, factory)) return 1;
  KXInteger first = names.GetCount();
  if (factory->GetFolders(protocol, rest, names)) return 1;
  for (KXInteger i = first; i < names.GetCount(); ++i) names[i] = Unfilter(names[i]);
  for (KXStreamAccessListener* l : Listeners()) l->OnGetFolders(folder, names);
  return 0;
}

int KXStreamAccess::Search(KXString const& folder, KXString const& pattern, KXTList<KXString>& names) {
  KXString protocol, rest;
  R<KXStreamFactory> factory;
  if (Resolve(folder, protocol, rest, factory)) return 1;
  KXInteger first = names.GetCount();
  if (factory->Search(protocol, rest, pattern, names, 1)) return 1;
  for (KXStreamAccessListener* l : Listeners()) l->OnSearch(folder, pattern, names);
  for (KXInteger i = first; i < names.GetCount(); ++i) names[i] = Unfilter(names[i]);
  return 0;
}

int KXStreamAccess::GetCanonicalName(KXString& name) {
  if (name.IsEmpty()) return 0;
  KXString n = name;
  n.Replace(u'\\', u'/');
  n.Replace(KXString(u"/./"), KXString(u"/"));
  while (n.Length() > 0 && n.EndWith(KXString(u"/"))) n = n.SubKXString(0, n.Length() - 1);
  KXString protocol, rest;
  R<KXStreamFactory> factory;
  if (Resolve(n, protocol, rest, factory)) return 1;
  if (factory->GetCanonicalName(protocol, rest)) return 1;
  name = Unfilter(protocol + rest);
  return 0;
}

int KXStreamAccess::GetLastModificationDate(KXString const& name, KXTime& date) {
  KXString protocol, rest;
  R<KXStreamFactory> factory;
  if (Resolve(name, protocol, rest, factory)) return 1;
  return factory->GetLastModificationDate(protocol, rest, date);
}

KXString KXStreamAccess::Filter(KXString const& name) {
  return Redirect(name, KXStreamAccessFilters, KXStreamAccessFiltersIndex);
}

KXString KXStreamAccess::Unfilter(KXString const& name) {
  return Redirect(name, KXStreamAccessUnfilters, KXStreamAccessUnfiltersIndex);
}

int KXStreamAccess::AddListener(R<KXStreamAccessListener> const& listener) {
  _listeners.Insert(listener);
  return 0;
}

int KXStreamAccess::RemoveListener(R<KXStreamAccessListener> const& listener) {
  _listeners.Remove(listener);
  return 0;
}

int KXStreamAccess::CheckConfined(char16_t const* units, KXInteger length, KXString const& allowedPrefix) {
  for (KXInteger i = 0; i < length; ++i) {
    if (units[i] == 0) {
      KXError::SetNonSystemError(kSource, __LINE__, "Confine.ZeroCharacter")
          << KXString(units, i) << allowedPrefix;
      return 1;
    }
  }
  KXString name(units, length);
  KXString separated = name;
  separated.Replace(u'\\', u'/');
  KXTList<KXString> segments;
  separated.Split(segments, u'/');
  for (KXString const& segment : segments) {
    if (IsParentSegment(segment)) {
      KXError::SetNonSystemError(kSource, __LINE__, "Confine.ParentSegment") << name << allowedPrefix;
      return 1;
    }
  }
  bool inside = !allowedPrefix.IsEmpty() && name.BeginWith(allowedPrefix);
  if (inside && !allowedPrefix.EndWith(KXString(u"/"))) {
    char16_t next = name.Get()[allowedPrefix.Length()];
    inside = next == 0 || next == u'/';
  }
  if (!inside) {
    KXError::SetNonSystemError(kSource, __LINE__, "Confine.OutsidePrefix") << name << allowedPrefix;
    return 1;
  }
  return 0;
}

int KXStreamAccess::CheckConfined(KXString const& name, KXString const& allowedPrefix) {
  return CheckConfined(name.Get(), name.Length(), allowedPrefix);
}

int KXStreamAccess::GetStreamConfined(KXString const& name, KXString const& allowedPrefix, R<KXStream>& stream,
                                      R<KXStreamCallback> const& callback) {
  if (CheckConfined(name, allowedPrefix)) return 1;
  return GetStream(name, stream, callback);
}

int KXStreamAccess::WriteConfined(KXString const& name, KXString const& allowedPrefix, KXStream& source) {
  if (CheckConfined(name, allowedPrefix)) return 1;
  return Write(name, source);
}

int KXStreamAccessCleanIndex() {
  KXStreamAccessIndexed = 0;
  return 0;
}

int KXStreamAccessBuildIndex() {
  if (KXStreamAccessIndexed) return 0;
  KXStreamAccessIndexed = 1;
  if (!KXStreamAccessRedirect) return 0;
  KXErrorKeepScope keep;

  // Local copies of repository folders: "name:url" entries whose folder
  // exists under the documents folder's "CM-Connexions".
  KXTList<KXString> locals, urls;
  if (KXSettings* settings = KXSettings::GetSettings(KXString(u"KXCtrlStreamFilter"), KXString())) {
    KXTList<KXString> const& entries = settings->stringLists.Get(KXString(u"Connexions"));
    for (KXString const& entry : entries) {
      KXInteger colon = entry.Find(u':');
      if (colon < 0) continue;
      KXString name = entry.SubKXString(0, colon);
      KXString url = entry.SubKXString(colon + 1);
      KXString path = url.SubKXString(16);
      path.Replace(u'/', u'-');
      KXFilePath local = KXFilePath::GetMyDocuments() + KXString(u"CM-Connexions") + (name + u"-" + path);
      if (!local.IsDirectory()) continue;
      locals.Add(KXString(local) + u"/");
      urls.Add(url + u"/");
    }
  }

  KXStreamAccessFilters.RemoveAll();
  KXStreamAccessUnfilters.RemoveAll();
  for (KXInteger i = 0; i < locals.GetCount(); ++i) {
    KXStreamAccessUnfilters.Set(locals[i], urls[i]);
    KXStreamAccessUnfilters.Set(KXString(u"file://") + locals[i], urls[i]);
    KXStreamAccessFilters.Set(urls[i], locals[i]);
  }

  KXString workspace;
  if (KXSettings* tools = KXSettings::GetSettings(KXString(u"Dev"), KXString(u"Tools")))
    workspace = tools->strings.Get(KXString(u"workspace"));
  if (workspace.IsEmpty() && KXProcess::GetWorkspace(workspace, KXProcess::GetMainExecutable()))
    workspace = KXString();
  if (workspace == u"Production_Dorvelmia_Dressing") {
    AddRedirection(KXString(u"kxcm://doc/name/Applications/Dorvelmia/"),
                   KXString(u"kxcm://doc/name/Applications/Dorvelmia201105/"));
    AddRedirection(KXString(u"kxcm://doc/name/Resources/Planning/Dressing/"),
                   KXString(u"kxcm://doc/name/Resources/Planning/Dressing201105/"));
    AddRedirection(KXString(u"kxcm://doc/name/Resources/2 Furnitures/"),
                   KXString(u"kxcm://doc/name/Resources/2 Furnitures201105/"));
  } else if (workspace == u"Production_Dorvelmia") {
    AddRedirection(KXString(u"kxcm://doc/name/Resources/Planning/Kitchen 1/"),
                   KXString(u"kxcm://doc/name/Resources/Planning/Kitchen 1201105/"));
    AddRedirection(KXString(u"kxcm://doc/name/Resources/2 Furnitures/"),
                   KXString(u"kxcm://doc/name/Resources/2 Furnitures201105/"));
  }

  // The standard PDF fonts' metrics and the glyph list are built in until
  // the content repository serves them.
  AddRedirection(KXString(u"kxcm://doc/name/Resources/Fonts/"), KXString(u"#Fonts/"));

  KXStreamAccessFiltersIndex.Create(Keys(KXStreamAccessFilters));
  KXStreamAccessUnfiltersIndex.Create(Keys(KXStreamAccessUnfilters));
  return 0;
}
