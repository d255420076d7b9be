#include "KXStringFormater.h"

#include <charconv>

namespace {

template <class N>
KXString Decimal(N value) {
  char text[24];
  auto r = std::to_chars(text, text + sizeof text, value);
  char16_t units[24];
  KXInteger n = static_cast<KXInteger>(r.ptr - text);
  for (KXInteger i = 0; i < n; ++i) units[i] = static_cast<char16_t>(text[i]);
  return KXString(units, n);
}

}  // namespace

KXStringFormater& KXStringFormater::operator<<(int64_t value) { return *this << Decimal(value); }

KXStringFormater& KXStringFormater::operator<<(uint64_t value) { return *this << Decimal(value); }

KXString KXStringFormater::Format(KXString const& pattern) const {
  KXTList<char16_t> out;
  char16_t const* u = pattern.Get();
  KXInteger n = pattern.Length();
  for (KXInteger i = 0; i < n; ++i) {
    char16_t c = u[i];
    if (c == u'%' || c == u'\\') {
      if (i + 1 >= n) break;  // a trailing "%" or backslash is dropped
      char16_t d = u[++i];
      if (c == u'%') {
        if (d == u'%') {
          out.Add(u'%');
        } else {
          int index = (d >= u'0' && d <= u'9') ? d - u'0' : 0;
          if (index >= 1 && index <= _params.count) {
            KXString const& arg = _params[index - 1];
            for (char16_t const* a = arg.Get(); *a; ++a) out.Add(*a);
          }
        }
      } else if (d == u'\\') {
        out.Add(u'\\');
      } else if (d == u'n') {
        out.Add(u'\n');
      }
      continue;
    }
    out.Add(c);
  }
  return KXString(out.items, out.count);
}

KXString KXStringFormater::Format1024(uint64_t value, KXString const& unit) {
  static char16_t const* const prefixes[] = {u" k", u" M", u" G", u" T", u" P"};
  char16_t const* prefix = u" ";
  for (int step = 0; step < 5 && value >= 10240; ++step) {
    value >>= 10;
    prefix = prefixes[step];
  }
  return Decimal(value) + prefix + unit;
}
