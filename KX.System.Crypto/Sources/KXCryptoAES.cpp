#include "KXCryptoAES.h"

#include <openssl/evp.h>

#include <cstring>

#include "KXCryptoOpenSSL.h"
#include "KXCryptoRandom.h"
#include "KXCryptoSHA256Context.h"
#include "KXCryptoSalts.h"
#include "KXError.h"

namespace {

char const kSource[] = "KX.System.Crypto/Sources/KXCryptoAES";

using KXCryptoOpenSSL::Require;

// OpenSSL's AES-256-ECB, fetched once.
EVP_CIPHER const* Cipher() {
  static EVP_CIPHER const* const cipher =
      KXCryptoOpenSSL::Fetched(EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr), "AES-256-ECB");
  return cipher;
}

void Expand(KXCryptoAES::Key const& key, KXCryptoAESSchedule& schedule, int encrypt) {
  if (!schedule.context) schedule.context = EVP_CIPHER_CTX_new();
  Require(schedule.context != nullptr, "cipher");
  Require(EVP_CipherInit_ex2(schedule.context, Cipher(), key.bytes, nullptr, encrypt, nullptr), "cipher");
  Require(EVP_CIPHER_CTX_set_padding(schedule.context, 0), "cipher");
}

void Run(KXCryptoAESSchedule& schedule, unsigned char* blocks, size_t count) {
  // At most 2^26 blocks a call, so that the byte count fits OpenSSL's int.
  constexpr size_t kMostBlocks = size_t(1) << 26;
  while (count) {
    size_t n = count < kMostBlocks ? count : kMostBlocks;
    int done = 0;
    Require(EVP_CipherUpdate(schedule.context, blocks, &done, blocks, static_cast<int>(16 * n)), "cipher");
    blocks += 16 * n;
    count -= n;
  }
}

}  // namespace

KXCryptoAESSchedule::~KXCryptoAESSchedule() { EVP_CIPHER_CTX_free(context); }

void KXCryptoAESSchedule::Clear() {
  if (context) Require(EVP_CIPHER_CTX_reset(context), "cipher");
}

void KXCryptoAES_ExpandKey(KXCryptoAES::Key const& key, KXCryptoAESSchedule& schedule) { Expand(key, schedule, 1); }

void KXCryptoAES_ExpandKeyDecrypt(KXCryptoAES::Key const& key, KXCryptoAESSchedule& schedule) {
  Expand(key, schedule, 0);
}

void KXCryptoAES_BlockEncrypt(KXCryptoAESSchedule& schedule, unsigned char* blocks, size_t count) {
  Run(schedule, blocks, count);
}

void KXCryptoAES_BlockDecrypt(KXCryptoAESSchedule& schedule, unsigned char* blocks, size_t count) {
  Run(schedule, blocks, count);
}

KXCryptoAES::KXCryptoAES() { _Wipe(); }

KXCryptoAES::~KXCryptoAES() { _Wipe(); }

KXCryptoAES::Key KXCryptoAES::CreateKey(KXString const& text) {
  KXCryptoSHA256Context context(KXCryptoSHA256Context::kStandard);
  context.Update(KXCryptoSalts::GetKeySalt(0), KXCryptoSalts::kLength);
  context.UpdateUnitsUTF8(text);
  context.Update(KXCryptoSalts::GetKeySalt(1), KXCryptoSalts::kLength);
  KXCryptoSHA256 digest = context.Final();
  Key key;
  for (int i = 0; i < 8; ++i)
    for (int b = 0; b < 4; ++b) key.bytes[4 * i + b] = static_cast<unsigned char>(digest.words[i] >> (8 * b));
  return key;
}

void KXCryptoAES::_Wipe() {
  std::memset(_block, 0, sizeof _block);
  _schedule.Clear();
  std::memset(_noise, 0, sizeof _noise);
  _noiseUsed = static_cast<KXInteger>(sizeof _noise);
  _count = 0;
  _position = 0;
}

int KXCryptoAES::OpenEncrypt(Key const& key, R<KXStream> const& output) {
  if (Close()) return 1;
  if (!output) {
    KXError::SetNonSystemError(kSource, __LINE__, "OpenEncrypt.NoOutput");
    return 1;
  }
  if (output->WriteUInt(kMagic) || output->WriteUInt(kVersion)) return 1;
  _inner = output;
  _decrypting = 0;
  KXCryptoAES_ExpandKey(key, _schedule);
  return 0;
}

int KXCryptoAES::OpenDecrypt(Key const& key, R<KXStream> const& input) {
  if (Close()) return 1;
  if (!input) {
    KXError::SetNonSystemError(kSource, __LINE__, "OpenDecrypt.NoOutput");
    return 1;
  }
  unsigned magic, version;
  if (input->ReadUInt(magic)) return 1;
  if (magic != kMagic) {
    KXError::SetNonSystemError(kSource, __LINE__, "OpenDecrypt.InvalidFormat");
    return 1;
  }
  if (input->ReadUInt(version)) return 1;
  if (version > kVersion) {
    KXError::SetNonSystemError(kSource, __LINE__, "OpenDecrypt.UnsupportedVersion") << version << kVersion;
    return 1;
  }
  _inner = input;
  _decrypting = 1;
  KXCryptoAES_ExpandKeyDecrypt(key, _schedule);
  return 0;
}

int KXCryptoAES::Close() {
  int result = 0;
  if (_inner != nullptr && !_decrypting) result = _FlushWrite();
  _inner = nullptr;
  _decrypting = 0;
  _Wipe();
  return result;
}

void KXCryptoAES::_Filler(unsigned char* out, KXInteger count) {
  while (count--) {
    if (_noiseUsed == static_cast<KXInteger>(sizeof _noise)) {
      KXCryptoRandom::Fill(_noise, sizeof _noise);
      _noiseUsed = 0;
    }
    *out++ = _noise[_noiseUsed++];
  }
}

int KXCryptoAES::_FlushWrite() {
  unsigned char high;
  _Filler(_block + _count, kPayload - _count);
  _Filler(&high, 1);
  _block[kPayload] = static_cast<unsigned char>((high & 0xF0) | _count);
  KXCryptoAES_BlockEncrypt(_schedule, _block);
  _count = 0;
  return _inner->Write(_block, 16);
}

int KXCryptoAES::_WriteBlocks(unsigned char const* data, unsigned count) {
  unsigned char batch[16 * kBatch];
  unsigned char filler[kBatch];
  while (count) {
    unsigned blocks = count / kPayload;
    if (blocks > static_cast<unsigned>(kBatch)) blocks = kBatch;
    _Filler(filler, static_cast<KXInteger>(blocks));
    for (unsigned b = 0; b < blocks; ++b) {
      std::memcpy(batch + 16 * b, data + kPayload * b, kPayload);
      batch[16 * b + kPayload] = static_cast<unsigned char>((filler[b] & 0xF0) | kPayload);
    }
    KXCryptoAES_BlockEncrypt(_schedule, batch, blocks);
    if (_inner->Write(batch, 16 * blocks)) return 1;
    data += kPayload * blocks;
    count -= kPayload * blocks;
  }
  return 0;
}

int KXCryptoAES::Write(void const* data, unsigned size) {
  if (_inner == nullptr || _decrypting) {
    KXError::SetNonSystemError(kSource, __LINE__, "Write.NoOutput");
    return 1;
  }
  unsigned char const* p = static_cast<unsigned char const*>(data);
  // First the block in hand is completed, then whole blocks go out in
  // batches; what is left waits for more bytes or for Close.
  if (_count) {
    unsigned n = static_cast<unsigned>(kPayload - _count);
    if (n > size) n = size;
    std::memcpy(_block + _count, p, n);
    _count += static_cast<KXInteger>(n);
    p += n;
    size -= n;
    if (_count < kPayload) return 0;
    if (_FlushWrite()) return 1;
  }
  unsigned whole = size - size % kPayload;
  if (whole && _WriteBlocks(p, whole)) return 1;
  std::memcpy(_block, p + whole, size - whole);
  _count = static_cast<KXInteger>(size - whole);
  return 0;
}

int KXCryptoAES::_ReadChunk() {
  if (_inner->ReadSafe(_block, 16)) return 1;
  KXCryptoAES_BlockDecrypt(_schedule, _block);
  _count = _block[kPayload] & 0x0F;
  _position = 0;
  if (_count < kPayload) _inner = nullptr;
  return 0;
}

int KXCryptoAES::Read(void* data, unsigned size, unsigned& done) {
  done = 0;
  if (!_decrypting) return 0;
  unsigned char* out = static_cast<unsigned char*>(data);
  while (done < size) {
    if (_position == _count) {
      if (_inner == nullptr) break;
      if (_ReadChunk()) return 1;
      continue;
    }
    unsigned n = static_cast<unsigned>(_count - _position);
    if (n > size - done) n = size - done;
    std::memcpy(out + done, _block + _position, n);
    _position += static_cast<KXInteger>(n);
    done += n;
  }
  return 0;
}
