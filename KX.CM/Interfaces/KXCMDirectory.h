#pragma once
// KXCMDirectory: the listing of a repository directory, entry name to
// document. Names are unique without regard to case (looked up upper-cased)
// and keep the case they were created with; each document has one entry at
// most. Entries keep the order they were added in, a removal moving the last
// entry into the freed place, and the stored form follows that order, so the
// same entries added in another order store other bytes.
//
// Stored form (little-endian): version 2, the file count and the file
// entries, the directory count and the directory entries; an entry is its
// name (UTF-16 units and one zero unit) and its document's 16 key bytes.
// Listings come from the repository service: reading refuses more than
// 1,000,000 entries and names longer than 4,096 units.

#include "KXCMDocument.h"
#include "KXObject.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTList.h"
#include "KXType.h"

class KXStream;

class KXCMDirectory : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// Bounds of a listing read from outside.
  static constexpr KXInteger kMaxEntries = 1000000;
  static constexpr KXInteger kMaxNameLength = 4096;

  KXCMDirectory() = default;
  ~KXCMDirectory() override;

  /// Adds an entry; an empty name or a null document adds nothing. 0, or 1
  /// with "Create.AlreadyExist" (key text, name) when the document or the
  /// name (in any case) is taken.
  [[nodiscard]] int Create(KXCMDocument const& document, KXString const& name);
  /// Removes the document's entry: 0, or 1 with "Remove.Unknown" (key text).
  [[nodiscard]] int Remove(KXCMDocument const& document);
  /// The document named so in any case; the null document when none.
  KXCMDocument GetID(KXString const& name) const;
  /// The stored name of the document's entry; empty when none.
  KXString GetName(KXCMDocument const& document) const;
  /// Append the directory (file) entries in entry order. Return 0.
  int GetDirs(KXTList<KXCMDocument>& list) const;
  int GetFiles(KXTList<KXCMDocument>& list) const;
  /// Merges theirs into this listing, base being the listing of the common
  /// ancestor, name by name: 0, or 1 with "AutoMerge.CreationConflict" (the
  /// entry's stored name) when both sides changed a name differently, this
  /// listing then unchanged.
  [[nodiscard]] int AutoMerge(KXCMDirectory const& theirs, KXCMDirectory const& base);

  /// Writes the stored form: 0, or 1 on the first failed write.
  [[nodiscard]] int Stream(KXStream& stream) const;
  /// Reads the stored form (versions 0 to 2): 0, or 1 with
  /// "Unstream.BadVersion" (the version), "Unstream.TooLarge" (the count or
  /// the name length) or the stream's error; the file entries read before a
  /// failure stay.
  [[nodiscard]] int Unstream(KXStream& stream);

  /// Entries in entry order: document to stored name.
  KXTDictionary<KXCMDocument, KXString> const& GetEntries() const { return _byDocument; }

 private:
  void _Add(KXCMDocument const& document, KXString const& name);
  /// Reads one entry's name, bounded.
  [[nodiscard]] static int _ReadName(KXStream& stream, KXString& name);
  /// Reads a section's count, bounded by the entries still allowed.
  [[nodiscard]] static int _ReadCount(KXStream& stream, KXInteger allowed, KXInteger& count);
  [[nodiscard]] int _StreamSection(KXStream& stream, int directories) const;

  KXTDictionary<KXString, KXCMDocument> _byName;
  KXTDictionary<KXCMDocument, KXString> _byDocument;
};
