// SHA-256 (standard and own variant) and AES-256 (the block cipher in ECB,
// and the encrypted stream) against OpenSSL's EVP in the same process, 16 KiB
// at a time; CBC is OpenSSL's serial form, for reference.
//
// One run gives two sets of figures: first with the processor's AES and SHA
// instructions, then without them. For the second set the program runs
// itself again with OpenSSL's capability mask OPENSSL_ia32cap, which turns
// off AES-NI, PCLMULQDQ and the SHA extensions (OpenSSL then uses its vector
// code: AVX2 for SHA-256, SSSE3 bit-sliced AES); there the own variant runs
// its portable engine. Benchmark names end in "/instructions" or
// "/no_instructions". Started with OPENSSL_ia32cap already set, it runs once.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "KXCryptoAES.h"
#include "KXCryptoSHA256.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"

namespace {

constexpr size_t kBlock = 16384;
// AES-NI and PCLMULQDQ in the first word, SHA in the second.
constexpr char kMask[] = "~0x200000200000000:~0x20000000";

bool Masked() { return std::getenv("OPENSSL_ia32cap") != nullptr; }

std::string Content(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  return s;
}

void Bytes(benchmark::State& state, size_t perIteration) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(perIteration));
}

void SHA256StdOurs(benchmark::State& state) {
  std::string data = Content(kBlock);
  for (auto _ : state) benchmark::DoNotOptimize(KXCryptoSHA256::HashStd(data.data(), data.size()));
  Bytes(state, kBlock);
}

// Through the stream interface, as content is hashed from files.
void SHA256StdOursStream(benchmark::State& state) {
  std::string data = Content(kBlock);
  for (auto _ : state) {
    KXStreamBufferConst stream(data.data(), static_cast<unsigned>(data.size()));
    KXCryptoSHA256 digest;
    if (KXCryptoSHA256::HashStd(stream, digest)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(digest);
  }
  Bytes(state, kBlock);
}

// Without the processor's SHA instructions the own variant runs on its
// vector engine (AVX2, as OpenSSL does then), or its plain code.
template <KXCryptoSHA256::Engine kWithout>
void SHA256KXOurs(benchmark::State& state) {
  std::string data = Content(kBlock);
  KXCryptoSHA256::Engine engine = Masked() ? kWithout : KXCryptoSHA256::BestEngine();
  for (auto _ : state) benchmark::DoNotOptimize(KXCryptoSHA256::HashKX(data.data(), data.size(), engine));
  Bytes(state, kBlock);
}

void SHA256EVP(benchmark::State& state) {
  std::string data = Content(kBlock);
  EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  unsigned char out[32];
  for (auto _ : state) {
    unsigned size;
    if (EVP_Digest(data.data(), data.size(), out, &size, md, nullptr) != 1) state.SkipWithError("EVP failed");
    benchmark::DoNotOptimize(out);
  }
  EVP_MD_free(md);
  Bytes(state, kBlock);
}

KXCryptoAES::Key BenchKey() {
  KXCryptoAES::Key key;
  for (int i = 0; i < 32; ++i) key.bytes[i] = static_cast<unsigned char>(i * 29 + 1);
  return key;
}

// The block cipher over 16 KiB in place, each block on its own (ECB).
template <bool kEncrypt>
void AESECBOurs(benchmark::State& state) {
  std::string data = Content(kBlock);
  KXCryptoAESSchedule schedule;
  if (kEncrypt) KXCryptoAES_ExpandKey(BenchKey(), schedule);
  else KXCryptoAES_ExpandKeyDecrypt(BenchKey(), schedule);
  unsigned char* p = reinterpret_cast<unsigned char*>(data.data());
  for (auto _ : state) {
    if (kEncrypt) KXCryptoAES_BlockEncrypt(schedule, p, kBlock / 16);
    else KXCryptoAES_BlockDecrypt(schedule, p, kBlock / 16);
    benchmark::ClobberMemory();
  }
  Bytes(state, kBlock);
}

template <bool kEncrypt>
void AESEVP(benchmark::State& state, char const* name) {
  std::string data = Content(kBlock);
  unsigned char iv[16] = {};
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  if (EVP_CipherInit_ex2(context, cipher, BenchKey().bytes, iv, kEncrypt, nullptr) != 1)
    state.SkipWithError("EVP failed");
  EVP_CIPHER_CTX_set_padding(context, 0);
  unsigned char* p = reinterpret_cast<unsigned char*>(data.data());
  for (auto _ : state) {
    int done;
    if (EVP_CipherUpdate(context, p, &done, p, static_cast<int>(kBlock)) != 1) state.SkipWithError("EVP failed");
    benchmark::ClobberMemory();
  }
  EVP_CIPHER_CTX_free(context);
  EVP_CIPHER_free(cipher);
  Bytes(state, kBlock);
}

// The encrypted stream into memory: 15 payload bytes per 16-byte block, so
// 16 KiB of payload make 17,480 bytes of output.
void AESStreamWrite(benchmark::State& state) {
  std::string data = Content(kBlock);
  KXCryptoAES::Key key = BenchKey();
  KXStreamBufferMemory out;
  for (auto _ : state) {
    out.Reset();
    KXCryptoAES aes;
    if (aes.OpenEncrypt(key, &out) || aes.Write(data.data(), kBlock) || aes.Close())
      state.SkipWithError("write failed");
  }
  Bytes(state, kBlock);
}

void AESStreamRead(benchmark::State& state) {
  std::string data = Content(kBlock);
  KXCryptoAES::Key key = BenchKey();
  KXStreamBufferMemory stored;
  {
    KXCryptoAES aes;
    if (aes.OpenEncrypt(key, &stored) || aes.Write(data.data(), kBlock) || aes.Close())
      state.SkipWithError("write failed");
  }
  std::string plain(kBlock, '\0');
  for (auto _ : state) {
    KXStreamBufferConst in(stored.GetBuffer(), static_cast<unsigned>(stored.GetSize64()));
    KXCryptoAES aes;
    unsigned done;
    if (aes.OpenDecrypt(key, &in) || aes.Read(plain.data(), kBlock, done) || done != kBlock)
      state.SkipWithError("read failed");
  }
  Bytes(state, kBlock);
}

void Register(std::string const& name, void (*run)(benchmark::State&)) {
  benchmark::RegisterBenchmark((name + (Masked() ? "/no_instructions" : "/instructions")).c_str(), run);
}

}  // namespace

int main(int argc, char** argv) {
  Register("SHA256Std/ours", SHA256StdOurs);
  Register("SHA256Std/ours_stream", SHA256StdOursStream);
  Register("SHA256KX/ours", SHA256KXOurs<KXCryptoSHA256::kVector>);
  if (Masked()) Register("SHA256KX/ours_plain", SHA256KXOurs<KXCryptoSHA256::kPortable>);
  Register("SHA256/evp", SHA256EVP);
  Register("AES256ECBEncrypt/ours", AESECBOurs<true>);
  Register("AES256ECBEncrypt/evp", [](benchmark::State& s) { AESEVP<true>(s, "AES-256-ECB"); });
  Register("AES256ECBDecrypt/ours", AESECBOurs<false>);
  Register("AES256ECBDecrypt/evp", [](benchmark::State& s) { AESEVP<false>(s, "AES-256-ECB"); });
  Register("AES256CBCEncrypt/evp", [](benchmark::State& s) { AESEVP<true>(s, "AES-256-CBC"); });
  Register("AES256CBCDecrypt/evp", [](benchmark::State& s) { AESEVP<false>(s, "AES-256-CBC"); });
  Register("AES256StreamWrite/ours", AESStreamWrite);
  Register("AES256StreamRead/ours", AESStreamRead);

  // Initialize takes its options out of argv; the second run gets them all.
  std::vector<char*> original(argv, argv + argc + 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (Masked()) return 0;
  // The same benchmarks again, without the processor's instructions.
  std::fflush(nullptr);
  setenv("OPENSSL_ia32cap", kMask, 1);
  execv("/proc/self/exe", original.data());
  std::perror("execv");
  return 1;
}
