#pragma once
// KXSettings: a named set of typed values (strings, string lists, integers,
// floats and XML fragments) kept between runs. A set is named by a domain
// and an instance ("Network" and "Server" make "Network_Server"). It is read
// once, on first use, from the defaults shipped with the program (the
// resource folder's "Settings"), then from the user's own copy
// ($XDG_CONFIG_HOME/Kexvaldrion/Settings), whose values win. SaveAll writes
// every set back to the user's copy at exit, atomically, and only when its
// bytes changed.
//
// A user copy that could not be read or parsed is never replaced by what
// little was read from it: it is left alone while the set is unchanged, and
// kept beside the new copy with ".bad" appended once a value changes.
//
// The file: UTF-8 XML on one line with the declaration; root "Setting";
// children "String", "StringList" (items as "String" children), "Integer",
// "Float" and "XML" (the fragment as its child), each with the setting's
// name in the attribute "Name".

#include "KXFilePath.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTList.h"
#include "KXTPointer.h"
#include "KXXmlDom.h"

class KXSettings {
 public:
  KXTDictionary<KXString, KXString> strings;
  KXTDictionary<KXString, KXTList<KXString>> stringLists;
  KXTDictionary<KXString, KXInteger> integers;
  KXTDictionary<KXString, KXFloat> floats;
  KXTDictionary<KXString, KXXmlDom> xml;

  /// An empty set.
  KXSettings() = default;
  /// The set of that domain and instance, read from the defaults and then the
  /// user's copy when reading is enabled. A missing or unreadable file is
  /// skipped; the construction never fails.
  KXSettings(KXString const& domain, KXString const& instance);
  /// Copies the five dictionaries.
  KXSettings(KXSettings const& other);
  KXSettings& operator=(KXSettings const& other);

  /// The set of that domain and instance, loaded on first use. The set stays
  /// at its address until the program ends.
  static KXSettings* GetSettings(KXString const& domain, KXString const& instance);

  /// Applies a "Setting" element: strings, integers, floats and fragments
  /// replace, string list items are appended. 0, or 1 with
  /// "Unstream.BadFormat" (wrong root, or a child of another name; the
  /// children before it stay applied).
  [[nodiscard]] int Unstream(KXXmlDom const& dom);
  /// Replaces dom by the "Setting" element of this set. Returns 0.
  int Stream(KXXmlDom& dom) const;
  /// Whether all five dictionaries are empty.
  bool IsEmpty() const;

  /// The user's copy of a set ("Settings" folder created when missing).
  static KXFilePath GetPath(KXString const& name);
  /// Writes every loaded set, in loading order: 0, or 1 when a file could
  /// not be written, moved aside or deleted (the other sets are still saved).
  [[nodiscard]] static int SaveAll();

  /// The loaded sets by name, in loading order.
  static KXTDictionary<KXString, KXTPointer<KXSettings>>& GetAll();
  /// Drops every loaded set without saving it (for tests).
  static void _UnloadAll();
  /// The folder of the defaults; empty (the start value) means the resource
  /// folder's "Settings".
  static KXFilePath _defaultsFolder;

  static KXString const _Setting, _Name, _String, _StringList, _Integer, _Float, _XML, _Domain;

 private:
  /// Reads one file into the set: 0 when it was applied whole or is
  /// missing, 1 when it could not be opened, parsed or applied.
  [[nodiscard]] int _Load(KXFilePath const& path);
  /// The set as the bytes of its file.
  void _Serialize(KXTList<char>& bytes) const;
  /// Writes the set to its user copy: 0 or 1.
  [[nodiscard]] int _Save(KXString const& name);

  /// Set when the user's copy exists but did not load.
  int _userCopyFailed = 0;
  /// The bytes of the set as loaded, kept while the user's copy is bad.
  KXTList<char> _asLoaded;
};

/// Whether sets are read from their files ("-SettingsNoRead" clears it).
extern int KXSettingsReadEnable;
/// Whether SaveAll writes ("-SettingsNoWrite" clears it).
extern int KXSettingsWriteEnable;
