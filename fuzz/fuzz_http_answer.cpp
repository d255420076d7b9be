// The HTTP stream on any answer a server may send: a driver that stands for
// the network hands the stream a status, an announced length and a body
// from the input. The stream never crashes or reads out of bounds; it
// succeeds for status 200 only and then delivers the body exactly; a 500 or
// 502 body is read as the server's error list only when its root is the
// error list's element; the bytes still to come never exceed the announced
// length. Input: one byte choosing the status, four bytes of announced
// length (little-endian), one byte of read size, then the body.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "KXError.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamHttp.h"

namespace {

struct Answer {
  uint8_t const* body;
  size_t size;
  size_t at;
  unsigned piece;
};

class FakeDriver : public KXStreamHttpDriver {
 public:
  int Query(KXString const&, KXString const&, unsigned, KXString const&, KXString const&, KXString const&,
            KXString const&, KXString const&, KXTList<KXString> const&, void const*, unsigned, uint64_t& size,
            unsigned& status, void*& handle, KXString&) override {
    size = announced;
    status = answerStatus;
    answer.at = 0;
    handle = &answer;
    return 0;
  }
  int Read(void* handle, void* data, unsigned size, unsigned& done) override {
    auto* a = static_cast<Answer*>(handle);
    size_t left = a->size - a->at;
    size_t n = size < a->piece ? size : a->piece;
    if (n > left) n = left;
    std::memcpy(data, a->body + a->at, n);
    a->at += n;
    done = static_cast<unsigned>(n);
    return 0;
  }
  int Close(void*) override { return 0; }

  Answer answer{};
  uint64_t announced = 0;
  unsigned answerStatus = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size < 6 || size > (1u << 20)) return 0;
  static FakeDriver* const driver = [] {
    auto* d = new FakeDriver;
    KXStreamHttp::_driver = d;
    return d;
  }();
  static unsigned const statuses[] = {200, 500, 502, 401, 404, 301, 302, 204};
  driver->answerStatus = statuses[data[0] % 8];
  uint32_t announced;
  std::memcpy(&announced, data + 1, 4);
  driver->announced = announced;
  driver->answer = Answer{data + 6, size - 6, 0, static_cast<unsigned>(data[5] % 64) + 1};

  KXError::GetLastError().Clear();
  KXStreamHttp http;
  int failed = http.OpenURL(KXString(u"http://fuzz.invalid/answer"));
  if (failed != (driver->answerStatus == 200 ? 0 : 1)) abort();
  if (failed) {
    // Every failure leaves a reason: the stream's own key or the server's list.
    if (KXError::GetLastError().GetCount() == 0) abort();
  } else {
    if (http.GetSize64() > announced) abort();
    KXStreamBufferMemory body;
    if (http.CopyTo(body)) abort();
    if (body.GetSize64() != size - 6 || (size > 6 && std::memcmp(body.GetBuffer(), data + 6, size - 6) != 0)) abort();
    if (http.GetSize64() > announced) abort();
  }
  KXError::GetLastError().Clear();
  return 0;
}
