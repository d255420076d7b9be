#pragma once
// KXStringFormater: collects arguments as texts and fills the numbered
// placeholders of a message ("%1" to "%9", "%%" for one percent sign,
// "\n" for a line break).

#include "KXString.h"
#include "KXTList.h"

class KXStringFormater {
 public:
  KXStringFormater& operator<<(KXString const& s) {
    _params.Add(s);
    return *this;
  }
  KXStringFormater& operator<<(char16_t const* s) { return *this << KXString(s); }
  KXStringFormater& operator<<(int value) { return *this << KXString::Format(value); }
  KXStringFormater& operator<<(unsigned int value) { return *this << KXString::Format(value); }
  KXStringFormater& operator<<(float value) { return *this << KXString::Format(value); }
  /// 64-bit sizes and positions, in decimal.
  KXStringFormater& operator<<(int64_t value);
  KXStringFormater& operator<<(uint64_t value);

  /// The formatter itself, for code that reads the argument list.
  KXStringFormater const& GetParams() const { return *this; }
  KXTList<KXString> const& GetList() const { return _params; }
  KXTList<KXString>& GetList() { return _params; }
  KXInteger GetCount() const { return _params.count; }
  KXString const& operator[](KXInteger i) const { return _params[i]; }

  /// The pattern with its placeholders replaced by the arguments.
  KXString Format(KXString const& pattern) const;

  /// The value scaled by powers of 1,024 with " k", " M", " G", " T" or " P".
  static KXString Format1024(uint64_t value, KXString const& unit);
  static KXString Format1024(KXUInteger value, KXString const& unit) {
    return Format1024(static_cast<uint64_t>(value), unit);
  }

 private:
  KXTList<KXString> _params;
};
