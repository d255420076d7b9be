#pragma once
// KXStreamHttpDriver: the exchangeable network side of the HTTP stream. It
// sends one request, follows what the protocol asks of it (redirects,
// authentication rounds) and hands back an open answer through an opaque
// handle, from which the body is then read.

#include <cstdint>

#include "KXObject.h"
#include "KXString.h"
#include "KXTList.h"
#include "KXType.h"

class KXStreamHttpDriver : public KXObject {
  KX_DECLARE_TYPE()

 public:
  ~KXStreamHttpDriver() override;

  /// Sends the request and waits for the answer: 0 with size (the announced
  /// length, 0 when none), status, handle (the open answer, closed by Close)
  /// and lastModified (unchanged when the answer has none); 1 with the
  /// reason recorded. headers are whole lines "Name: value".
  [[nodiscard]] virtual int Query(KXString const& url, KXString const& host, unsigned port, KXString const& user,
                                  KXString const& password, KXString const& method, KXString const& path,
                                  KXString const& scheme, KXTList<KXString> const& headers, void const* data,
                                  unsigned dataSize, uint64_t& size, unsigned& status, void*& handle,
                                  KXString& lastModified) = 0;
  /// Reads up to size bytes of the body: 0 with done (0 at the end), or 1.
  [[nodiscard]] virtual int Read(void* handle, void* data, unsigned size, unsigned& done) = 0;
  /// Ends the answer: 0, or 1 (the handle is then still open).
  [[nodiscard]] virtual int Close(void* handle) = 0;
};
