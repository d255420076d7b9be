#include "KXString.h"

#include <cstdlib>
#include <cstring>

#include "KXLocaleServices.h"

constinit KXString const KXString::Null;

namespace {

inline size_t BufferBytes(KXInteger n) {
  // Header, n units, the terminator and one spare unit: 2n + 12 bytes.
  return offsetof(KXString::Buffer, units) + sizeof(char16_t) * (static_cast<size_t>(n) + 2);
}

// Index of the first occurrence of v (m units, m > 0) in u (n units) at or
// after start, or -1. Callers that search repeatedly measure both texts once.
KXInteger FindIn(char16_t const* u, KXInteger n, char16_t const* v, KXInteger m, KXInteger start) {
  for (KXInteger i = start; i <= n - m; ++i)
    if (u[i] == v[0] && std::memcmp(u + i, v, sizeof(char16_t) * static_cast<size_t>(m)) == 0) return i;
  return -1;
}

void AppendUnits(KXTList<char16_t>& out, char16_t const* units, KXInteger k) {
  if (k <= 0) return;
  out._Resize(out.count + k);
  std::memcpy(out.items + out.count, units, sizeof(char16_t) * static_cast<size_t>(k));
  out.count += k;
}

}  // namespace

KXString::Buffer* KXString::_Alloc(KXInteger n) {
  Buffer* b = static_cast<Buffer*>(std::malloc(BufferBytes(n)));
  if (!b) KXOutOfMemory();
  b->refs = 1;
  b->hash = 0;
  b->units[n] = 0;
  return b;
}

void KXString::_Free(Buffer* b) { std::free(b); }

KXString::KXString(char16_t const* text) : _buffer(nullptr) {
  KXInteger n = KXwcslen(text);
  if (n == 0) return;
  _buffer = _Alloc(n);
  std::memcpy(_buffer->units, text, sizeof(char16_t) * static_cast<size_t>(n));
}

KXString::KXString(char16_t const* text, KXInteger n) : _buffer(nullptr) {
  if (!text || n <= 0 || text[0] == 0) return;
  _buffer = _Alloc(n);
  std::memcpy(_buffer->units, text, sizeof(char16_t) * static_cast<size_t>(n));
}

KXString& KXString::operator=(KXString const& other) {
  if (_buffer != other._buffer) {
    if (other._buffer) ++other._buffer->refs;
    _Release();
    _buffer = other._buffer;
  }
  return *this;
}

KXString& KXString::operator=(KXString&& other) noexcept {
  if (this != &other) {
    _Release();
    _buffer = other._buffer;
    other._buffer = nullptr;
  }
  return *this;
}

KXString& KXString::operator=(char16_t const* text) {
  if (*this == text) return *this;
  KXString copy(text);
  return *this = static_cast<KXString&&>(copy);
}

KXInteger KXString::Length() const { return _buffer ? KXwcslen(_buffer->units) : 0; }

char16_t* KXString::Write(KXInteger n) {
  if (n <= 0) return nullptr;
  if (!_buffer || _buffer->refs > 1) {
    Buffer* fresh = _Alloc(n);
    KXInteger keep = 0;
    if (_buffer) {
      keep = Length();
      if (keep > n) keep = n;
      std::memcpy(fresh->units, _buffer->units, sizeof(char16_t) * static_cast<size_t>(keep));
    }
    std::memset(fresh->units + keep, 0, sizeof(char16_t) * static_cast<size_t>(n - keep));
    _Release();
    _buffer = fresh;
  } else {
    KXInteger len = Length();
    if (len < n) {
      Buffer* grown = static_cast<Buffer*>(std::realloc(_buffer, BufferBytes(n)));
      if (!grown) KXOutOfMemory();
      _buffer = grown;
      std::memset(_buffer->units + len, 0, sizeof(char16_t) * static_cast<size_t>(n - len));
    }
  }
  _buffer->units[n] = 0;
  _buffer->hash = 0;
  return _buffer->units;
}

KXUInteger KXString::GetHash() const {
  if (!_buffer) return 0;
  if (_buffer->hash == 0) {
    // h = h * 31 + unit, four units per step: h * 31^4 + u0 * 31^3 + u1 * 31^2
    // + u2 * 31 + u3 is the same value modulo 2^32 with a shorter chain of
    // dependent multiplications.
    KXUInteger h = 0;
    char16_t const* p = _buffer->units;
    while (p[0] && p[1] && p[2] && p[3]) {
      h = h * 923521u + p[0] * 29791u + p[1] * 961u + p[2] * 31u + p[3];
      p += 4;
    }
    for (; *p; ++p) h = h * 31u + *p;
    _buffer->hash = h;
  }
  return _buffer->hash;
}

bool KXString::operator==(KXString const& other) const {
  if (_buffer == other._buffer) return true;
  if (!_buffer || !other._buffer) return false;
  if (_buffer->hash && other._buffer->hash && _buffer->hash != other._buffer->hash) return false;
  char16_t const* a = _buffer->units;
  char16_t const* b = other._buffer->units;
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

bool KXString::operator==(char16_t const* text) const {
  if (!_buffer) return !text || !*text;
  if (!text) return _buffer->units[0] == 0;
  char16_t const* a = _buffer->units;
  while (*a && *a == *text) ++a, ++text;
  return *a == *text;
}

int KXString::Compare(KXString const& other) const {
  if (_buffer == other._buffer) return 0;
  if (!_buffer) return -1;
  if (!other._buffer) return 1;
  char16_t const* a = _buffer->units;
  char16_t const* b = other._buffer->units;
  while (*a && *a == *b) ++a, ++b;
  if (*a == *b) return 0;
  return *a < *b ? -1 : 1;
}

bool KXString::BeginWith(KXString const& prefix) const {
  if (!_buffer) return !prefix._buffer;
  if (!prefix._buffer) return true;
  char16_t const* a = _buffer->units;
  char16_t const* p = prefix._buffer->units;
  while (*p && *a == *p) ++a, ++p;
  return *p == 0;
}

bool KXString::EndWith(KXString const& suffix) const {
  if (!_buffer) return !suffix._buffer;
  if (!suffix._buffer) return false;
  KXInteger n = Length(), m = suffix.Length();
  if (m > n) return false;
  return std::memcmp(_buffer->units + (n - m), suffix._buffer->units, sizeof(char16_t) * static_cast<size_t>(m)) == 0;
}

KXInteger KXString::Find(KXString const& s, KXInteger start) const {
  if (!s._buffer) return 0;
  if (!_buffer) return -1;
  if (start < 0) start = 0;
  // One pass that stops at the terminator, without measuring the string.
  char16_t const* u = _buffer->units;
  for (KXInteger i = 0; i < start; ++i)
    if (!u[i]) return -1;
  char16_t const* v = s._buffer->units;
  char16_t const first = v[0];
  if (!first) return start;
  for (char16_t const* p = u + start; *p; ++p) {
    if (*p != first) continue;
    KXInteger k = 1;
    while (v[k] && p[k] == v[k]) ++k;
    if (!v[k]) return static_cast<KXInteger>(p - u);
    if (!p[k]) return -1;  // the rest of the string is shorter than s
  }
  return -1;
}

KXInteger KXString::Find(char16_t c, KXInteger start) const {
  if (!_buffer) return -1;
  if (start < 0) start = 0;
  KXInteger n = Length();
  for (KXInteger i = start; i < n; ++i)
    if (_buffer->units[i] == c) return i;
  return -1;
}

KXInteger KXString::ReverseFind(char16_t c) const {
  if (!_buffer) return -1;
  for (KXInteger i = Length() - 1; i >= 0; --i)
    if (_buffer->units[i] == c) return i;
  return -1;
}

KXString KXString::SubKXString(KXInteger start, KXInteger count) const {
  if (!_buffer || count == 0 || start < 0) return Null;
  KXInteger n = Length();
  if (start >= n) return Null;
  if (count < 0 || count > n - start) count = n - start;
  if (start == 0 && count == n) return *this;
  return KXString(_buffer->units + start, count);
}

void KXString::Replace(char16_t a, char16_t b) {
  KXInteger i = Find(a, 0);
  if (i < 0) return;
  KXInteger n = Length();
  char16_t* u = Write(n);
  for (; i < n; ++i)
    if (u[i] == a) u[i] = b;
}

void KXString::Replace(KXString const& from, KXString const& to) {
  if (from.IsEmpty() || !_buffer) return;
  char16_t const* u = _buffer->units;
  char16_t const* f = from.Get();
  KXInteger n = Length(), m = from.Length();
  KXInteger i = FindIn(u, n, f, m, 0);
  if (i < 0) return;
  // Read from this buffer and from `to` (which may be this very string)
  // until the result replaces it at the end.
  char16_t const* t = to.Get();
  KXInteger tn = to.Length();
  KXTList<char16_t> out;
  KXInteger last = 0;
  while (i >= 0) {
    AppendUnits(out, u + last, i - last);
    AppendUnits(out, t, tn);
    last = i + m;
    i = FindIn(u, n, f, m, last);
  }
  AppendUnits(out, u + last, n - last);
  *this = KXString(out.items, out.count);
}

void KXString::Trim() {
  if (!_buffer) return;
  KXInteger n = Length();
  KXInteger a = 0, b = n;
  while (a < b && _buffer->units[a] <= 32) ++a;
  while (b > a && _buffer->units[b - 1] <= 32) --b;
  if (a == 0 && b == n) return;
  *this = SubKXString(a, b - a);
}

void KXString::ToUpper() {
  if (!_buffer) return;
  KXInteger n = Length();
  KXInteger i = 0;
  while (i < n && !(_buffer->units[i] >= u'a' && _buffer->units[i] <= u'z')) ++i;
  if (i == n) return;
  char16_t* u = Write(n);
  for (; i < n; ++i)
    if (u[i] >= u'a' && u[i] <= u'z') u[i] = static_cast<char16_t>(u[i] - 32);
}

void KXString::Split(KXTList<KXString>& out, char16_t separator) const {
  if (!_buffer) return;
  char16_t const* u = _buffer->units;
  KXInteger n = Length(), start = 0;
  for (KXInteger i = 0; i < n; ++i) {
    if (u[i] == separator) {
      out.Add(KXString(u + start, i - start));
      start = i + 1;
    }
  }
  out.Add(KXString(u + start, n - start));
}

void KXString::Split(KXTList<KXString>& out, KXString const& separator) const {
  if (!_buffer) return;
  KXInteger n = Length(), m = separator.Length();
  if (n < m) return;
  if (m == 0) {
    out.Add(*this);
    return;
  }
  char16_t const* u = _buffer->units;
  char16_t const* v = separator.Get();
  KXInteger start = 0;
  for (KXInteger i = FindIn(u, n, v, m, 0); i >= 0; i = FindIn(u, n, v, m, start)) {
    out.Add(KXString(u + start, i - start));
    start = i + m;
  }
  out.Add(KXString(u + start, n - start));
}

KXString& KXString::operator+=(KXString const& other) {
  if (!other._buffer) return *this;
  if (!_buffer) return *this = other;
  KXInteger n = Length(), m = other.Length();
  KXString keep(other);  // the other may be this very string
  char16_t* u = Write(n + m);
  std::memcpy(u + n, keep._buffer->units, sizeof(char16_t) * static_cast<size_t>(m));
  return *this;
}

KXString& KXString::operator+=(char16_t const* text) {
  KXInteger m = KXwcslen(text);
  if (m == 0) return *this;
  if (!_buffer) return *this = KXString(text, m);
  KXInteger n = Length();
  if (text >= _buffer->units && text <= _buffer->units + n) return *this += KXString(text, m);
  char16_t* u = Write(n + m);
  std::memcpy(u + n, text, sizeof(char16_t) * static_cast<size_t>(m));
  return *this;
}

KXString& KXString::operator+=(char16_t c) {
  char16_t text[2] = {c, 0};
  return *this += text;
}

KXString operator+(KXString const& a, KXString const& b) {
  KXString r(a);
  r += b;
  return r;
}

KXString operator+(KXString const& a, char16_t const* b) {
  KXString r(a);
  r += b;
  return r;
}

KXString operator+(char16_t const* a, KXString const& b) {
  KXString r(a);
  r += b;
  return r;
}

KXString const& KXString::GetNLS(KXString const& dico, KXString const& key, KXString const& defaultText) {
  int found;
  KXString const* text = KXLocaleServices::GetDico(dico).Get(key, found);
  return found && !text->IsEmpty() ? *text : defaultText;
}

KXString const& KXString::GetNLS(KXString const& dico, KXString const& key) { return GetNLS(dico, key, key); }

KXInteger KXwcslen(char16_t const* text) {
  if (!text) return 0;
  char16_t const* p = text;
  while (*p) ++p;
  return static_cast<KXInteger>(p - text);
}

int KXwcsncmp(char16_t const* a, char16_t const* b, KXInteger n) {
  if (n == 0 || (!a && !b)) return 0;
  if (!a) return -1;
  if (!b) return 1;
  for (KXInteger i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (a[i] == 0) return 0;
  }
  return 0;
}

char16_t* KXwcsdup(char16_t const* text) {
  if (!text) return nullptr;
  size_t bytes = sizeof(char16_t) * (static_cast<size_t>(KXwcslen(text)) + 1);
  char16_t* copy = static_cast<char16_t*>(std::malloc(bytes));
  if (copy) std::memcpy(copy, text, bytes);
  return copy;
}
