#pragma once
// KXString: the one string type of the system, a copy-on-write sequence of
// UTF-16 code units with a cached hash (h * 31 + unit).
//
// The buffer is malloc'ed: a 32-bit reference count, a 32-bit cached hash (0
// means not computed yet), the units and a terminating zero unit. The length
// is not stored. An empty string is a null buffer. Counts are plain integers:
// strings are shared between threads only under the main-thread section, or
// when neither modified nor copied concurrently.

#include "KXTDictionary.h"
#include "KXTList.h"
#include "KXTypes.h"
#include "KXUTF8.h"

class KXStringFormater;

/// Code page selector of the conversions. Its underlying type is fixed, so
/// that any other value (which converts to an empty text) is a valid KXCP.
enum KXCP : KXInteger { KXCP_UTF8 = 0, KXCP_CP1252 = 1, KXCP_CP437 = 2, KXCP_MacRoman = 3 };

class KXString {
 public:
  struct Buffer {
    KXInteger refs;
    KXUInteger hash;
    char16_t units[1];
  };

  constexpr KXString() : _buffer(nullptr) {}
  KXString(KXString const& other) : _buffer(other._buffer) {
    if (_buffer) ++_buffer->refs;
  }
  KXString(KXString&& other) noexcept : _buffer(other._buffer) { other._buffer = nullptr; }
  KXString(char16_t const* text);
  KXString(char16_t const* text, KXInteger n);
  ~KXString() { _Release(); }

  KXString& operator=(KXString const& other);
  KXString& operator=(KXString&& other) noexcept;
  KXString& operator=(char16_t const* text);

  /// The units, or an empty text for a null string.
  char16_t const* Get() const { return _buffer ? _buffer->units : u""; }
  /// Number of units before the terminator.
  KXInteger Length() const;
  bool operator!() const { return _buffer == nullptr; }
  bool IsEmpty() const { return _buffer == nullptr || _buffer->units[0] == 0; }

  /// Makes the buffer private and able to hold n units; the unit at n becomes
  /// the terminator. Returns null for n = 0.
  char16_t* Write(KXInteger n);

  /// h = h * 31 + unit over the units, cached in the buffer; 0 for null.
  KXUInteger GetHash() const;

  bool operator==(KXString const& other) const;
  bool operator!=(KXString const& other) const { return !(*this == other); }
  bool operator==(char16_t const* text) const;
  bool operator!=(char16_t const* text) const { return !(*this == text); }
  bool operator<(KXString const& other) const { return Compare(other) < 0; }
  /// -1, 0 or 1 by unsigned unit; null below every non-null string.
  int Compare(KXString const& other) const;
  bool BeginWith(KXString const& prefix) const;
  bool EndWith(KXString const& suffix) const;

  /// Index of the first occurrence at or after start, or -1.
  KXInteger Find(KXString const& s, KXInteger start = 0) const;
  KXInteger Find(char16_t c, KXInteger start = 0) const;
  KXInteger ReverseFind(char16_t c) const;
  /// count units from start; count -1 (or past the end) takes the rest.
  KXString SubKXString(KXInteger start, KXInteger count = -1) const;
  void Replace(char16_t a, char16_t b);
  void Replace(KXString const& from, KXString const& to);
  /// Removes leading and trailing units of at most 32.
  void Trim();
  /// "a" to "z" become "A" to "Z".
  void ToUpper();
  /// Appends the pieces between separators (empty ones included).
  void Split(KXTList<KXString>& out, char16_t separator) const;
  void Split(KXTList<KXString>& out, KXString const& separator) const;

  KXString& operator+=(KXString const& other);
  KXString& operator+=(char16_t const* text);
  KXString& operator+=(char16_t c);

  /// Text of a key in a locale dictionary; the default when missing or empty.
  static KXString const& GetNLS(KXString const& dico, KXString const& key, KXString const& defaultText);
  static KXString const& GetNLS(KXString const& dico, KXString const& key);

  // Conversions.

  /// Writes a zero-terminated byte text of at most size bytes in code page cp.
  void ConvertCP(char* buffer, KXInteger size, KXCP cp) const;
  /// Reads a zero-terminated byte text in code page cp (UTF-8 as FromBytes).
  static KXString ConvertCP(char const* text, KXCP cp);
  /// Reads n bytes in code page cp; a zero byte ends the text. UTF-8 is read
  /// strictly: an ill-formed text gives the null string, its error left in
  /// the thread's list.
  static KXString FromBytes(char const* text, KXInteger n, KXCP cp);
  /// n UTF-8 bytes as a string (null when n <= 0), decoded strictly or
  /// leniently (KXUTF8.h): 0, or 1 with the decoder's error
  /// ("KXStringUTF8_UTF16.BadEncoding", strict only) and out unchanged.
  [[nodiscard]] static int FromUTF8(char const* text, KXInteger n, KXString& out,
                                    KXUTF8Mode mode = KXUTF8Strict);
  /// The whole string as UTF-8 bytes (no terminator counted); a lone
  /// surrogate unit is written as U+FFFD.
  void ToUTF8(KXTList<char>& out) const;
  /// Convenience: the UTF-8 form as a zero-terminated malloc'ed text kept by the
  /// returned object.
  class UTF8 {
   public:
    explicit UTF8(KXString const& s);
    UTF8(UTF8 const&) = delete;
    UTF8& operator=(UTF8 const&) = delete;
    char const* Get() const { return _bytes.count ? _bytes.items : ""; }
    operator char const*() const { return Get(); }
    KXInteger Length() const { return _bytes.count ? _bytes.count - 1 : 0; }

   private:
    KXTList<char> _bytes;
  };

  double ToDouble() const;
  float ToFloat() const;
  int ToInt() const;
  bool ToBool() const;
  /// One to eight hexadecimal digits; fails with "ParseHex.BadFormat".
  [[nodiscard]] int ParseHex(KXUInteger& value) const;

  static KXString Format(int value);
  static KXString Format(unsigned int value);
  static KXString Format(double value);
  static KXString Format(float value);
  /// Exactly eight lower-case hexadecimal digits.
  static KXString FormatHex(KXUInteger value);
  /// The exact decimal form of the value narrowed to single precision, as
  /// written to the system's files. The integer argument is not used.
  static KXString FormatExact(double value, int unused = 0);
  /// The shortest decimal text that reads back as exactly the same float
  /// (ToFloat), in the "C" locale: "0.7853982", "2000", "1e+20", "-0". Stored
  /// XML writes its floats this way so that a save loses no precision.
  static KXString FormatShortest(float value);

  KXString EncodeURL() const;
  int DecodeURL(KXString& out) const;
  KXString EncodeXML() const;
  int DecodeXML(KXString& out) const;
  /// The Base64 text (no line breaks) of the string's UTF-8 form.
  KXString EncodeBase64() const;
  /// Decodes Base64 text (blanks and line breaks skipped) and reads the bytes
  /// as UTF-8, strictly or leniently (KXUTF8.h), into out: 0, or 1 with out
  /// unchanged ("DecodeBase64.EOF", "DecodeBase64.BadCharacter",
  /// "KXStringUTF8_UTF16.BadEncoding").
  [[nodiscard]] int DecodeBase64(KXString& out, KXUTF8Mode mode = KXUTF8Strict) const;

  static KXString const Null;

  Buffer* _buffer;

 private:
  static Buffer* _Alloc(KXInteger n);
  void _Release() {
    if (_buffer && --_buffer->refs == 0) _Free(_buffer);
    _buffer = nullptr;
  }
  static void _Free(Buffer* b);
};

KXString operator+(KXString const& a, KXString const& b);
KXString operator+(KXString const& a, char16_t const* b);
KXString operator+(char16_t const* a, KXString const& b);

/// Number of units before the terminator; 0 for null.
KXInteger KXwcslen(char16_t const* text);
/// Compares at most n units: 0, -1 or 1; null pointers sort first.
int KXwcsncmp(char16_t const* a, char16_t const* b, KXInteger n);
/// A malloc'ed copy including the terminator; null for null or on failure.
char16_t* KXwcsdup(char16_t const* text);

/// Decodes n UTF-8 bytes (n < 0: up to the zero byte) into at most max units,
/// strictly or leniently (KXUTF8.h). Fails with
/// "KXStringUTF8_UTF16.BadEncoding" (strict: an ill-formed or cut-off
/// sequence) or "KXStringUTF8_UTF16.Toolong" (nothing is written past max).
[[nodiscard]] int KXStringUTF8_UTF16(char const* text, KXInteger n, char16_t* out, KXInteger max, KXInteger& count,
                                     KXUTF8Mode mode = KXUTF8Strict);

/// Writes the exact-decimal text of a float into buffer (at least 128 bytes).
void ftoa(float value, char* buffer, int unused);

/// The dictionary of KXString to KXString has a static default value.
using KXStringDictionary = KXTDictionary<KXString, KXString>;
