#include "KXPassword.h"

#include "KXCryptoRandom.h"
#include "KXCryptoSHA256.h"
#include "KXCryptoSHA256Context.h"
#include "KXCryptoSalts.h"
#include "KXTList.h"

char16_t const KXPassword::kAlphabet[] = u"abcdefghijklmonpqrstuvwxyzABCDEFGHIJKLMONPQRSTUVWXYZ0123456789";

namespace {

constexpr KXInteger kAlphabetSize = 62;
static_assert(sizeof(KXPassword::kAlphabet) / sizeof(char16_t) == kAlphabetSize + 1, "62 characters");

}  // namespace

KXString KXPassword::GetPasswordHash(KXString const& password) {
  KXCryptoSHA256Context context(KXCryptoSHA256Context::kStandard);
  for (KXInteger i = 0; i < 4; ++i) context.Update(KXCryptoSalts::GetPasswordSalt(i), KXCryptoSalts::kLength);
  context.UpdateUnitsUTF8(password);
  for (KXInteger i = 4; i < 8; ++i) context.Update(KXCryptoSalts::GetPasswordSalt(i), KXCryptoSalts::kLength);
  return context.Final().ToString();
}

KXString KXPassword::GetPasswordHashCompat(KXString const& password) {
  KXInteger n = password.Length();
  KXTList<unsigned char> bytes;
  bytes.AddSet(2 * n);
  char16_t const* units = password.Get();
  for (KXInteger i = 0; i < n; ++i) {
    bytes[2 * i] = static_cast<unsigned char>(units[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<unsigned char>(units[i] >> 8);
  }
  return KXCryptoSHA256::HashKX(bytes.items, static_cast<uint64_t>(bytes.count)).ToString();
}

KXString KXPassword::GeneratePassword() {
  KXString password;
  char16_t* out = password.Write(kGeneratedLength);
  KXInteger made = 0;
  while (made < kGeneratedLength) {
    unsigned char pool[32];
    KXCryptoRandom::Fill(pool, sizeof pool);
    // Bytes from 248 up are dropped so that every character is equally likely.
    for (unsigned char b : pool) {
      if (b >= 4 * kAlphabetSize) continue;
      out[made++] = kAlphabet[b % kAlphabetSize];
      if (made == kGeneratedLength) break;
    }
  }
  return password;
}
