#pragma once
// KXLocaleServices: the locale dictionaries of user-visible texts, one per
// name and language, read on first use and cached, and the choice of the
// language: the "-Locale" option (SetLanguage), else the environment
// variable KXLang, else the setting "Lang" of the settings set "Locale",
// else the system's preferred languages (LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG: French when the first begins with "fr", else English). Only the
// known languages, "English" and "French", are ever taken.
//
// A dictionary name is a path: its folder ("#NLS", the resource folder of
// dictionaries, when it has none) and its last part. The file is looked for
// in the language's subfolder, then in the folder itself: "#NLS/French/
// KXStreamFile.txt", then "#NLS/KXStreamFile.txt". A file holds UTF-8 lines
// "key=value"; "\n" in a value is a line break; lines without "=" are
// comments. A missing file is no error: its texts fall back to the callers'
// defaults.

#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTList.h"

class KXStream;

class KXLocaleServices {
 public:
  /// The current language, chosen on first use. Returns 0.
  static int GetLanguage(KXString& language);
  /// Makes a known language current; when it changes, stores it as the
  /// setting "Lang" of "Locale" and drops the cached dictionaries. 0, or 1
  /// with "SetLanguage.UnknownLanguage" (nothing changes).
  [[nodiscard]] static int SetLanguage(KXString const& language);
  /// Appends the known languages. Returns 0.
  static int GetLanguages(KXTList<KXString>& languages);
  /// The display label of a language; empty for an unknown one.
  static KXString GetLanguageLabel(KXString const& language);
  /// The dictionary of that name (never null; empty when no file is found).
  static KXTDictionary<KXString, KXString>& GetDico(KXString const& name);
  /// Reads the lines of a dictionary file in the code page into dictionary.
  /// Returns 0.
  static int LoadNLS(KXStream& stream, KXTDictionary<KXString, KXString>& dictionary, KXCP codePage);
  /// Drops every cached dictionary; the next GetDico reads the files again.
  static void RemoveAllDicos();
  /// Forgets the current language, so that the next GetLanguage chooses it
  /// again (for tests).
  static void _ResetLanguage();

  /// The current language; empty until chosen.
  static KXString _Lang;
};
