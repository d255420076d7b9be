#include "KXCryptoSHA256Context.h"

#include <openssl/evp.h>

#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "KXCryptoOpenSSL.h"

namespace {

constexpr KXUInteger kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr KXUInteger kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

inline KXUInteger Rotr(KXUInteger x, int n) { return (x >> n) | (x << (32 - n)); }

inline KXUInteger LoadLittle(unsigned char const* p) {
  return KXUInteger(p[0]) | (KXUInteger(p[1]) << 8) | (KXUInteger(p[2]) << 16) | (KXUInteger(p[3]) << 24);
}

// The sigma functions with their rotations nested (ror(ror(x, 9) ^ x, 11) ^ x
// rotated by 2 is ror 2 ^ ror 13 ^ ror 22): the same operations, but fewer
// copies of x live at once, which is faster without a three-operand rotate.
#define KX_SHA256_S0(x) Rotr(Rotr(Rotr(x, 9) ^ (x), 11) ^ (x), 2)
#define KX_SHA256_S1(x) Rotr(Rotr(Rotr(x, 14) ^ (x), 5) ^ (x), 6)
#define KX_SHA256_s0(x) (Rotr(Rotr(x, 11) ^ (x), 7) ^ ((x) >> 3))
#define KX_SHA256_s1(x) (Rotr(Rotr(x, 2) ^ (x), 17) ^ ((x) >> 10))

// One round. The eight working variables are passed by name so that eight
// consecutive rounds rotate the names instead of moving values; the message
// schedule is a rolling window of 16 words, extended in place from round 16.
#define KX_SHA256_ROUND(a, b, c, d, e, f, g, h, i)                                              \
  do {                                                                                           \
    KXUInteger t1 = h + KX_SHA256_S1(e) + (g ^ (e & (f ^ g))) + kRound[i] + w[(i) & 15];        \
    KXUInteger t2 = KX_SHA256_S0(a) + (b ^ ((a ^ b) & (b ^ c)));                                 \
    d += t1;                                                                                     \
    h = t1 + t2;                                                                                 \
  } while (0)
#define KX_SHA256_EXTEND(i) \
  (w[(i) & 15] += KX_SHA256_s1(w[((i) - 2) & 15]) + w[((i) - 7) & 15] + KX_SHA256_s0(w[((i) - 15) & 15]))

// Sixteen rounds from round i on; R plain, X first extending the schedule.
#define KX_SHA256_R(a, b, c, d, e, f, g, h, i) KX_SHA256_ROUND(a, b, c, d, e, f, g, h, i)
#define KX_SHA256_X(a, b, c, d, e, f, g, h, i) \
  KX_SHA256_EXTEND(i);                         \
  KX_SHA256_ROUND(a, b, c, d, e, f, g, h, i)
#define KX_SHA256_SIXTEEN(R, i)         \
  R(a, b, c, d, e, f, g, h, i + 0);     \
  R(h, a, b, c, d, e, f, g, i + 1);     \
  R(g, h, a, b, c, d, e, f, i + 2);     \
  R(f, g, h, a, b, c, d, e, i + 3);     \
  R(e, f, g, h, a, b, c, d, i + 4);     \
  R(d, e, f, g, h, a, b, c, i + 5);     \
  R(c, d, e, f, g, h, a, b, i + 6);     \
  R(b, c, d, e, f, g, h, a, i + 7);     \
  R(a, b, c, d, e, f, g, h, i + 8);     \
  R(h, a, b, c, d, e, f, g, i + 9);     \
  R(g, h, a, b, c, d, e, f, i + 10);    \
  R(f, g, h, a, b, c, d, e, i + 11);    \
  R(e, f, g, h, a, b, c, d, i + 12);    \
  R(d, e, f, g, h, a, b, c, i + 13);    \
  R(c, d, e, f, g, h, a, b, i + 14);    \
  R(b, c, d, e, f, g, h, a, i + 15)

// The end of a block: the working variables join the chaining values.
inline void AddTo(KXUInteger state[8], KXUInteger a, KXUInteger b, KXUInteger c, KXUInteger d, KXUInteger e,
                  KXUInteger f, KXUInteger g, KXUInteger h) {
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

// Hashes count consecutive 64-byte blocks into the state, message words read
// little-endian.
inline __attribute__((always_inline)) void Compress(KXUInteger state[8], unsigned char const* block, uint64_t count) {
  for (; count; --count, block += 64) {
    KXUInteger w[16];
    for (int i = 0; i < 16; ++i) w[i] = LoadLittle(block + 4 * i);
    KXUInteger a = state[0], b = state[1], c = state[2], d = state[3];
    KXUInteger e = state[4], f = state[5], g = state[6], h = state[7];
    KX_SHA256_SIXTEEN(KX_SHA256_R, 0);
    for (int i = 16; i < 64; i += 16) {
      KX_SHA256_SIXTEEN(KX_SHA256_X, i);
    }
    AddTo(state, a, b, c, d, e, f, g, h);
  }
}

#if defined(__x86_64__)
// The message schedule four words at a time in vector registers, W + K kept
// in a table that the scalar rounds read: the rounds are the same, the
// schedule costs a third of its scalar form. Built for processors with AVX2
// and BMI2 (three-operand vector forms and rotates).
// With a three-operand rotate the sigma functions' rotations run side by
// side, which shortens each round's chain of dependent steps.
#define KX_SHA256_RK(a, b, c, d, e, f, g, h, i)                                                    \
  do {                                                                                              \
    KXUInteger t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + (g ^ (e & (f ^ g))) + wk[i];     \
    KXUInteger t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + (b ^ ((a ^ b) & (b ^ c)));            \
    d += t1;                                                                                        \
    h = t1 + t2;                                                                                    \
  } while (0)

__attribute__((target("avx2,bmi2"))) inline __m128i Ror(__m128i x, int n) {
  return _mm_or_si128(_mm_srli_epi32(x, n), _mm_slli_epi32(x, 32 - n));
}

__attribute__((target("avx2,bmi2"))) void CompressVector(KXUInteger state[8], unsigned char const* block,
                                                          uint64_t count) {
  alignas(16) KXUInteger wk[64];
  __m128i const low = _mm_set_epi32(0, 0, -1, -1);
  for (; count; --count, block += 64) {
    __m128i x[4];
    for (int q = 0; q < 4; ++q) {
      x[q] = _mm_loadu_si128(reinterpret_cast<__m128i const*>(block + 16 * q));
      _mm_store_si128(reinterpret_cast<__m128i*>(wk + 4 * q),
                      _mm_add_epi32(x[q], _mm_loadu_si128(reinterpret_cast<__m128i const*>(kRound + 4 * q))));
    }
    for (int t = 16; t < 64; t += 4) {
      __m128i w16 = x[0], w12 = x[1], w8 = x[2], w4 = x[3];
      __m128i w15 = _mm_alignr_epi8(w12, w16, 4);
      __m128i w7 = _mm_alignr_epi8(w4, w8, 4);
      __m128i s0 = _mm_xor_si128(_mm_xor_si128(Ror(w15, 7), Ror(w15, 18)), _mm_srli_epi32(w15, 3));
      __m128i sum = _mm_add_epi32(_mm_add_epi32(w16, s0), w7);
      // W[t] and W[t+1] from W[t-2] and W[t-1], then W[t+2] and W[t+3]
      // from those two.
      __m128i last = _mm_shuffle_epi32(w4, _MM_SHUFFLE(3, 2, 3, 2));
      __m128i s1 = _mm_xor_si128(_mm_xor_si128(Ror(last, 17), Ror(last, 19)), _mm_srli_epi32(last, 10));
      sum = _mm_add_epi32(sum, _mm_and_si128(s1, low));
      __m128i first = _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 1, 0));
      s1 = _mm_xor_si128(_mm_xor_si128(Ror(first, 17), Ror(first, 19)), _mm_srli_epi32(first, 10));
      sum = _mm_add_epi32(sum, _mm_andnot_si128(low, s1));
      x[0] = x[1];
      x[1] = x[2];
      x[2] = x[3];
      x[3] = sum;
      _mm_store_si128(reinterpret_cast<__m128i*>(wk + t),
                      _mm_add_epi32(sum, _mm_loadu_si128(reinterpret_cast<__m128i const*>(kRound + t))));
    }
    KXUInteger a = state[0], b = state[1], c = state[2], d = state[3];
    KXUInteger e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; i += 16) {
      KX_SHA256_SIXTEEN(KX_SHA256_RK, i);
    }
    AddTo(state, a, b, c, d, e, f, g, h);
  }
}
#undef KX_SHA256_RK
#endif

#undef KX_SHA256_SIXTEEN
#undef KX_SHA256_X
#undef KX_SHA256_R
#undef KX_SHA256_EXTEND
#undef KX_SHA256_ROUND
#undef KX_SHA256_s1
#undef KX_SHA256_s0
#undef KX_SHA256_S1
#undef KX_SHA256_S0

// Built twice on x86-64: for processors with BMI2 (a three-operand rotate
// that leaves its source alone) and for the rest; the loader picks one.
#if defined(__x86_64__)
#define KX_SHA256_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define KX_SHA256_CLONES
#endif

KX_SHA256_CLONES void CompressPortable(KXUInteger state[8], unsigned char const* block, uint64_t count) {
  Compress(state, block, count);
}

#if defined(__x86_64__)
// The processor's SHA instructions: the state lives in two registers, ABEF
// and CDGH; each sha256rnds2 runs two rounds, and sha256msg1/msg2 extend the
// message schedule four words at a time. Words are loaded as they lie in
// memory, little-endian, which is the own variant's order.
__attribute__((target("sha,sse4.1"))) void CompressInstructions(KXUInteger state[8], unsigned char const* block,
                                                                 uint64_t count) {
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<__m128i const*>(state));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<__m128i const*>(state + 4));
  __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
  for (; count; --count, block += 64) {
    __m128i const abefSaved = abef, cdghSaved = cdgh;
    __m128i w[4];
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g) {
      if (g < 4) {
        w[g] = _mm_loadu_si128(reinterpret_cast<__m128i const*>(block + 16 * g));
      } else {
        // W[t..t+3] from W[t-16..t-13], W[t-15..t-12], W[t-7..t-4] and W[t-4..t-1].
        __m128i x = _mm_sha256msg1_epu32(w[g & 3], w[(g + 1) & 3]);
        x = _mm_add_epi32(x, _mm_alignr_epi8(w[(g + 3) & 3], w[(g + 2) & 3], 4));
        w[g & 3] = _mm_sha256msg2_epu32(x, w[(g + 3) & 3]);
      }
      __m128i m = _mm_add_epi32(w[g & 3], _mm_loadu_si128(reinterpret_cast<__m128i const*>(kRound + 4 * g)));
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, m);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(m, 0x0E));
    }
    abef = _mm_add_epi32(abef, abefSaved);
    cdgh = _mm_add_epi32(cdgh, cdghSaved);
  }
  __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

bool HasVectorInstructions() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2"); }

bool HasSHAInstructions() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSE4_1) || !(c & bit_SSSE3)) return false;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return (b & bit_SHA) != 0;
}
#else
bool HasVectorInstructions() { return false; }
bool HasSHAInstructions() { return false; }
void CompressInstructions(KXUInteger state[8], unsigned char const* block, uint64_t count) {
  CompressPortable(state, block, count);
}
void CompressVector(KXUInteger state[8], unsigned char const* block, uint64_t count) {
  CompressPortable(state, block, count);
}
#endif

using KXCryptoOpenSSL::Require;

// OpenSSL's SHA-256, fetched once: a fetch per digest would cost more than
// hashing a short text.
EVP_MD const* StandardDigest() {
  static EVP_MD const* const digest = KXCryptoOpenSSL::Fetched(EVP_MD_fetch(nullptr, "SHA256", nullptr), "SHA256");
  return digest;
}

}  // namespace

KXCryptoSHA256::Engine KXCryptoSHA256::BestEngine() {
  static Engine const best = HasSHAInstructions() ? kInstructions : HasVectorInstructions() ? kVector : kPortable;
  return best;
}

KXCryptoSHA256Context::KXCryptoSHA256Context(Variant variant, KXCryptoSHA256::Engine engine) : _variant(variant) {
  if (variant == kStandard) {
    _digest = EVP_MD_CTX_new();
    Require(_digest != nullptr, "digest");
    Require(EVP_DigestInit_ex2(_digest, StandardDigest(), nullptr), "digest");
    return;
  }
  // An engine the processor lacks falls back to the portable code. The
  // processor is asked once: in a virtual machine each question is slow.
  static bool const hasSHA = HasSHAInstructions();
  static bool const hasVector = HasVectorInstructions();
  bool sha = engine == KXCryptoSHA256::kInstructions && hasSHA;
  bool vector = engine == KXCryptoSHA256::kVector && hasVector;
  _compress = sha ? &CompressInstructions : vector ? &CompressVector : &CompressPortable;
  std::memcpy(_state, kInitial, sizeof _state);
}

KXCryptoSHA256Context::~KXCryptoSHA256Context() { EVP_MD_CTX_free(_digest); }

void KXCryptoSHA256Context::Update(void const* data, uint64_t size) {
  if (_variant == kStandard) {
    Require(EVP_DigestUpdate(_digest, data, static_cast<size_t>(size)), "digest");
    return;
  }
  _UpdateOwn(static_cast<unsigned char const*>(data), size);
}

void KXCryptoSHA256Context::_UpdateOwn(unsigned char const* p, uint64_t size) {
  _length += size;
  if (_used) {
    uint64_t take = 64 - static_cast<uint64_t>(_used);
    if (take > size) take = size;
    std::memcpy(_block + _used, p, static_cast<size_t>(take));
    _used += static_cast<KXInteger>(take);
    p += take;
    size -= take;
    if (_used < 64) return;
    _compress(_state, _block, 1);
    _used = 0;
  }
  uint64_t whole = size / 64;
  if (whole) _compress(_state, p, whole);
  p += whole * 64;
  size -= whole * 64;
  if (size) {
    std::memcpy(_block, p, static_cast<size_t>(size));
    _used = static_cast<KXInteger>(size);
  }
}

void KXCryptoSHA256Context::UpdateUnitsUTF8(KXString const& text) {
  char16_t const* units = text.Get();
  KXInteger n = text.Length();
  unsigned char bytes[3 * 64];
  KXInteger count = 0;
  for (KXInteger i = 0; i < n; ++i) {
    char16_t u = units[i];
    if (u < 0x80) {
      bytes[count++] = static_cast<unsigned char>(u);
    } else if (u < 0x800) {
      bytes[count++] = static_cast<unsigned char>(0xC0 | (u >> 6));
      bytes[count++] = static_cast<unsigned char>(0x80 | (u & 0x3F));
    } else {
      bytes[count++] = static_cast<unsigned char>(0xE0 | (u >> 12));
      bytes[count++] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
      bytes[count++] = static_cast<unsigned char>(0x80 | (u & 0x3F));
    }
    if (count > static_cast<KXInteger>(sizeof bytes) - 3) {
      Update(bytes, static_cast<uint64_t>(count));
      count = 0;
    }
  }
  if (count) Update(bytes, static_cast<uint64_t>(count));
}

KXCryptoSHA256 KXCryptoSHA256Context::Final() {
  if (_variant == kOwn) return _FinalOwn();
  unsigned char bytes[32];
  unsigned int size = 0;
  Require(EVP_DigestFinal_ex(_digest, bytes, &size), "digest");
  KXCryptoSHA256 digest;
  for (int i = 0; i < 8; ++i)
    digest.words[i] = (KXUInteger(bytes[4 * i]) << 24) | (KXUInteger(bytes[4 * i + 1]) << 16) |
                      (KXUInteger(bytes[4 * i + 2]) << 8) | KXUInteger(bytes[4 * i + 3]);
  return digest;
}

KXCryptoSHA256 KXCryptoSHA256Context::_FinalOwn() {
  uint64_t length = _length;
  _block[_used++] = 0x01;
  if (_used > 56) {
    std::memset(_block + _used, 0, static_cast<size_t>(64 - _used));
    _compress(_state, _block, 1);
    _used = 0;
  }
  std::memset(_block + _used, 0, static_cast<size_t>(56 - _used));
  // Four zero bytes, then the low 32 bits of the byte count, least
  // significant byte first: read as little-endian words, word 14 is 0 and
  // word 15 the count.
  KXUInteger bytes = static_cast<KXUInteger>(length);
  for (int i = 0; i < 4; ++i) _block[56 + i] = 0;
  for (int i = 0; i < 4; ++i) _block[60 + i] = static_cast<unsigned char>(bytes >> (8 * i));
  _compress(_state, _block, 1);
  KXCryptoSHA256 digest;
  std::memcpy(digest.words, _state, sizeof _state);
  return digest;
}
