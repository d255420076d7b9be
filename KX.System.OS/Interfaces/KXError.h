#pragma once
// KXError: the per-thread error list. An operation that fails records the
// reason with SetNonSystemError (which starts a new list) and returns 1; each
// caller on the way up may add its context with SetApplicativeError. The
// list turns into readable messages through the locale dictionary named after
// the reporting source file ("Error." + key), with a fixed fallback text.

#include "KXString.h"
#include "KXStringFormater.h"
#include "KXTList.h"

class KXXmlDom;

class KXError {
 public:
  struct Error {
    /// Path of the reporting source, as "KX.System.Data/Sources/KXString".
    char const* source = nullptr;
    KXInteger line = -1;
    /// The error key, as "Start.AlreadStarted".
    char const* key = nullptr;
    KXStringFormater arguments;

    Error() = default;
    Error(Error const& other);
    Error& operator=(Error const& other);
    /// Makes source and key the entry's own copies of the texts (for entries
    /// read from XML, whose texts would otherwise have to live forever).
    void Own(KXString const& sourceText, KXString const& keyText);

   private:
    KXTList<char> _ownSource, _ownKey;
  };

  KXTList<Error> _errors;

  /// The calling thread's list, created on first use.
  static KXError& GetLastError();
  /// Starts a new error: clears the thread's list and appends one entry.
  static KXStringFormater& SetNonSystemError(char const* source, int line, char const* key);
  /// As SetNonSystemError, with the system's text for errno as argument 1.
  static KXStringFormater& SetSystemError(char const* source, int line, char const* key);
  /// The system's text for an error number (strerror), decoded from UTF-8.
  static KXString GetSystemText(int errorNumber);
  /// Appends an entry without clearing: a caller's context on the way up.
  static KXStringFormater& SetApplicativeError(char const* source, int line, char const* key);

  /// Logs and displays the calling thread's list.
  static void Display();
  void DisplayError() const;
  static void SetDisplay(void (*display)(KXError const&));
  static void DefaultDisplay(KXError const& error);

  /// One identifier ("dictionary/Error.key") and one message per entry.
  void GetErrorStack(KXTList<KXString>& ids, KXTList<KXString>& messages) const;
  void GetErrorStack(KXTList<KXString>& messages) const;
  /// The first message, or "Unknown error".
  KXString GetShortMessage() const;

  KXInteger GetCount() const { return _errors.count; }
  Error const& operator[](KXInteger i) const { return _errors[i]; }
  /// Writes the list as a "KXError" element into the given element. Returns 0.
  int Stream(KXXmlDom& dom) const;
  /// Replaces the list by the one read from XML. Returns 0.
  int Unstream(KXXmlDom const& dom);

  /// The key of the first entry, or null.
  char const* GetFirstKey() const { return _errors.count ? _errors[0].key : nullptr; }
  /// Whether any entry has this key.
  bool HasKey(char const* key) const;
  void Clear() { _errors.RemoveAll(); }

  /// The thread's re-entry counter; while non-zero nothing is recorded.
  static KXInteger& GetReentry();
  /// A lasting UTF-8 copy of a text, interned process-wide; null for empty.
  static char const* GetConstString(KXString const& text);

  static void (*_display)(KXError const&);
};

/// Shows the first message on standard error, after "## Error reported:".
void KXMainErrorDisplayConsole(KXError const& error);
/// Hook of the window display (a message box titled "Error"), installed by the
/// user interface; until then errors shown this way go to the console.
extern void (*KXMainErrorDisplayWindowsHook)(KXString const& message);
/// Shows the first message in a message box titled "Error".
void KXMainErrorDisplayWindows(KXError const& error);
/// Hook that writes an error record to the event log, installed by the log.
extern void (*KXErrorLogHook)(KXError const& error);

/// While it lives, nothing is recorded in the thread's error list: for work
/// whose failures are expected and must not replace what a caller reports.
class KXErrorQuietScope {
 public:
  KXErrorQuietScope() { ++KXError::GetReentry(); }
  ~KXErrorQuietScope() { --KXError::GetReentry(); }
  KXErrorQuietScope(KXErrorQuietScope const&) = delete;
  KXErrorQuietScope& operator=(KXErrorQuietScope const&) = delete;
};

/// Puts the thread's error list back, at its end, as it was at its start:
/// for work whose failures are silent but whose callees record them.
class KXErrorKeepScope {
 public:
  KXErrorKeepScope() : _kept(KXError::GetLastError()) {}
  ~KXErrorKeepScope() { KXError::GetLastError() = _kept; }
  KXErrorKeepScope(KXErrorKeepScope const&) = delete;
  KXErrorKeepScope& operator=(KXErrorKeepScope const&) = delete;

 private:
  KXError _kept;
};
