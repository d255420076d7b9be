// The encrypted stream's reader on any bytes: the header check and the block
// reading never crash, deliver at most 15 bytes per 16-byte block, and a
// stream written from the delivered bytes reads back the same.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "KXCryptoAES.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  static KXCryptoAES::Key const key = KXCryptoAES::CreateKey(u"fuzz");
  if (size > (1u << 20)) return 0;
  KXStreamBufferConst in(data, static_cast<unsigned>(size));
  KXCryptoAES aes;
  if (aes.OpenDecrypt(key, &in)) return 0;
  std::string plain;
  char buffer[37];
  for (;;) {
    unsigned done = 0;
    if (aes.Read(buffer, sizeof buffer, done)) break;
    plain.append(buffer, done);
    if (done < sizeof buffer) break;
  }
  if (size >= 8 && plain.size() > (size - 8) / 16 * 15) abort();
  (void)aes.Close();

  KXStreamBufferMemory stored;
  if (aes.OpenEncrypt(key, &stored) || aes.Write(plain.data(), static_cast<unsigned>(plain.size())) || aes.Close())
    abort();
  if (stored.SetPos64(0) || aes.OpenDecrypt(key, &stored)) abort();
  std::string back(plain.size() + 1, '\0');
  unsigned done = 0;
  if (aes.Read(back.data(), static_cast<unsigned>(back.size()), done) || done != plain.size()) abort();
  if (back.compare(0, done, plain) != 0) abort();
  return 0;
}
