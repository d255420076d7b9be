#include "KXError.h"

#include <cerrno>
#include <cstring>

namespace {

struct ThreadErrors {
  KXError list;
  KXInteger reentry = 0;
};

ThreadErrors& Current() {
  thread_local ThreadErrors errors;
  return errors;
}

KXStringFormater& Discard() {
  static KXStringFormater* discard = new KXStringFormater;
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

// The dictionary of a source path: its last component without extension.
KXString DictionaryName(char const* source) {
  KXString path = KXString::ConvertCP(source ? source : "", KXCP_UTF8);
  KXInteger slash = path.ReverseFind(u'/');
  KXString name = slash >= 0 ? path.SubKXString(slash + 1) : path;
  KXInteger dot = name.ReverseFind(u'.');
  return dot >= 0 ? name.SubKXString(0, dot) : name;
}

}  // namespace

void (*KXError::_display)(KXError const&) = &KXError::DefaultDisplay;

KXError& KXError::GetLastError() { return Current().list; }

KXInteger& KXError::GetReentry() { return Current().reentry; }

KXStringFormater& KXError::SetNonSystemError(char const* source, int line, char const* key) {
  return Record(source, line, key, true);
}

KXStringFormater& KXError::SetSystemError(char const* source, int line, char const* key) {
  int number = errno;
  KXStringFormater& f = SetNonSystemError(source, line, key);
  char buffer[256];
  char const* text = strerror_r(number, buffer, sizeof buffer);
  f << KXString::ConvertCP(text, KXCP_UTF8);
  return f;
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
  KXInteger& reentry = GetReentry();
  ++reentry;
  for (Error const& e : _errors) {
    KXString dico = DictionaryName(e.source);
    KXString key = KXString(u"Error.") + KXString::ConvertCP(e.key ? e.key : "", KXCP_UTF8);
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
  --reentry;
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
  KXInteger& reentry = GetReentry();
  ++reentry;
  if (_display) _display(*this);
  --reentry;
}

void KXError::SetDisplay(void (*display)(KXError const&)) { _display = display; }

void KXError::DefaultDisplay(KXError const& error) {
  KXTList<KXString> messages;
  error.GetErrorStack(messages);
}

char const* KXError::GetConstString(KXString const& text) {
  if (text.IsEmpty()) return nullptr;
  static auto* interned = new KXTDictionary<KXString, KXTList<char>>;
  int found;
  KXTList<char>* bytes = interned->GetCreate(text, found);
  if (!found) {
    text.ToUTF8(*bytes);
    if (bytes->count > 1023) bytes->count = 1023;  // chars need no destruction
    bytes->Add('\0');
  }
  return bytes->items;
}
