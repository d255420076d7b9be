// SHA-256: the standard digest against FIPS 180-4 and sha256sum, the
// system's own variant pinned, the text form, and the stream forms.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "KXCryptoSHA256.h"
#include "KXError.h"
#include "KXStreamBufferConst.h"
#include "KXTDictionary.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"

namespace {

std::string Hex(KXCryptoSHA256 const& d) { return KXString::UTF8(d.ToString()).Get(); }

// Bytes (7 i + 3) mod 256: the content of the pinned variant digests.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  return s;
}

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

int HashStdStream(std::string const& bytes, KXCryptoSHA256& out) {
  KXStreamBufferConst stream(bytes.data(), static_cast<unsigned>(bytes.size()));
  return KXCryptoSHA256::HashStd(stream, out);
}

int HashKXStream(std::string const& bytes, KXCryptoSHA256& out) {
  KXStreamBufferConst stream(bytes.data(), static_cast<unsigned>(bytes.size()));
  return KXCryptoSHA256::Hash(stream, out);
}

TEST(KXCryptoSHA256Test, StandardDigestMatchesTheFipsVectors) {
  struct Case {
    std::string message;
    char const* digest;
  } const cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.message.size());
    EXPECT_EQ(Hex(KXCryptoSHA256::HashStd(c.message.data(), c.message.size())), c.digest);
    KXCryptoSHA256 streamed;
    ASSERT_EQ(HashStdStream(c.message, streamed), 0);
    EXPECT_EQ(Hex(streamed), c.digest);
  }
}

TEST(KXCryptoSHA256Test, StandardDigestMatchesSha256sumOnRandomFiles) {
  KX_REQUIRE_PROGRAM("sha256sum", "coreutils");
  KXTest::TempDir dir;
  size_t const sizes[] = {0, 1, 55, 56, 63, 64, 65, 119, 120, 127, 128, 4095, 4096, 100000, 3 * 1024 * 1024 + 17};
  unsigned seed = 1;
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    std::string bytes = RandomBytes(size, seed++);
    std::string path = dir.File("f" + std::to_string(size));
    KXTest::WriteFile(path, bytes);
    KXTest::RunResult ref = KXTest::Run({"sha256sum", path});
    ASSERT_EQ(ref.status, 0) << ref.err;
    std::string expected = ref.out.substr(0, 64);

    KXCryptoSHA256 streamed;
    ASSERT_EQ(HashStdStream(bytes, streamed), 0);
    EXPECT_EQ(Hex(streamed), expected);
    KXTest::RunResult probe = KXTest::Probe({"sha256", path});
    ASSERT_EQ(probe.status, 0) << probe.err;
    EXPECT_EQ(probe.out, expected + "\n");
  }
}

TEST(KXCryptoSHA256Test, OwnVariantIsPinned) {
  // Computed by an independent implementation of the variant: message words
  // little-endian, marker 0x01, four zero bytes and the 32-bit byte count
  // (little-endian) at the end of the last block.
  struct Case {
    size_t size;
    char const* digest;
  } const cases[] = {
      {0, "de5c4195c21e7e70e6a365c277f6bc03f651e23a6fb9b88a1decb688d6fddf1f"},
      {55, "537e07ad9cf7b1ea4eed0e532db6c41d4e6664e8a482d0d064e1acb139b82c7e"},
      {56, "c1946ad9e1c9558bfae7b3e2635ce7b6cbc26557f7c95d09ef07cf85a9abddc9"},
      {63, "3df8e2ef5cfd8c320e63ae08efd571168388d3ad89aaa96e92feb3e83ebe009e"},
      {64, "e8834afb6c5629d66263d85b4be615bd9faa612bd8ab9533d5737fbe166b66dc"},
      {65, "8bc21783ee260704f4523af9411de7553be05a73fcb4ca7e36b88a3cc51a23c0"},
      {1000, "510374e2f4f1f22c497296cea085c6496797de24b46e5b4e90c4db9023662307"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.size);
    std::string bytes = Pattern(c.size);
    EXPECT_EQ(Hex(KXCryptoSHA256::HashKX(bytes.data(), bytes.size())), c.digest);
    KXCryptoSHA256 streamed;
    ASSERT_EQ(HashKXStream(bytes, streamed), 0);
    EXPECT_EQ(Hex(streamed), c.digest);
  }
  EXPECT_EQ(Hex(KXCryptoSHA256::HashKX("abc", 3)), "bd870ef694a862f437bb297bc55ad617b4c386ddcc830f5f10d2967c76e68689");
  EXPECT_NE(KXCryptoSHA256::HashKX("", 0), KXCryptoSHA256::HashStd("", 0));
}

// The processor's SHA instructions, its vector instructions and the portable
// code give the same own digests, at every length around the block
// boundaries and in long content.
TEST(KXCryptoSHA256Test, OwnVariantEnginesAgree) {
  std::string const bytes = RandomBytes(3 * 64 * 1024 + 77, 17);
  size_t sizes[] = {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 4096, bytes.size()};
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    std::string portable = Hex(KXCryptoSHA256::HashKX(bytes.data(), size, KXCryptoSHA256::kPortable));
    EXPECT_EQ(Hex(KXCryptoSHA256::HashKX(bytes.data(), size, KXCryptoSHA256::kVector)), portable);
    EXPECT_EQ(Hex(KXCryptoSHA256::HashKX(bytes.data(), size, KXCryptoSHA256::kInstructions)), portable);
  }
}

TEST(KXCryptoSHA256Test, TextFormRoundTripsAndRefusesMalformedText) {
  KXCryptoSHA256 empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(Hex(empty), std::string(64, '0'));
  KXCryptoSHA256 parsed = KXCryptoSHA256::HashStd("abc", 3);
  ASSERT_EQ(KXCryptoSHA256::FromString(empty.ToString(), parsed), 0);
  EXPECT_TRUE(parsed.IsEmpty());

  KXCryptoSHA256 abc = KXCryptoSHA256::HashStd("abc", 3);
  EXPECT_FALSE(abc.IsEmpty());
  ASSERT_EQ(KXCryptoSHA256::FromString(abc.ToString(), parsed), 0);
  EXPECT_EQ(parsed, abc);
  EXPECT_EQ(parsed.words[0], 0xba7816bfu);
  EXPECT_EQ(parsed.words[7], 0xf20015adu);

  std::string const good = Hex(abc);
  std::string upper = good;
  upper[0] = 'B';
  std::string const bad[] = {good.substr(0, 63), good + "0", upper, "g" + good.substr(1), "", good.substr(0, 63) + " "};
  for (std::string const& text : bad) {
    SCOPED_TRACE(text);
    KXString s = KXString::FromBytes(text.data(), static_cast<KXInteger>(text.size()), KXCP_UTF8);
    EXPECT_EQ(KXCryptoSHA256::FromString(s, parsed), 1);
    KXError const& e = KXError::GetLastError();
    ASSERT_EQ(e.GetCount(), 1);
    EXPECT_STREQ(e.GetFirstKey(), "FromString");
    EXPECT_EQ(e[0].arguments[0], s);
  }
}

TEST(KXCryptoSHA256Test, DigestsAreDictionaryKeys) {
  KXCryptoSHA256 abc = KXCryptoSHA256::HashStd("abc", 3);
  // h = h * 23 + byte over the words from H0, each from its low byte.
  EXPECT_EQ(abc.GetHash(), 1375589832u);
  EXPECT_EQ(KXCryptoSHA256().GetHash(), 0u);

  KXTDictionary<KXCryptoSHA256, KXInteger> byDigest;
  for (KXInteger i = 0; i < 100; ++i) {
    std::string s = std::to_string(i);
    byDigest.Set(KXCryptoSHA256::HashKX(s.data(), s.size()), i);
  }
  int found;
  EXPECT_EQ(*byDigest.Get(KXCryptoSHA256::HashKX("42", 2), found), 42);
  EXPECT_TRUE(found);
  byDigest.Get(KXCryptoSHA256::HashStd("42", 2), found);
  EXPECT_FALSE(found);
}

// A stream that claims ten bytes more than it holds.
class ShortStream : public KXStreamCursor {
 public:
  using KXStream::Read;
  explicit ShortStream(std::string const& bytes) : _inner(bytes.data(), static_cast<unsigned>(bytes.size())) {}
  int Write(void const*, unsigned) override { return 1; }
  int Read(void* data, unsigned size, unsigned& done) override { return _inner.Read(data, size, done); }
  uint64_t GetSize64() override { return _inner.GetSize64() + 10; }
  int Resize64(uint64_t) override { return 1; }
  int SetPos64(uint64_t position) override { return _inner.SetPos64(position); }
  int GetPos64(uint64_t& position) override { return _inner.GetPos64(position); }

 private:
  KXStreamBufferConst _inner;
};

TEST(KXCryptoSHA256Test, StreamShorterThanItsSizeFails) {
  for (size_t size : {size_t(0), size_t(30), size_t(64), size_t(200)}) {
    SCOPED_TRACE(size);
    std::string bytes = Pattern(size);
    for (int own = 0; own < 2; ++own) {
      ShortStream stream(bytes);
      KXCryptoSHA256 out;
      EXPECT_FAILS_WITH(own ? KXCryptoSHA256::HashKX(stream, out) : KXCryptoSHA256::HashStd(stream, out), "Read.OutOfBound");
    }
  }
}

}  // namespace
