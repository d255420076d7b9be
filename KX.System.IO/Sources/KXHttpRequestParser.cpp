#include "KXHttpRequestParser.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "KXError.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamSocket.h"

namespace {

char const kSource[] = "KX.System.IO/Sources/KXHttpServer";

int64_t NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

KXString Text(std::string const& bytes) {
  return KXString::FromBytes(bytes.data(), static_cast<KXInteger>(bytes.size()), KXCP_UTF8);
}

// The line as an error argument: at most 200 bytes of it, since it may be huge.
KXString Shown(std::string const& line) {
  std::string cut = line.substr(0, 200);
  for (char& c : cut)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  KXString text = Text(cut);
  return text.IsEmpty() && !cut.empty() ? KXString(u"?") : text;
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

KXHttpInput::KXHttpInput(KXStream& source, KXStreamSocket* socket) : _source(source), _socket(socket) {}

void KXHttpInput::SetDeadline(int milliseconds) { _deadline = milliseconds > 0 ? NowMs() + milliseconds : 0; }

int KXHttpInput::_Fill() {
  _position = _fill = 0;
  if (_socket) {
    int wait = -1;
    if (_deadline) {
      int64_t left = _deadline - NowMs();
      if (left <= 0) {
        KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.Timeout");
        return 1;
      }
      wait = static_cast<int>(std::min<int64_t>(left, 1 << 30));
    }
    if (_idle > 0 && (wait < 0 || _idle < wait)) wait = _idle;
    int ready = 0;
    if (_socket->WaitForData(wait, ready)) return 1;
    if (!ready) {
      KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.Timeout");
      return 1;
    }
  }
  unsigned done = 0;
  if (_source.Read(_buffer, sizeof _buffer, done)) return 1;
  if (!done) {
    KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.ConnectionClosed");
    return 1;
  }
  _fill = done;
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
    head.method = 1;
    target.erase(0, 4);
  } else if (target.compare(0, 5, "POST ") == 0) {
    head.method = 2;
    target.erase(0, 5);
  } else {
    KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.UnknownVerb") << Shown(line);
    return 1;
  }
  head.url = Text(target);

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

int KXHttpReadRequestBody(KXHttpInput& input, KXHttpLimits const& limits, KXHttpRequestHead const& head,
                          KXStreamBufferMemory& body) {
  body.Reset();
  if (!head.chunked) {
    if (head.contentLength > 0 && input.ReadInto(body, head.contentLength)) return 1;
    return body.SetPos64(0);
  }
  std::string line;
  int64_t total = 0;
  for (;;) {
    if (input.ReadLine(line, static_cast<size_t>(limits.maxLine))) return 1;
    size_t end = line.find(';');
    std::string digits = Trimmed(line.substr(0, end));
    if (digits.empty() || digits.size() > 15) {
      KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.BadChunk") << Shown(line);
      return 1;
    }
    int64_t size = 0;
    for (char c : digits) {
      int d = HexDigit(static_cast<char16_t>(static_cast<unsigned char>(c)));
      if (d < 0) {
        KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.BadChunk") << Shown(line);
        return 1;
      }
      size = size * 16 + d;
    }
    if (size == 0) break;
    if (size > limits.maxBody - total) {
      KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.BodyTooLarge")
          << KXString::Format(static_cast<double>(total + size))
          << KXString::Format(static_cast<double>(limits.maxBody));
      return 1;
    }
    if (input.ReadInto(body, size)) return 1;
    total += size;
    // The data is followed by a line break and nothing else.
    if (input.ReadLine(line, 2)) return 1;
    if (!line.empty()) {
      KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.BadChunk") << Shown(line);
      return 1;
    }
  }
  // Trailer lines up to the empty line; their content is not used.
  for (int count = 0;; ++count) {
    if (input.ReadLine(line, static_cast<size_t>(limits.maxLine))) return 1;
    if (line.empty()) break;
    if (count >= limits.maxHeaders) {
      KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.TooManyHeaders")
          << KXString::Format(limits.maxHeaders);
      return 1;
    }
  }
  return body.SetPos64(0);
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
