#include "KXAJPPacket.h"

#include <string>

#include "KXError.h"
#include "KXHttpRequestParser.h"

namespace {

char const kSource[] = "KX.System.IO/Sources/KXHttpServer";

int BadPacket() {
  KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequestAJP.BadPacket");
  return 1;
}

// A decimal length of at most 18 digits once trimmed: -1 when malformed. In
// UTF-8 every digit stays one byte and any other unit becomes no digit.
int64_t ParseLength(KXString const& text) {
  KXString t = text;
  t.Trim();
  KXString::UTF8 bytes(t);
  return KXHttpParseLength(std::string(bytes.Get(), static_cast<size_t>(bytes.Length())));
}

bool EqualsNoCase(KXString const& a, char16_t const* b) {
  KXString x = a, y = b;
  x.ToUpper();
  y.ToUpper();
  return x == y;
}

}  // namespace

int KXAJPReader::Byte(unsigned& value) {
  if (_position >= _size) return BadPacket();
  value = _data[_position++];
  return 0;
}

int KXAJPReader::Integer(unsigned& value) {
  if (_size - _position < 2) return BadPacket();
  value = (static_cast<unsigned>(_data[_position]) << 8) | _data[_position + 1];
  _position += 2;
  return 0;
}

int KXAJPReader::String(KXString& value) {
  value = KXString();
  unsigned length;
  if (Integer(length)) return 1;
  if (length == 0xFFFF) return 0;
  return Bytes(length, value);
}

int KXAJPReader::Bytes(unsigned length, KXString& value) {
  value = KXString();
  if (_size - _position < static_cast<size_t>(length) + 1 || _data[_position + length] != 0) return BadPacket();
  if (length) {
    value = KXString::FromBytes(reinterpret_cast<char const*>(_data + _position), static_cast<KXInteger>(length),
                                KXCP_UTF8);
  }
  _position += length + 1;
  return 0;
}

int KXAJPParseForwardRequest(unsigned char const* data, size_t size, KXAJPForwardRequest& request) {
  request = KXAJPForwardRequest();
  KXAJPReader reader(data, size);
  unsigned type, method, value;
  KXString ignored;
  if (reader.Byte(type) || type != static_cast<unsigned>(KXAJPType::ForwardRequest)) return BadPacket();
  if (reader.Byte(method)) return 1;
  // The standard's method codes: 2 GET, 4 POST.
  request.method = method == 2 ? KXHttpMethod::GET : method == 4 ? KXHttpMethod::POST : KXHttpMethod::Other;
  if (reader.String(ignored) ||                  // protocol
      reader.String(request.url) ||              // request URI
      reader.String(request.remoteAddress) ||    // remote address
      reader.String(ignored) ||                  // remote host
      reader.String(ignored) ||                  // server name
      reader.Integer(value) || reader.Byte(value))  // server port, SSL flag
    return 1;

  unsigned count;
  if (reader.Integer(count)) return 1;
  for (unsigned i = 0; i < count; ++i) {
    unsigned code;
    if (reader.Integer(code)) return 1;
    KXString name, text;
    if (code >= 0xA000) {
      if (reader.String(text)) return 1;
    } else {
      // The code was the length of the header's name.
      if (reader.Bytes(code, name)) return 1;
      if (reader.String(text)) return 1;
      if (EqualsNoCase(name, u"content-length")) code = KXAJPContentLength;
      else if (EqualsNoCase(name, u"cookie")) code = KXAJPCookie;
      else if (EqualsNoCase(name, u"authorization")) code = KXAJPAuthorization;
      else if (EqualsNoCase(name, u"transfer-encoding")) {
        KXString t = text;
        t.Trim();
        if (EqualsNoCase(t, u"chunked")) request.chunked = true;
        continue;
      } else continue;
    }
    if (code == KXAJPContentLength) {
      int64_t length = ParseLength(text);
      if (length < 0) {
        KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequestAJP.BadContentLength") << text;
        return 1;
      }
      request.contentLength = length;
    } else if (code == KXAJPCookie) {
      request.cookie = request.cookie.IsEmpty() ? text : request.cookie + u"; " + text;
    } else if (code == KXAJPAuthorization) {
      request.authorization = text;
    }
  }

  // Attributes up to the terminator; each has a known form, so none is misread.
  for (;;) {
    unsigned code;
    if (reader.Byte(code)) return 1;
    if (code == KXAJPAttributeEnd) break;
    KXString text;
    switch (code) {
      case KXAJPContext:
      case KXAJPServletPath:
      case KXAJPRemoteUser:
      case KXAJPAuthType:
      case KXAJPRoute:
      case KXAJPSSLCertificate:
      case KXAJPSSLCipher:
      case KXAJPSSLSession:
      case KXAJPSecret:
      case KXAJPStoredMethod:
        if (reader.String(text)) return 1;
        break;
      case KXAJPQueryString:
        if (reader.String(text)) return 1;
        request.url = request.url + u"?" + text;
        break;
      case KXAJPRequestAttribute:  // a name and a value
        if (reader.String(text) || reader.String(text)) return 1;
        break;
      case KXAJPSSLKeySize:
        if (reader.Integer(value)) return 1;
        break;
      default:
        KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequestAJP.BadAttribute")
            << KXString::Format(static_cast<int>(code));
        return 1;
    }
  }
  if (request.chunked) request.contentLength = -1;
  return 0;
}

int KXAJPParseBodyChunk(unsigned char const* data, size_t size, unsigned char const*& chunk, size_t& length) {
  chunk = data;
  length = 0;
  if (size == 0) return 0;
  KXAJPReader reader(data, size);
  unsigned n;
  if (reader.Integer(n) || n > reader.Left()) return BadPacket();
  chunk = data + 2;
  length = n;
  return 0;
}
