#include "KXHttpRequestParser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "KXError.h"
#include "KXStreamBufferMemory.h"

namespace {

char const kSource[] = "KX.System.IO/Sources/KXHttpServer";

// Header values and form values: UTF-8 read strictly, so that no ill-formed
// byte is ever guessed at; a value that is not UTF-8 reads as empty.
KXString Text(std::string const& bytes) {
  return KXString::FromBytes(bytes.data(), static_cast<KXInteger>(bytes.size()), KXCP_UTF8);
}

// The line as an error argument: at most 200 bytes of it, since it may be
// huge, read leniently (what is not UTF-8 shows as U+FFFD).
KXString Shown(std::string const& line) {
  std::string cut = line.substr(0, 200);
  for (char& c : cut)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  KXString text;
  (void)KXString::FromUTF8(cut.data(), static_cast<KXInteger>(cut.size()), text, KXUTF8Lenient);
  return text;
}

bool EqualsNoCase(std::string const& a, char const* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string Trimmed(std::string const& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

int HexDigit(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int64_t KXHttpParseLength(std::string const& text) {
  if (text.empty() || text.size() > 18) return -1;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

KXHttpInput::KXHttpInput(KXStream& source) : _source(source) {}

int KXHttpInput::_Fill() {
  _position = _fill = 0;
  unsigned done = 0;
  if (_source.Read(_buffer, sizeof _buffer, done)) return 1;
  if (!done) {
    KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.ConnectionClosed");
    return 1;
  }
  _fill = done;
  return 0;
}

int KXHttpInput::Peek(unsigned char const*& data, size_t& size) {
  if (_position == _fill && _Fill()) return 1;
  data = _buffer + _position;
  size = _fill - _position;
  return 0;
}

int KXHttpInput::ReadLine(std::string& line, size_t max) {
  line.clear();
  for (;;) {
    if (_position == _fill && _Fill()) return 1;
    unsigned char const* start = _buffer + _position;
    size_t available = _fill - _position;
    auto* lf = static_cast<unsigned char const*>(std::memchr(start, '\n', available));
    size_t take = lf ? static_cast<size_t>(lf - start) : available;
    // The CR of a CR LF may still be in the line; allow one byte for it.
    if (line.size() + take > max + 1) {
      KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.LineTooLong") << KXString::Format(
          static_cast<int>(max));
      return 1;
    }
    line.append(reinterpret_cast<char const*>(start), take);
    _position += take;
    if (lf) {
      ++_position;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() > max) {
        KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.LineTooLong") << KXString::Format(
            static_cast<int>(max));
        return 1;
      }
      return 0;
    }
  }
}

int KXHttpInput::ReadBytes(void* data, size_t size) {
  auto* out = static_cast<unsigned char*>(data);
  while (size) {
    if (_position == _fill && _Fill()) return 1;
    size_t n = std::min(size, _fill - _position);
    std::memcpy(out, _buffer + _position, n);
    _position += n;
    out += n;
    size -= n;
  }
  return 0;
}

int KXHttpInput::ReadInto(KXStreamBufferMemory& target, int64_t size) {
  while (size > 0) {
    if (_position == _fill && _Fill()) return 1;
    size_t n = static_cast<size_t>(std::min<int64_t>(size, static_cast<int64_t>(_fill - _position)));
    if (target.Write(_buffer + _position, static_cast<unsigned>(n))) return 1;
    _position += n;
    size -= static_cast<int64_t>(n);
  }
  return 0;
}

int KXHttpReadRequestHead(KXHttpInput& input, KXHttpLimits const& limits, KXHttpRequestHead& head) {
  head = KXHttpRequestHead();
  std::string line;
  if (input.ReadLine(line, static_cast<size_t>(limits.maxLine))) return 1;

  static char const* const versions[] = {" HTTP/1.1", " HTTP/1.0"};
  bool versionOk = false;
  for (char const* v : versions) {
    size_t n = std::strlen(v);
    if (line.size() >= n && line.compare(line.size() - n, n, v) == 0) {
      versionOk = true;
      break;
    }
  }
  if (!versionOk) {
    KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.BadProtocol") << Shown(line);
    return 1;
  }
  std::string target = line.substr(0, line.size() - 9);
  if (target.compare(0, 4, "GET ") == 0) {
    head.method = KXHttpMethod::GET;
    target.erase(0, 4);
  } else if (target.compare(0, 5, "POST ") == 0) {
    head.method = KXHttpMethod::POST;
    target.erase(0, 5);
  } else {
    KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.UnknownVerb") << Shown(line);
    return 1;
  }
  // The address is refused unless it is UTF-8: an overlong or otherwise
  // ill-formed form never reaches the handlers as another character.
  if (KXString::FromUTF8(target.data(), static_cast<KXInteger>(target.size()), head.url)) {
    KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.BadEncoding") << Shown(target);
    return 1;
  }

  bool haveLength = false;
  for (int count = 0;; ++count) {
    if (input.ReadLine(line, static_cast<size_t>(limits.maxLine))) return 1;
    if (line.empty()) break;
    if (count >= limits.maxHeaders) {
      KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.TooManyHeaders")
          << KXString::Format(limits.maxHeaders);
      return 1;
    }
    size_t colon = line.find(':');
    // A name is one token: no blank inside or before it (a folded line is refused too).
    if (colon == std::string::npos || colon == 0 || line.find_first_of(" \t") < colon) {
      KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.IncompleteHeader") << Shown(line);
      return 1;
    }
    std::string name = line.substr(0, colon);
    std::string value = line.substr(colon + 1);
    if (EqualsNoCase(name, "content-length")) {
      int64_t length = KXHttpParseLength(Trimmed(value));
      if (length < 0 || (haveLength && length != head.contentLength)) {
        KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.BadContentLength") << Shown(value);
        return 1;
      }
      head.contentLength = length;
      haveLength = true;
    } else if (EqualsNoCase(name, "transfer-encoding")) {
      if (!EqualsNoCase(Trimmed(value), "chunked")) {
        KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.UnsupportedTransferEncoding")
            << Shown(value);
        return 1;
      }
      head.chunked = true;
    } else if (EqualsNoCase(name, "authorization")) {
      head.authorization = Text(value);
    } else if (EqualsNoCase(name, "X-Forwarded-For")) {
      // The last address is the one the nearest proxy saw.
      std::string v = value;
      size_t comma = v.rfind(',');
      if (comma != std::string::npos) v.erase(0, comma + 1);
      head.forwardedFor = Text(Trimmed(v));
    } else if (EqualsNoCase(name, "cookie")) {
      KXString cookie = Text(value);
      cookie.Trim();
      if (!cookie.IsEmpty()) head.cookie = head.cookie.IsEmpty() ? cookie : head.cookie + u"; " + cookie;
    } else if (EqualsNoCase(name, "expect")) {
      head.expectContinue = EqualsNoCase(Trimmed(value), "100-continue");
    }
  }
  if (head.chunked) head.contentLength = 0;
  if (head.contentLength > limits.maxBody) {
    KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.BodyTooLarge")
        << KXString::Format(static_cast<double>(head.contentLength))
        << KXString::Format(static_cast<double>(limits.maxBody));
    return 1;
  }
  return 0;
}

size_t KXHttpHeadScanner::Scan(unsigned char const* data, size_t size) {
  size_t const maxLine = static_cast<size_t>(_limits.maxLine);
  while (_scanned < size) {
    auto const* lf = static_cast<unsigned char const*>(std::memchr(data + _scanned, '\n', size - _scanned));
    if (!lf) {
      _scanned = size;
      // A line that cannot end within the limit: what came shows the fault.
      return size - _lineStart > maxLine + 1 ? size : 0;
    }
    size_t end = static_cast<size_t>(lf - data);
    size_t length = end - _lineStart;
    if (length && data[end - 1] == '\r') --length;
    _scanned = _lineStart = end + 1;
    if (length == 0) return _scanned;
    // The request line and one header more than allowed show the fault too.
    if (length > maxLine || ++_lines > _limits.maxHeaders + 1) return _scanned;
  }
  return 0;
}

KXHttpBodyReader::KXHttpBodyReader(KXHttpLimits const& limits, KXHttpRequestHead const& head)
    : _limits(limits), _state(head.chunked ? SizeLine : head.contentLength > 0 ? Length : Done),
      _left(head.chunked ? 0 : head.contentLength) {}

int KXHttpBodyReader::_Line(unsigned char const* data, size_t size, size_t& used, size_t max, bool& complete) {
  complete = false;
  auto const* lf = static_cast<unsigned char const*>(std::memchr(data + used, '\n', size - used));
  size_t end = lf ? static_cast<size_t>(lf - data) : size;
  _line.append(reinterpret_cast<char const*>(data + used), end - used);
  used = lf ? end + 1 : size;
  if (lf && !_line.empty() && _line.back() == '\r') _line.pop_back();
  // Until its LF comes, a line may still end in the CR of a CR LF.
  if (_line.size() > (lf ? max : max + 1)) {
    KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.LineTooLong") << KXString::Format(
        static_cast<int>(max));
    return 1;
  }
  complete = lf != nullptr;
  return 0;
}

int KXHttpBodyReader::_OnLine() {
  if (_state == Trailer) {
    // Trailer lines up to the empty line; their content is not used.
    if (_line.empty()) {
      _state = Done;
    } else if (_trailers++ >= _limits.maxHeaders) {
      KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.TooManyHeaders")
          << KXString::Format(_limits.maxHeaders);
      return 1;
    }
    return 0;
  }
  std::string digits = Trimmed(_line.substr(0, _line.find(';')));
  if (digits.empty() || digits.size() > 15) {
    KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.BadChunk") << Shown(_line);
    return 1;
  }
  int64_t size = 0;
  for (char c : digits) {
    int d = HexDigit(static_cast<char16_t>(static_cast<unsigned char>(c)));
    if (d < 0) {
      KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.BadChunk") << Shown(_line);
      return 1;
    }
    size = size * 16 + d;
  }
  if (size > _limits.maxBody - _total) {
    KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.BodyTooLarge")
        << KXString::Format(static_cast<double>(_total + size))
        << KXString::Format(static_cast<double>(_limits.maxBody));
    return 1;
  }
  _total += size;
  _left = size;
  _state = size ? ChunkData : Trailer;
  return 0;
}

int KXHttpBodyReader::Feed(unsigned char const* data, size_t size, size_t& used, KXStreamBufferMemory& body) {
  used = 0;
  while (used < size && _state != Done) {
    if (_state == Length || _state == ChunkData) {
      size_t n = static_cast<size_t>(std::min<int64_t>(_left, static_cast<int64_t>(size - used)));
      if (body.Write(data + used, static_cast<unsigned>(n))) return 1;
      used += n;
      _left -= static_cast<int64_t>(n);
      if (_left == 0) _state = _state == Length ? Done : ChunkEnd;
      continue;
    }
    if (_state == ChunkEnd) {
      // The data of a chunk is followed by a line break and nothing else.
      unsigned char c = data[used++];
      if (c == '\r' && _line.empty()) {
        _line.push_back('\r');
      } else if (c == '\n') {
        _line.clear();
        _state = SizeLine;
      } else {
        std::string shown = _line;
        shown.push_back(static_cast<char>(c));
        KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.BadChunk") << Shown(shown);
        return 1;
      }
      continue;
    }
    bool complete;
    if (_Line(data, size, used, static_cast<size_t>(_limits.maxLine), complete)) return 1;
    if (!complete) break;
    if (_OnLine()) return 1;
    _line.clear();
  }
  return 0;
}

int KXHttpReadRequestBody(KXHttpInput& input, KXHttpLimits const& limits, KXHttpRequestHead const& head,
                          KXStreamBufferMemory& body) {
  body.Reset();
  KXHttpBodyReader reader(limits, head);
  while (!reader.IsDone()) {
    unsigned char const* data;
    size_t size, used;
    if (input.Peek(data, size) || reader.Feed(data, size, used, body)) return 1;
    input.Skip(used);
  }
  return body.SetPos64(0);
}

bool KXHttpPathHasControl(KXString const& url) {
  char16_t const* s = url.Get();
  KXInteger n = url.Length();
  for (KXInteger i = 0; i < n && s[i] != u'?'; ++i) {
    int c = s[i];
    if (c == u'%' && i + 2 < n && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0)
      c = HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]);
    if (c < 32 || c == 127) return true;
  }
  return false;
}

void KXHttpDecodeForm(KXString const& text, KXTDictionary<KXString, KXString>& params) {
  KXTList<KXString> parts;
  text.Split(parts, u'&');
  std::string bytes;
  for (KXString const& part : parts) {
    KXInteger equal = part.Find(u'=');
    if (equal < 0) {
      if (!part.IsEmpty()) params.Set(part, KXString());
      continue;
    }
    KXString name = part.SubKXString(0, equal);
    char16_t const* v = part.Get() + equal + 1;
    KXInteger n = part.Length() - equal - 1;
    bytes.clear();
    bool cut = false;
    for (KXInteger i = 0; i < n; ++i) {
      char16_t c = v[i];
      if (c == u'%') {
        if (i + 2 >= n) {
          cut = true;
          break;
        }
        int hi = HexDigit(v[i + 1]), lo = HexDigit(v[i + 2]);
        bytes += static_cast<char>(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo));
        i += 2;
      } else if (c == u'+') {
        bytes += ' ';
      } else {
        bytes += static_cast<char>(c & 0xFF);
      }
    }
    if (cut) continue;
    params.Set(name, bytes.empty() ? KXString() : Text(bytes));
  }
}

KXString KXHttpUrlForLog(KXString const& url) {
  KXInteger question = url.Find(u'?');
  if (question < 0) return url;
  KXString result = url.SubKXString(0, question + 1);
  KXTList<KXString> parts;
  url.SubKXString(question + 1).Split(parts, u'&');
  bool first = true;
  for (KXString const& part : parts) {
    KXInteger equal = part.Find(u'=');
    KXString name = equal < 0 ? part : part.SubKXString(0, equal);
    KXString decoded;
    if (name.DecodeURL(decoded)) decoded = name;
    decoded.ToUpper();
    if (decoded.Find(KXString(u"PASS")) >= 0 || decoded.Find(KXString(u"PWD")) >= 0 ||
        decoded.Find(KXString(u"SECRET")) >= 0 || decoded.Find(KXString(u"TOKEN")) >= 0)
      continue;
    if (!first) result += u'&';
    result += part;
    first = false;
  }
  return result;
}

KXString KXHttpEscapeHTML(KXString const& text) {
  KXString out;
  char16_t const* s = text.Get();
  KXInteger n = text.Length();
  KXInteger start = 0;
  for (KXInteger i = 0; i < n; ++i) {
    char16_t const* entity = nullptr;
    switch (s[i]) {
      case u'&': entity = u"&amp;"; break;
      case u'<': entity = u"&lt;"; break;
      case u'>': entity = u"&gt;"; break;
      case u'"': entity = u"&quot;"; break;
      case u'\'': entity = u"&#39;"; break;
      default: continue;
    }
    if (i > start) out += KXString(s + start, i - start);
    out += entity;
    start = i + 1;
  }
  if (start == 0) return text;
  if (n > start) out += KXString(s + start, n - start);
  return out;
}

bool KXHttpIsLocalRedirect(KXString const& target) {
  KXInteger n = target.Length();
  if (n == 0) return false;
  char16_t const* s = target.Get();
  for (KXInteger i = 0; i < n; ++i)
    if (s[i] < 32 || s[i] == 127 || s[i] == u'\\') return false;
  if (s[0] == u'/') return n == 1 || s[1] != u'/';
  // A relative path: no scheme before the first '/', '?' or '#'.
  for (KXInteger i = 0; i < n; ++i) {
    if (s[i] == u'/' || s[i] == u'?' || s[i] == u'#') break;
    if (s[i] == u':') return false;
  }
  return true;
}

KXString KXHttpDate(KXTime const& time) {
  static char const* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static char const* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int year, month, day, weekday, hour, minute, second;
  time.GetUTC(year, month, day, weekday, hour, minute, second);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %.2d %s %.4d %.2d:%.2d:%.2d GMT", days[weekday % 7], day,
                months[(month - 1) % 12], year, hour, minute, second);
  return KXString::ConvertCP(text, KXCP_UTF8);
}
