#include "KXCryptoAES.h"

#include <array>
#include <cstring>

#include "KXCryptoRandom.h"
#include "KXCryptoSHA256Context.h"
#include "KXCryptoSalts.h"
#include "KXError.h"

namespace {

char const kSource[] = "KX.System.Crypto/Sources/KXCryptoAES";

// The S-box of FIPS-197.
constexpr unsigned char kSBox[256] = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76,
    0xca, 0x82, 0xc9, 0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0,
    0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f, 0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15,
    0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07, 0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75,
    0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3, 0x29, 0xe3, 0x2f, 0x84,
    0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58, 0xcf,
    0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8,
    0x51, 0xa3, 0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2,
    0xcd, 0x0c, 0x13, 0xec, 0x5f, 0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73,
    0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88, 0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb,
    0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac, 0x62, 0x91, 0x95, 0xe4, 0x79,
    0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a, 0xae, 0x08,
    0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a,
    0x70, 0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e,
    0xe1, 0xf8, 0x98, 0x11, 0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf,
    0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42, 0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16};

// The round constants of the key expansion.
constexpr unsigned char kRcon[7] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40};

constexpr unsigned Times(unsigned a, unsigned b) {  // product in GF(2^8)
  unsigned p = 0;
  for (; b; b >>= 1) {
    if (b & 1) p ^= a;
    a = (a << 1) ^ ((a & 0x80) ? 0x11B : 0);
  }
  return p & 0xFF;
}

constexpr KXUInteger Word(unsigned b0, unsigned b1, unsigned b2, unsigned b3) {
  return (KXUInteger(b0) << 24) | (KXUInteger(b1) << 16) | (KXUInteger(b2) << 8) | KXUInteger(b3);
}

constexpr KXUInteger Rotr8(KXUInteger x, int k) { return k ? (x >> (8 * k)) | (x << (32 - 8 * k)) : x; }

// The round tables fold SubBytes (or its inverse), ShiftRows and MixColumns
// into one lookup per state byte: table k gives the column contribution of
// the byte from row k, already multiplied by the matrix column.
struct Tables {
  unsigned char inverseSBox[256];
  KXUInteger encrypt[4][256];
  KXUInteger decrypt[4][256];
};

constexpr Tables MakeTables() {
  Tables t{};
  for (unsigned x = 0; x < 256; ++x) t.inverseSBox[kSBox[x]] = static_cast<unsigned char>(x);
  for (unsigned x = 0; x < 256; ++x) {
    unsigned s = kSBox[x], i = t.inverseSBox[x];
    KXUInteger e = Word(Times(s, 2), s, s, Times(s, 3));
    KXUInteger d = Word(Times(i, 14), Times(i, 9), Times(i, 13), Times(i, 11));
    for (int k = 0; k < 4; ++k) {
      t.encrypt[k][x] = Rotr8(e, k);
      t.decrypt[k][x] = Rotr8(d, k);
    }
  }
  return t;
}

constexpr Tables kTables = MakeTables();

inline KXUInteger Load(unsigned char const* p) { return Word(p[0], p[1], p[2], p[3]); }
inline void Store(unsigned char* p, KXUInteger w) {
  p[0] = static_cast<unsigned char>(w >> 24);
  p[1] = static_cast<unsigned char>(w >> 16);
  p[2] = static_cast<unsigned char>(w >> 8);
  p[3] = static_cast<unsigned char>(w);
}
inline unsigned B0(KXUInteger w) { return w >> 24; }
inline unsigned B1(KXUInteger w) { return (w >> 16) & 0xFF; }
inline unsigned B2(KXUInteger w) { return (w >> 8) & 0xFF; }
inline unsigned B3(KXUInteger w) { return w & 0xFF; }

KXUInteger SubWord(KXUInteger w) { return Word(kSBox[B0(w)], kSBox[B1(w)], kSBox[B2(w)], kSBox[B3(w)]); }

KXUInteger InvMixColumn(KXUInteger w) {
  auto const& d = kTables.decrypt;
  return d[0][kSBox[B0(w)]] ^ d[1][kSBox[B1(w)]] ^ d[2][kSBox[B2(w)]] ^ d[3][kSBox[B3(w)]];
}

}  // namespace

void KXCryptoAES_ExpandKey(KXCryptoAES::Key const& key, KXUInteger schedule[64]) {
  for (int i = 0; i < 8; ++i) schedule[i] = Load(key.bytes + 4 * i);
  for (int i = 8; i < 64; ++i) {
    KXUInteger t = schedule[i - 1];
    if (i % 8 == 0)
      t = SubWord((t << 8) | (t >> 24)) ^ (KXUInteger(kRcon[i / 8 - 1]) << 24);
    else if (i % 8 == 4)
      t = SubWord(t);
    schedule[i] = schedule[i - 8] ^ t;
  }
}

void KXCryptoAES_ExpandKeyDecrypt(KXCryptoAES::Key const& key, KXUInteger schedule[64]) {
  KXUInteger forward[64];
  KXCryptoAES_ExpandKey(key, forward);
  // Round keys in reverse order; the inner ones pass through InvMixColumns so
  // that decryption rounds have the same shape as encryption rounds.
  for (int round = 0; round <= 14; ++round)
    for (int c = 0; c < 4; ++c) {
      KXUInteger w = forward[4 * (14 - round) + c];
      schedule[4 * round + c] = (round == 0 || round == 14) ? w : InvMixColumn(w);
    }
  for (int i = 60; i < 64; ++i) schedule[i] = 0;
  std::memset(forward, 0, sizeof forward);
}

void KXCryptoAES_BlockEncrypt(KXUInteger const schedule[64], unsigned char block[16]) {
  auto const& T = kTables.encrypt;
  KXUInteger const* rk = schedule;
  KXUInteger s0 = Load(block) ^ rk[0], s1 = Load(block + 4) ^ rk[1];
  KXUInteger s2 = Load(block + 8) ^ rk[2], s3 = Load(block + 12) ^ rk[3];
  for (int round = 1; round < 14; ++round) {
    rk += 4;
    KXUInteger t0 = T[0][B0(s0)] ^ T[1][B1(s1)] ^ T[2][B2(s2)] ^ T[3][B3(s3)] ^ rk[0];
    KXUInteger t1 = T[0][B0(s1)] ^ T[1][B1(s2)] ^ T[2][B2(s3)] ^ T[3][B3(s0)] ^ rk[1];
    KXUInteger t2 = T[0][B0(s2)] ^ T[1][B1(s3)] ^ T[2][B2(s0)] ^ T[3][B3(s1)] ^ rk[2];
    KXUInteger t3 = T[0][B0(s3)] ^ T[1][B1(s0)] ^ T[2][B2(s1)] ^ T[3][B3(s2)] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk += 4;
  Store(block, Word(kSBox[B0(s0)], kSBox[B1(s1)], kSBox[B2(s2)], kSBox[B3(s3)]) ^ rk[0]);
  Store(block + 4, Word(kSBox[B0(s1)], kSBox[B1(s2)], kSBox[B2(s3)], kSBox[B3(s0)]) ^ rk[1]);
  Store(block + 8, Word(kSBox[B0(s2)], kSBox[B1(s3)], kSBox[B2(s0)], kSBox[B3(s1)]) ^ rk[2]);
  Store(block + 12, Word(kSBox[B0(s3)], kSBox[B1(s0)], kSBox[B2(s1)], kSBox[B3(s2)]) ^ rk[3]);
}

void KXCryptoAES_BlockDecrypt(KXUInteger const schedule[64], unsigned char block[16]) {
  auto const& T = kTables.decrypt;
  unsigned char const* inv = kTables.inverseSBox;
  KXUInteger const* rk = schedule;
  KXUInteger s0 = Load(block) ^ rk[0], s1 = Load(block + 4) ^ rk[1];
  KXUInteger s2 = Load(block + 8) ^ rk[2], s3 = Load(block + 12) ^ rk[3];
  for (int round = 1; round < 14; ++round) {
    rk += 4;
    KXUInteger t0 = T[0][B0(s0)] ^ T[1][B1(s3)] ^ T[2][B2(s2)] ^ T[3][B3(s1)] ^ rk[0];
    KXUInteger t1 = T[0][B0(s1)] ^ T[1][B1(s0)] ^ T[2][B2(s3)] ^ T[3][B3(s2)] ^ rk[1];
    KXUInteger t2 = T[0][B0(s2)] ^ T[1][B1(s1)] ^ T[2][B2(s0)] ^ T[3][B3(s3)] ^ rk[2];
    KXUInteger t3 = T[0][B0(s3)] ^ T[1][B1(s2)] ^ T[2][B2(s1)] ^ T[3][B3(s0)] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk += 4;
  Store(block, Word(inv[B0(s0)], inv[B1(s3)], inv[B2(s2)], inv[B3(s1)]) ^ rk[0]);
  Store(block + 4, Word(inv[B0(s1)], inv[B1(s0)], inv[B2(s3)], inv[B3(s2)]) ^ rk[1]);
  Store(block + 8, Word(inv[B0(s2)], inv[B1(s1)], inv[B2(s0)], inv[B3(s3)]) ^ rk[2]);
  Store(block + 12, Word(inv[B0(s3)], inv[B1(s2)], inv[B2(s1)], inv[B3(s0)]) ^ rk[3]);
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
  std::memset(_schedule, 0, sizeof _schedule);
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

int KXCryptoAES::Write(void const* data, unsigned size) {
  if (_inner == nullptr || _decrypting) {
    KXError::SetNonSystemError(kSource, __LINE__, "Write.NoOutput");
    return 1;
  }
  unsigned char const* p = static_cast<unsigned char const*>(data);
  while (size) {
    unsigned n = static_cast<unsigned>(kPayload - _count);
    if (n > size) n = size;
    std::memcpy(_block + _count, p, n);
    _count += static_cast<KXInteger>(n);
    p += n;
    size -= n;
    if (_count == kPayload && _FlushWrite()) return 1;
  }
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
