// AES-256 against FIPS-197, SP 800-38A and OpenSSL; the encrypted stream's
// layout, round trips, header checks, truncation and failing outputs; key
// derivation.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "KXCryptoAES.h"
#include "KXError.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestUtf8.h"

namespace {

KXCryptoAES::Key KeyOf(std::string const& hex) {
  KXCryptoAES::Key key;
  std::string bytes = KXTest::FromHex(hex);
  std::memcpy(key.bytes, bytes.data(), 32);
  return key;
}

std::string KeyHex(KXCryptoAES::Key const& key) {
  return KXTest::BytesHex(std::string(reinterpret_cast<char const*>(key.bytes), 32));
}

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

std::string EncryptBlocks(KXCryptoAES::Key const& key, std::string data) {
  KXCryptoAESSchedule schedule;
  KXCryptoAES_ExpandKey(key, schedule);
  KXCryptoAES_BlockEncrypt(schedule, reinterpret_cast<unsigned char*>(data.data()), data.size() / 16);
  return data;
}

// One block at a time, as the encrypted stream reads.
std::string DecryptBlocks(KXCryptoAES::Key const& key, std::string data) {
  KXCryptoAESSchedule schedule;
  KXCryptoAES_ExpandKeyDecrypt(key, schedule);
  for (size_t i = 0; i + 16 <= data.size(); i += 16)
    KXCryptoAES_BlockDecrypt(schedule, reinterpret_cast<unsigned char*>(&data[i]));
  return data;
}

std::string Bytes(KXStreamBufferMemory& m) {
  return std::string(reinterpret_cast<char const*>(m.GetBuffer()), static_cast<size_t>(m.GetSize64()));
}

std::string Encrypt(KXCryptoAES::Key const& key, std::string const& plain) {
  KXStreamBufferMemory out;
  KXCryptoAES aes;
  EXPECT_EQ(aes.OpenEncrypt(key, &out), 0);
  EXPECT_EQ(aes.Write(plain.data(), static_cast<unsigned>(plain.size())), 0);
  EXPECT_EQ(aes.Close(), 0);
  return Bytes(out);
}

// Reads everything, chunk bytes at a time; the read's result in rc.
std::string Decrypt(KXCryptoAES::Key const& key, std::string const& stored, int& rc, unsigned chunk = 4096) {
  KXStreamBufferConst in(stored.data(), static_cast<unsigned>(stored.size()));
  KXCryptoAES aes;
  rc = aes.OpenDecrypt(key, &in);
  std::string plain;
  while (!rc) {
    std::vector<char> buffer(chunk);
    unsigned done = 0;
    rc = aes.Read(buffer.data(), chunk, done);
    plain.append(buffer.data(), done);
    if (done < chunk) break;
  }
  return plain;
}

KXCryptoAES::Key const kKey = KeyOf("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

TEST(KXCryptoAESTest, BlockCipherMatchesPublishedVectors) {
  struct Case {
    char const* key;
    char const* plain;
    char const* cipher;
  } const cases[] = {
      // FIPS-197, appendix C.3.
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
       "8ea2b7ca516745bfeafc49904b496089"},
      // SP 800-38A, F.1.5 (ECB-AES256), four blocks.
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
       "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
       "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710",
       "f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"
       "b6ed21b99ca6f4f9f153e7b1beafed1d23304b7a39f9f3ff067d8d8f9e24ecc7"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.key);
    KXCryptoAES::Key key = KeyOf(c.key);
    EXPECT_EQ(KXTest::BytesHex(EncryptBlocks(key, KXTest::FromHex(c.plain))), c.cipher);
    EXPECT_EQ(KXTest::BytesHex(DecryptBlocks(key, KXTest::FromHex(c.cipher))), c.plain);
  }
}

TEST(KXCryptoAESTest, BlockCipherMatchesOpenSSLOnRandomBlocks) {
  KX_REQUIRE_PROGRAM("openssl", "openssl");
  for (unsigned seed = 1; seed <= 4; ++seed) {
    std::string keyBytes = RandomBytes(32, seed * 101);
    std::string keyHex = KXTest::BytesHex(keyBytes);
    KXCryptoAES::Key key = KeyOf(keyHex);
    std::string plain = RandomBytes(16 * (seed * 37), seed);
    KXTest::RunResult ref =
        KXTest::Run({"openssl", "enc", "-aes-256-ecb", "-nopad", "-K", keyHex}, plain);
    ASSERT_EQ(ref.status, 0) << ref.err;
    EXPECT_EQ(EncryptBlocks(key, plain), ref.out);
    EXPECT_EQ(DecryptBlocks(key, ref.out), plain);

    // And the other way: OpenSSL decrypts what the probe encrypts.
    KXTest::RunResult mine = KXTest::Probe({"aes-encrypt", keyHex}, plain);
    ASSERT_EQ(mine.status, 0) << mine.err;
    KXTest::RunResult back =
        KXTest::Run({"openssl", "enc", "-d", "-aes-256-ecb", "-nopad", "-K", keyHex}, mine.out);
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, plain);
    KXTest::RunResult probeBack = KXTest::Probe({"aes-decrypt", keyHex}, ref.out);
    ASSERT_EQ(probeBack.status, 0) << probeBack.err;
    EXPECT_EQ(probeBack.out, plain);
  }
  KXTest::RunResult ragged = KXTest::Probe({"aes-encrypt", KXTest::BytesHex(RandomBytes(32, 9))}, "seventeen bytes!!");
  EXPECT_EQ(ragged.status, 1);
  EXPECT_EQ(ragged.err, "aes.BadLength\n");
}

TEST(KXCryptoAESTest, StreamRoundTripsAndHasTheDocumentedSize) {
  for (size_t size : {0, 1, 14, 15, 16, 29, 30, 31, 100, 4096, 70000}) {
    SCOPED_TRACE(size);
    std::string plain = RandomBytes(size, static_cast<unsigned>(size) + 7);
    std::string stored = Encrypt(kKey, plain);
    EXPECT_EQ(stored.size(), 8 + 16 * (size / 15 + 1));
    EXPECT_EQ(KXTest::BytesHex(stored.substr(0, 8)), "6745fcab01000000");
    for (unsigned chunk : {1u, 7u, 15u, 4096u}) {
      int rc;
      EXPECT_EQ(Decrypt(kKey, stored, rc, chunk), plain) << chunk;
      EXPECT_EQ(rc, 0);
    }
  }
}

// Writes in pieces of every kind (within a block, across blocks, many
// batches at once) make the same payload as one write.
TEST(KXCryptoAESTest, StreamWrittenInPiecesReadsBack) {
  std::string plain = RandomBytes(20000, 21);
  KXStreamBufferMemory out;
  KXCryptoAES aes;
  ASSERT_EQ(aes.OpenEncrypt(kKey, &out), 0);
  size_t const pieces[] = {1, 14, 1, 15, 16, 29, 3841, 7, 4000, 11000};
  size_t at = 0;
  for (size_t piece : pieces) {
    ASSERT_EQ(aes.Write(plain.data() + at, static_cast<unsigned>(piece)), 0);
    at += piece;
  }
  ASSERT_EQ(aes.Write(plain.data() + at, static_cast<unsigned>(plain.size() - at)), 0);
  ASSERT_EQ(aes.Close(), 0);
  std::string stored = Bytes(out);
  EXPECT_EQ(stored.size(), 8 + 16 * (plain.size() / 15 + 1));
  int rc;
  EXPECT_EQ(Decrypt(kKey, stored, rc, 1000), plain);
  EXPECT_EQ(rc, 0);
}

TEST(KXCryptoAESTest, StreamLayoutIsReadableBlockByBlock) {
  // Decrypt each 16-byte block after the header with OpenSSL and read the
  // trailer by the layout: 15 payload bytes, then the count in the low four
  // bits; every block but the last holds 15, the last fewer.
  KX_REQUIRE_PROGRAM("openssl", "openssl");
  std::string plain = RandomBytes(47, 3);
  std::string stored = Encrypt(kKey, plain);
  KXTest::RunResult blocks = KXTest::Run(
      {"openssl", "enc", "-d", "-aes-256-ecb", "-nopad", "-K", KeyHex(kKey)}, stored.substr(8));
  ASSERT_EQ(blocks.status, 0) << blocks.err;
  ASSERT_EQ(blocks.out.size(), 64u);
  std::string payload;
  for (size_t b = 0; b < 4; ++b) {
    unsigned count = static_cast<unsigned char>(blocks.out[16 * b + 15]) & 0x0F;
    EXPECT_EQ(count, b < 3 ? 15u : 2u);
    payload += blocks.out.substr(16 * b, count);
  }
  EXPECT_EQ(payload, plain);

  // A stream made by hand, with arbitrary filler and trailer bits, reads back.
  std::string handmade = KXTest::FromHex("6745fcab00000000");               // version 0 reads as 1
  std::string block1 = "fifteen bytes!!" + std::string(1, '\xFF');          // count 15, high bits set
  std::string block2 = "end" + std::string(12, '\xA5') + std::string(1, '\x93');  // count 3
  KXTest::RunResult enc = KXTest::Run(
      {"openssl", "enc", "-aes-256-ecb", "-nopad", "-K", KeyHex(kKey)}, block1 + block2);
  ASSERT_EQ(enc.status, 0) << enc.err;
  int rc;
  EXPECT_EQ(Decrypt(kKey, handmade + enc.out + "trailing garbage", rc), "fifteen bytes!!end");
  EXPECT_EQ(rc, 0);
}

TEST(KXCryptoAESTest, FillerIsRandomNotDerivedFromTheKey) {
  // The same payload under the same key encrypts differently each time, but
  // reads back the same.
  std::string plain = "twenty bytes of text";
  std::string a = Encrypt(kKey, plain), b = Encrypt(kKey, plain);
  EXPECT_EQ(a.size(), b.size());
  EXPECT_NE(a, b);
  int rc;
  EXPECT_EQ(Decrypt(kKey, a, rc), plain);
  EXPECT_EQ(Decrypt(kKey, b, rc), plain);
}

TEST(KXCryptoAESTest, HeaderChecks) {
  struct Case {
    std::string bytes;
    char const* key;
    bool versionArguments;
  } const cases[] = {
      {KXTest::FromHex("6845fcab01000000"), "OpenDecrypt.InvalidFormat", false},
      {KXTest::FromHex("6745fcab02000000"), "OpenDecrypt.UnsupportedVersion", true},
      {KXTest::FromHex("6745fc"), "Read.OutOfBound", false},
      {KXTest::FromHex("6745fcab0100"), "Read.OutOfBound", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.key);
    KXStreamBufferConst in(c.bytes.data(), static_cast<unsigned>(c.bytes.size()));
    KXCryptoAES aes;
    EXPECT_EQ(aes.OpenDecrypt(kKey, &in), 1);
    KXError const& e = KXError::GetLastError();
    ASSERT_GE(e.GetCount(), 1);
    EXPECT_STREQ(e.GetFirstKey(), c.key);
    if (c.versionArguments) {
      ASSERT_EQ(e[0].arguments.GetCount(), 2);
      EXPECT_EQ(e[0].arguments[0], u"2");
      EXPECT_EQ(e[0].arguments[1], u"1");
    }
    unsigned done = 7;
    char byte;
    EXPECT_EQ(aes.Read(&byte, 1, done), 0);
    EXPECT_EQ(done, 0u);
  }
  KXCryptoAES aes;
  EXPECT_FAILS_WITH(aes.OpenDecrypt(kKey, nullptr), "OpenDecrypt.NoOutput");
  EXPECT_FAILS_WITH(aes.OpenEncrypt(kKey, nullptr), "OpenEncrypt.NoOutput");
  EXPECT_FAILS_WITH(aes.Write("x", 1), "Write.NoOutput");
}

TEST(KXCryptoAESTest, TruncatedStreamFailsAfterTheBytesItHas) {
  std::string plain = RandomBytes(40, 11);
  std::string stored = Encrypt(kKey, plain);
  // Cut after the first full block, and inside the second.
  for (size_t keep : {size_t(8 + 16), size_t(8 + 16 + 5)}) {
    SCOPED_TRACE(keep);
    int rc;
    std::string got = Decrypt(kKey, stored.substr(0, keep), rc, 100);
    EXPECT_EQ(rc, 1);
    EXPECT_STREQ(KXError::GetLastError().GetFirstKey(), "Read.OutOfBound");
    (void)got;
  }
  // Byte by byte, the first block's 15 bytes come before the failure.
  std::string cut = stored.substr(0, 8 + 16);
  KXStreamBufferConst in(cut.data(), static_cast<unsigned>(cut.size()));
  KXCryptoAES aes;
  ASSERT_EQ(aes.OpenDecrypt(kKey, &in), 0);
  std::string got;
  for (;;) {
    char c;
    unsigned done;
    if (aes.Read(&c, 1, done)) break;
    ASSERT_EQ(done, 1u);
    got += c;
  }
  EXPECT_EQ(got, plain.substr(0, 15));
}

TEST(KXCryptoAESTest, WrongKeyGivesOtherBytesWithoutError) {
  std::string plain(60, 'a');
  std::string stored = Encrypt(kKey, plain);
  int rc;
  std::string other = Decrypt(KXCryptoAES::CreateKey(u"other"), stored, rc);
  EXPECT_NE(other, plain);
  EXPECT_EQ(other.find(std::string(15, 'a')), std::string::npos);
}

// An output that takes a given number of bytes, then refuses.
class LimitedOutput : public KXStreamBufferMemory {
 public:
  explicit LimitedOutput(uint64_t limit) : _limit(limit) {}
  int Write(void const* data, unsigned size) override {
    if (GetSize64() + size > _limit) {
      KXError::SetNonSystemError("KX.System.Crypto/Tests/LimitedOutput", __LINE__, "Write.Full");
      return 1;
    }
    return KXStreamBufferMemory::Write(data, size);
  }

 private:
  uint64_t _limit;
};

TEST(KXCryptoAESTest, OutputFailuresAreReported) {
  struct Case {
    uint64_t limit;
    int open, write, close;
  } const cases[] = {
      {4, 1, 1, 0},    // the header does not fit: nothing is open
      {8, 0, 1, 1},    // no block fits
      {24, 0, 0, 1},   // the first block fits, the last does not
      {40, 0, 0, 0},   // 20 bytes need exactly 40
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.limit);
    LimitedOutput out(c.limit);
    KXCryptoAES aes;
    EXPECT_EQ(aes.OpenEncrypt(kKey, &out), c.open);
    EXPECT_EQ(aes.Write("twenty bytes of text", 20), c.write);
    EXPECT_EQ(aes.Close(), c.close);
    if (c.close) {
      EXPECT_STREQ(KXError::GetLastError().GetFirstKey(), "Write.Full");
    }
  }
}

TEST(KXCryptoAESTest, CloseAndReopen) {
  KXStreamBufferMemory first, second;
  KXCryptoAES aes;
  ASSERT_EQ(aes.OpenEncrypt(kKey, &first), 0);
  ASSERT_EQ(aes.Write("abc", 3), 0);
  // Reopening writes the last block of the first stream.
  ASSERT_EQ(aes.OpenEncrypt(kKey, &second), 0);
  ASSERT_EQ(aes.Write("defg", 4), 0);
  EXPECT_EQ(aes.Close(), 0);
  EXPECT_EQ(aes.Close(), 0);
  EXPECT_EQ(second.GetSize64(), 24u);
  int rc;
  EXPECT_EQ(Decrypt(kKey, Bytes(first), rc), "abc");
  EXPECT_EQ(Decrypt(kKey, Bytes(second), rc), "defg");
  EXPECT_EQ(aes.Write("x", 1), 1);

  // A decrypting stream takes no writes, and one read to its end stays there.
  std::string stored = Bytes(second);
  KXStreamBufferConst in(stored.data(), static_cast<unsigned>(stored.size()));
  ASSERT_EQ(aes.OpenDecrypt(kKey, &in), 0);
  EXPECT_EQ(aes.Write("x", 1), 1);
  char buffer[16];
  unsigned done;
  ASSERT_EQ(aes.Read(buffer, 16, done), 0);
  EXPECT_EQ(done, 4u);
  ASSERT_EQ(aes.Read(buffer, 16, done), 0);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(aes.Close(), 0);
}

TEST(KXCryptoAESTest, KeyDerivationIsPinnedAndSensitiveToEveryCharacter) {
  // SHA-256 of the first key salt, the text (UTF-8, unit by unit) and the
  // second key salt, each group of four bytes reversed.
  EXPECT_EQ(KeyHex(KXCryptoAES::CreateKey(u"")), "9d0deadc1a63389d5aabb1efb26edf235c6fdfa1fa4a4eda9968e0908ea94e65");
  EXPECT_EQ(KeyHex(KXCryptoAES::CreateKey(u"abc")), "a6ca0f85624fac3b4e5c35f1b08e01eccf6844f60baba683d2c8c8bdc6fc94e5");
  EXPECT_EQ(KeyHex(KXCryptoAES::CreateKey(u"alice\u00e9Commands")),
            "577e97acceeed53ee6ee51597d4ab51a6637d8be06c7210179ac5b82aea92771");
  std::string base = KeyHex(KXCryptoAES::CreateKey(u"password"));
  EXPECT_EQ(KeyHex(KXCryptoAES::CreateKey(u"password")), base);
  for (char16_t const* other : {u"Password", u"passwore", u"passwor", u"password "})
    EXPECT_NE(KeyHex(KXCryptoAES::CreateKey(other)), base);
}

TEST(KXCryptoAESTest, ProbeStreamsRoundTrip) {
  std::string plain = RandomBytes(1000, 5);
  KXTest::RunResult enc = KXTest::Probe({"encrypt-stream", "s3cret"}, plain);
  ASSERT_EQ(enc.status, 0) << enc.err;
  EXPECT_EQ(enc.out.size(), 8 + 16 * (1000 / 15 + 1));
  int rc;
  EXPECT_EQ(Decrypt(KXCryptoAES::CreateKey(u"s3cret"), enc.out, rc), plain);
  KXTest::RunResult dec = KXTest::Probe({"decrypt-stream", "s3cret"}, enc.out);
  ASSERT_EQ(dec.status, 0) << dec.err;
  EXPECT_EQ(dec.out, plain);
  KXTest::RunResult bad = KXTest::Probe({"decrypt-stream", "s3cret"}, "not encrypted");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "OpenDecrypt.InvalidFormat\n");
}

}  // namespace
