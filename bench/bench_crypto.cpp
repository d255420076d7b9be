// Throughput of SHA-256 (standard and own variant) and of the AES-256 block
// cipher and encrypted stream. Compare with `openssl speed sha256` (SHA
// extensions off: OPENSSL_ia32cap=":~0x20000000") and `openssl speed -evp
// aes-256-ecb` (AES instructions off: OPENSSL_ia32cap="~0x200000200000000")
// on the same machine, at the same block size (16 KiB).

#include <benchmark/benchmark.h>

#include <string>

#include "KXCryptoAES.h"
#include "KXCryptoSHA256.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamBufferConst.h"

namespace {

constexpr size_t kBlock = 16384;

std::string Content(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  return s;
}

void BM_SHA256Std(benchmark::State& state) {
  std::string data = Content(kBlock);
  for (auto _ : state) benchmark::DoNotOptimize(KXCryptoSHA256::HashStd(data.data(), data.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBlock));
}
BENCHMARK(BM_SHA256Std);

void BM_SHA256KX(benchmark::State& state) {
  std::string data = Content(kBlock);
  for (auto _ : state) benchmark::DoNotOptimize(KXCryptoSHA256::HashKX(data.data(), data.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBlock));
}
BENCHMARK(BM_SHA256KX);

// Through the stream interface, one 64-byte exact read per block.
void BM_SHA256StdStream(benchmark::State& state) {
  std::string data = Content(kBlock);
  for (auto _ : state) {
    KXStreamBufferConst stream(data.data(), static_cast<unsigned>(data.size()));
    KXCryptoSHA256 digest;
    if (KXCryptoSHA256::HashStd(stream, digest)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBlock));
}
BENCHMARK(BM_SHA256StdStream);

KXCryptoAES::Key BenchKey() {
  KXCryptoAES::Key key;
  for (int i = 0; i < 32; ++i) key.bytes[i] = static_cast<unsigned char>(i * 29 + 1);
  return key;
}

// The block cipher alone, block after block in place (ECB), as OpenSSL measures it.
void BM_AES256Encrypt(benchmark::State& state) {
  std::string data = Content(kBlock);
  KXUInteger schedule[64];
  KXCryptoAES_ExpandKey(BenchKey(), schedule);
  unsigned char* p = reinterpret_cast<unsigned char*>(data.data());
  for (auto _ : state) {
    for (size_t i = 0; i < kBlock; i += 16) KXCryptoAES_BlockEncrypt(schedule, p + i);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBlock));
}
BENCHMARK(BM_AES256Encrypt);

void BM_AES256Decrypt(benchmark::State& state) {
  std::string data = Content(kBlock);
  KXUInteger schedule[64];
  KXCryptoAES_ExpandKeyDecrypt(BenchKey(), schedule);
  unsigned char* p = reinterpret_cast<unsigned char*>(data.data());
  for (auto _ : state) {
    for (size_t i = 0; i < kBlock; i += 16) KXCryptoAES_BlockDecrypt(schedule, p + i);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBlock));
}
BENCHMARK(BM_AES256Decrypt);

// The encrypted stream into memory: 15 payload bytes per 16-byte block.
void BM_AES256Stream(benchmark::State& state) {
  std::string data = Content(kBlock);
  KXCryptoAES::Key key = BenchKey();
  KXStreamBufferMemory out;
  for (auto _ : state) {
    out.Reset();
    KXCryptoAES aes;
    if (aes.OpenEncrypt(key, &out) || aes.Write(data.data(), kBlock) || aes.Close()) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBlock));
}
BENCHMARK(BM_AES256Stream);

}  // namespace
