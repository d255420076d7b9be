#include "KXError.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "KXMainThreadSection.h"
#include "KXTThreadValue.h"
#include "KXXmlDom.h"

void (*KXMainErrorDisplayWindowsHook)(KXString const& message) = nullptr;
void (*KXErrorLogHook)(KXError const& error) = nullptr;

namespace {

// The thread values live for the whole process: errors are recorded until
// the last thread ends.
KXTThreadValue<KXError>& ErrorLists() {
  static auto* lists = new KXTThreadValue<KXError>(true);
  return *lists;
}

KXTThreadValue<KXInteger>& ReentryCounters() {
  static auto* counters = new KXTThreadValue<KXInteger>(true);
  return *counters;
}

KXStringFormater& Discard() {
  static auto* discard = new KXStringFormater;
  discard->GetList().RemoveAll();
  return *discard;
}

KXStringFormater& Record(char const* source, int line, char const* key, bool clear) {
  KXInteger& reentry = KXError::GetReentry();
  if (reentry) return Discard();
  ++reentry;
  KXError& list = KXError::GetLastError();
  if (clear) list._errors.RemoveAll();
  KXError::Error* e = list._errors.Add();
  e->source = source;
  e->line = line;
  e->key = key;
  --reentry;
  return e->arguments;
}

KXString Text(char const* utf8) { return KXString::ConvertCP(utf8 ? utf8 : "", KXCP_UTF8); }

// The dictionary of a source path: its last component without extension.
KXString DictionaryName(char const* source) {
  KXString path = Text(source);
  KXInteger slash = path.ReverseFind(u'/');
  KXString name = slash >= 0 ? path.SubKXString(slash + 1) : path;
  KXInteger dot = name.ReverseFind(u'.');
  return dot >= 0 ? name.SubKXString(0, dot) : name;
}

// Copies a text into an owned buffer and returns it, or null for an empty text.
char const* CopyInto(KXTList<char>& own, KXString const& text) {
  own.RemoveAll();
  if (text.IsEmpty()) return nullptr;
  text.ToUTF8(own);
  own.Add('\0');
  return own.items;
}

char const* Repoint(char const* p, KXTList<char> const& from, KXTList<char>& to) {
  if (p && from.count && p == from.items) return to.items;
  return p;
}

}  // namespace

KXError::Error::Error(Error const& other)
    : source(other.source),
      line(other.line),
      key(other.key),
      arguments(other.arguments),
      _ownSource(other._ownSource),
      _ownKey(other._ownKey) {
  source = Repoint(source, other._ownSource, _ownSource);
  key = Repoint(key, other._ownKey, _ownKey);
}

KXError::Error& KXError::Error::operator=(Error const& other) {
  if (this != &other) {
    line = other.line;
    arguments = other.arguments;
    _ownSource = other._ownSource;
    _ownKey = other._ownKey;
    source = Repoint(other.source, other._ownSource, _ownSource);
    key = Repoint(other.key, other._ownKey, _ownKey);
  }
  return *this;
}

void KXError::Error::Own(KXString const& sourceText, KXString const& keyText) {
  source = CopyInto(_ownSource, sourceText);
  key = CopyInto(_ownKey, keyText);
}

void (*KXError::_display)(KXError const&) = &KXError::DefaultDisplay;

KXError& KXError::GetLastError() { return *ErrorLists().Value(); }

KXInteger& KXError::GetReentry() { return *ReentryCounters().Value(); }

KXStringFormater& KXError::SetNonSystemError(char const* source, int line, char const* key) {
  return Record(source, line, key, true);
}

KXString KXError::GetSystemText(int errorNumber) {
  char buffer[256];
  return Text(strerror_r(errorNumber, buffer, sizeof buffer));
}

KXStringFormater& KXError::SetSystemError(char const* source, int line, char const* key) {
  int number = errno;
  return SetNonSystemError(source, line, key) << GetSystemText(number);
}

KXStringFormater& KXError::SetApplicativeError(char const* source, int line, char const* key) {
  return Record(source, line, key, false);
}

bool KXError::HasKey(char const* key) const {
  for (Error const& e : _errors)
    if (e.key && key && std::strcmp(e.key, key) == 0) return true;
  return false;
}

void KXError::GetErrorStack(KXTList<KXString>& ids, KXTList<KXString>& messages) const {
  KXErrorQuietScope quiet;
  for (Error const& e : _errors) {
    KXString dico = DictionaryName(e.source);
    KXString key = KXString(u"Error.") + Text(e.key);
    KXString const& text = KXString::GetNLS(dico, key, KXString::Null);
    KXString message;
    if (text.IsEmpty()) {
      message = KXString(u"Error [") + dico + u"/" + key + u"]";
      for (KXInteger i = 0; i < e.arguments.GetCount(); ++i)
        message += KXString(u"\nArgument #") + KXString::Format(i + 1) + u" [" + e.arguments[i] + u"]";
    } else {
      message = e.arguments.Format(text);
    }
    ids.Add(dico + u"/" + key);
    messages.Add(message);
  }
}

void KXError::GetErrorStack(KXTList<KXString>& messages) const {
  KXTList<KXString> ids;
  GetErrorStack(ids, messages);
}

KXString KXError::GetShortMessage() const {
  KXTList<KXString> messages;
  GetErrorStack(messages);
  return messages.count ? messages[0] : KXString(u"Unknown error");
}

void KXError::Display() { GetLastError().DisplayError(); }

void KXError::DisplayError() const {
  KXErrorQuietScope quiet;
  if (KXErrorLogHook) KXErrorLogHook(*this);
  if (_display) _display(*this);
}

void KXError::SetDisplay(void (*display)(KXError const&)) { _display = display; }

void KXError::DefaultDisplay(KXError const& error) {
  KXTList<KXString> messages;
  error.GetErrorStack(messages);
}

int KXError::Stream(KXXmlDom& dom) const {
  KXErrorQuietScope quiet;
  dom = KXXmlDom();
  dom.name = u"KXError";
  for (Error const& e : _errors) {
    KXXmlDom* element = dom.children.Add();
    element->name = u"Error";
    element->attributes.Set(KXString(u"Source"), Text(e.source));
    element->attributes.Set(KXString(u"Line"), KXString::Format(static_cast<int>(e.line)));
    element->attributes.Set(KXString(u"ID"), Text(e.key));
    for (KXInteger i = 0; i < e.arguments.GetCount(); ++i) {
      KXXmlDom* arg = element->children.Add();
      arg->name = u"Arg";
      arg->text = e.arguments[i];
    }
  }
  return 0;
}

int KXError::Unstream(KXXmlDom const& dom) {
  _errors.RemoveAll();
  for (KXXmlDom const& element : dom.children) {
    if (element.name != u"Error") continue;
    Error* e = _errors.Add();
    e->Own(element.GetAttribute(KXString(u"Source")), element.GetAttribute(KXString(u"ID")));
    e->line = element.GetAttribute(KXString(u"Line")).ToInt();
    for (KXXmlDom const& arg : element.children)
      if (arg.name == u"Arg") e->arguments << arg.text;
  }
  return 0;
}

char const* KXError::GetConstString(KXString const& text) {
  if (text.IsEmpty()) return nullptr;
  static auto* interned = new KXTDictionary<KXString, KXTList<char>>;
  int found;
  KXTList<char>* bytes = interned->GetCreate(text, found);
  if (!found) {
    KXString::UTF8 utf8(text);
    KXInteger n = utf8.Length() > 1023 ? 1023 : utf8.Length();
    for (KXInteger i = 0; i < n; ++i) bytes->Add(utf8.Get()[i]);
    bytes->Add('\0');
  }
  return bytes->items;
}

void KXMainErrorDisplayConsole(KXError const& error) {
  KXTList<KXString> messages;
  error.GetErrorStack(messages);
  KXTList<char> out;
  for (char const* p = "## Error reported:\n"; *p; ++p) out.Add(*p);
  if (messages.count) {
    KXTList<char> first;
    messages[0].ToUTF8(first);
    for (KXInteger i = 0; i < first.count && i < 1023; ++i) out.Add(first[i]);
    out.Add('\n');
  }
  KXMainThreadSafeScope safe;
  for (KXInteger done = 0; done < out.count;) {
    ssize_t n = write(2, out.items + done, static_cast<size_t>(out.count - done));
    if (n <= 0) break;
    done += static_cast<KXInteger>(n);
  }
}

void KXMainErrorDisplayWindows(KXError const& error) {
  KXTList<KXString> messages;
  error.GetErrorStack(messages);
  if (messages.count == 0) return;
  if (KXMainErrorDisplayWindowsHook) {
    KXMainThreadSafeScope safe;
    KXMainErrorDisplayWindowsHook(messages[0]);
  } else {
    KXMainErrorDisplayConsole(error);
  }
}
