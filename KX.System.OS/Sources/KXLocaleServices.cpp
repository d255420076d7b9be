#include "KXLocaleServices.h"

#include <cstdlib>

#include "KXError.h"
#include "KXFilePath.h"
#include "KXObject.h"
#include "KXSettings.h"
#include "KXStreamBufferRsc.h"
#include "KXStreamFile.h"
#include "KXStreamReader.h"

KXString KXLocaleServices::_Lang;

namespace {

char const kSource[] = "KX.System.OS/Sources/KXLocaleServices";

typedef KXTDictionary<KXString, KXString> Dico;

// The cached dictionaries by name, owned. It is never destroyed, so that
// texts can still be looked up while the program ends.
class DicosContainer {
 public:
  KXTDictionary<KXString, KXTPointer<Dico>> dicos;

  void RemoveAll() {
    for (KXInteger i = 0; i < dicos.GetCount(); ++i) delete dicos.ValueAt(i).p;
    dicos.RemoveAll();
  }
  ~DicosContainer() { RemoveAll(); }
};

DicosContainer& Dicos() {
  static auto* container = new DicosContainer;
  return *container;
}

bool IsKnown(KXString const& language) { return language == u"English" || language == u"French"; }

KXSettings* LocaleSettings() { return KXSettings::GetSettings(u"Locale", KXString::Null); }

// The system's preferred language as gettext orders the variables: the first
// entry of LANGUAGE, else LC_ALL, LC_MESSAGES, LANG.
KXString SystemLanguage() {
  char const* const variables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  for (char const* variable : variables) {
    char const* value = std::getenv(variable);
    if (!value || !*value) continue;
    return value[0] == 'f' && value[1] == 'r' ? KXString(u"French") : KXString(u"English");
  }
  return u"English";
}

// Opens a dictionary file: "#" names a built-in resource, anything else a
// local file. Dictionaries are opened directly rather than through the
// stream access registry, so that error texts can be read before (and
// without) the registry's factories being set up.
KXStream* OpenDictionaryFile(KXString const& path) {
  if (path.BeginWith(u"#")) {
    KXStreamBufferRsc* resource = new KXStreamBufferRsc;
    if (resource->Open(path.SubKXString(1)) == 0) return resource;
    delete resource;
    return nullptr;
  }
  KXFilePath file(path.BeginWith(u"file://") ? path.SubKXString(7) : path);
  if (!file.IsFile()) return nullptr;
  KXStreamFile* stream = new KXStreamFile;
  if (stream->OpenRead(file) == 0) return stream;
  delete stream;
  return nullptr;
}

}  // namespace

int KXLocaleServices::GetLanguage(KXString& language) {
  if (_Lang.IsEmpty()) {
    KXErrorQuietScope quiet;
    KXString saved = LocaleSettings()->strings.Get(u"Lang");
    char const* environment = std::getenv("KXLang");
    KXString chosen = environment ? KXString::ConvertCP(environment, KXCP_UTF8) : KXString();
    if (!IsKnown(chosen)) chosen = saved;
    if (!IsKnown(chosen)) chosen = SystemLanguage();
    _Lang = chosen;
  }
  language = _Lang;
  return 0;
}

int KXLocaleServices::SetLanguage(KXString const& language) {
  if (!IsKnown(language)) {
    KXError::SetNonSystemError(kSource, __LINE__, "SetLanguage.UnknownLanguage") << language;
    return 1;
  }
  if (language == _Lang) return 0;
  _Lang = language;
  {
    KXErrorQuietScope quiet;
    LocaleSettings()->strings.Set(u"Lang", language);
  }
  RemoveAllDicos();
  return 0;
}

int KXLocaleServices::GetLanguages(KXTList<KXString>& languages) {
  languages.Add(KXString(u"English"));
  languages.Add(KXString(u"French"));
  return 0;
}

KXString KXLocaleServices::GetLanguageLabel(KXString const& language) {
  static auto* labels = [] {
    auto* l = new Dico;
    l->Set(u"English", u"English");
    l->Set(u"French", u"Francais");
    return l;
  }();
  return labels->Get(language);
}

KXTDictionary<KXString, KXString>& KXLocaleServices::GetDico(KXString const& name) {
  int found;
  KXTPointer<Dico>* slot = Dicos().dicos.GetCreate(name, found);
  if (found) return **slot;
  Dico* dico = new Dico;
  *slot = dico;

  KXErrorQuietScope quiet;
  KXString language;
  (void)GetLanguage(language);
  KXFilePath path(name);
  KXString folder = path.dirname();
  if (folder.IsEmpty()) folder = u"#NLS";
  KXString last = path.basename();
  KXString const candidates[] = {folder + u"/" + language + u"/" + last + u".txt", folder + u"/" + last + u".txt"};
  for (KXString const& candidate : candidates) {
    KXObjectDeleteHandler<KXStream> stream(OpenDictionaryFile(candidate));
    if (!stream.Get()) continue;
    (void)LoadNLS(*stream, *dico, KXCP_UTF8);
    break;
  }
  return *dico;
}

int KXLocaleServices::LoadNLS(KXStream& stream, KXTDictionary<KXString, KXString>& dictionary, KXCP codePage) {
  KXErrorQuietScope quiet;
  KXStreamReader reader(codePage);
  reader.SetStream(R<KXStream>(&stream));
  KXTList<char> bytes;
  bool first = true;
  auto take = [&] {
    if (bytes.count == 0) return;
    // A line that does not decode reads as empty and is skipped.
    KXString line = KXString::FromBytes(bytes.items, bytes.count, codePage);
    bytes.RemoveAll();
    if (first && line.Length() && line.Get()[0] == 0xFEFF) line = line.SubKXString(1);
    first = false;
    KXInteger equal = line.Find(u'=');
    if (equal < 0) return;
    KXString value = line.SubKXString(equal + 1);
    value.Replace(KXString(u"\\n"), KXString(u"\n"));
    dictionary.Set(line.SubKXString(0, equal), value);
  };
  for (;;) {
    unsigned char c;
    unsigned done = 0;
    if (reader.Read(&c, 1, done) || done == 0) break;
    if (c == '\n' || c == '\r')
      take();
    else
      bytes.Add(static_cast<char>(c));
  }
  take();
  return 0;
}

void KXLocaleServices::RemoveAllDicos() { Dicos().RemoveAll(); }

void KXLocaleServices::_ResetLanguage() { _Lang = KXString(); }
