// Documents and iterations: their stored and text forms, equality and order.

#include <gtest/gtest.h>

#include <random>

#include "KXCMTestHelpers.h"
#include "KXTestErrors.h"

namespace {

using namespace KXCMTest;

TEST(KXCMDocumentTest, StoredFormAndKind) {
  KXStreamBufferMemory bytes;
  ASSERT_EQ(Directory(1).Stream(bytes), 0);
  ASSERT_EQ(File(0x20).Stream(bytes), 0);
  EXPECT_EQ(Hex(Bytes(bytes)),
            "01000000"
            "0102030405060708090A0B0C0D0E0F10"
            "00000000"
            "202122232425262728292A2B2C2D2E2F");

  // Any non-zero kind reads as a directory and is written back as 1.
  Fill(bytes, std::string("\x07\x00\x00\x00", 4) + std::string(16, '\x05'));
  KXCMDocument read;
  ASSERT_EQ(read.Unstream(bytes), 0);
  EXPECT_TRUE(read.IsDirectory());
  KXStreamBufferMemory again;
  ASSERT_EQ(read.Stream(again), 0);
  EXPECT_EQ(Hex(Bytes(again)).substr(0, 8), "01000000");

  Fill(bytes, std::string(10, '\0'));
  EXPECT_EQ(read.Unstream(bytes), 1);
}

TEST(KXCMDocumentTest, KeyAloneComparesHashesAndOrders) {
  EXPECT_TRUE(File(3) == Directory(3));
  EXPECT_EQ(File(3).GetHash(), Directory(3).GetHash());
  EXPECT_TRUE(!KXCMDocument::Null);
  EXPECT_FALSE(!File(0));
  // The key order compares 32-bit words as unsigned numbers, first word first.
  KXCMDocument low, high;
  low.key.bytes[0] = 0xFF;   // word 0 = 0x000000FF
  high.key.bytes[3] = 0x01;  // word 0 = 0x01000000
  KXObjectRefBase context;
  EXPECT_EQ(KXCMDocument::SortCompare(low, high, context), -1);
  EXPECT_EQ(KXCMDocument::SortCompare(high, low, context), 1);
  EXPECT_EQ(KXCMDocument::SortCompare(low, low, context), 0);
}

TEST(KXCMIterationTest, StoredFormPutsEachHashWordLittleEndian) {
  KXCMIteration keyed;
  keyed.key = Key(1);
  for (int w = 0; w < 8; ++w) keyed.hash.words[w] = 0x01020304u * static_cast<KXUInteger>(w + 1);
  KXStreamBufferMemory bytes;
  ASSERT_EQ(keyed.Stream(bytes), 0);
  ASSERT_EQ(bytes.GetSize64(), 48u);
  EXPECT_EQ(Hex(Bytes(bytes)).substr(0, 48),
            "0102030405060708090A0B0C0D0E0F1004030201"
            "08060402");
  KXCMIteration read;
  ASSERT_EQ(bytes.SetPos64(0), 0);
  ASSERT_EQ(read.Unstream(bytes), 0);
  EXPECT_TRUE(read.hash == keyed.hash);
  EXPECT_TRUE(read.key == keyed.key);

  // A keyless iteration is written with 16 zero bytes of key.
  KXStreamBufferMemory keyless;
  ASSERT_EQ(KXCMIteration(keyed.hash, KXKey()).Stream(keyless), 0);
  EXPECT_EQ(Bytes(keyless).substr(0, 16), std::string(16, '\0'));
  EXPECT_EQ(Bytes(keyless).substr(16), Bytes(bytes).substr(16));
}

TEST(KXCMIterationTest, TextForms) {
  KXCMIteration keyed = Iteration("content", 1);
  std::string text = Text(keyed);
  ASSERT_EQ(text.size(), 101u);
  EXPECT_EQ(text.substr(0, 37), Utf8(Key(1).ToString()) + "_");
  EXPECT_EQ(text.substr(37), Utf8(HashOf("content").ToString()));
  KXCMIteration parsed;
  ASSERT_EQ(parsed.FromString(FromUtf8(text)), 0);
  EXPECT_TRUE(parsed.key == keyed.key && parsed.hash == keyed.hash);

  EXPECT_EQ(Text(Keyless("content")), Utf8(HashOf("content").ToString()));
  KXCMIteration keyless;
  ASSERT_EQ(keyless.FromString(FromUtf8(Text(Keyless("content")))), 0);
  EXPECT_TRUE(keyless.key.IsEmpty());
  EXPECT_TRUE(keyless.hash == HashOf("content"));

  EXPECT_EQ(Text(KXCMIteration::Null), std::string(64, '0'));
  EXPECT_TRUE(!KXCMIteration::Null);
  EXPECT_FALSE(!KXCMIteration(KXCryptoSHA256(), Key(1)));
}

TEST(KXCMIterationTest, BadTextsAreRefused) {
  std::string hash = Text(Keyless("x"));
  std::string upper = hash;
  upper[10] = 'A';
  if (hash[10] >= 'a') upper[10] = static_cast<char>(hash[10] - 'a' + 'A');
  std::string keyed = Text(Iteration("x", 4));
  std::string badDash = keyed;
  badDash[8] = '0';
  std::string badHashAfterKey = keyed;
  badHashAfterKey[100] = 'g';
  struct Case {
    char const* what;
    std::string text;
  } const cases[] = {
      {"upper-case digit", upper},       {"63 characters", hash.substr(1)},       {"65 characters", hash + "0"},
      {"key without its dash", badDash}, {"hash after the key", badHashAfterKey}, {"empty", ""},
  };
  for (Case const& c : cases) {
    KXCMIteration iteration;
    {
      SCOPED_TRACE(c.what);
      EXPECT_FAILS_WITH(iteration.FromString(FromUtf8(c.text)), "FromString");
    }
  }
}

TEST(KXCMIterationTest, KeyedIterationsDifferAndEachEqualsTheKeylessOne) {
  KXCMIteration a = KXCMIteration::Create(HashOf("same"));
  KXCMIteration b = KXCMIteration::Create(HashOf("same"));
  KXCMIteration keyless = Keyless("same");
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(a == keyless);
  EXPECT_TRUE(keyless == b);
  EXPECT_EQ(a.GetHash(), b.GetHash());
  EXPECT_EQ(a.GetHash(), HashOf("same").GetHash());
  EXPECT_TRUE(Keyless("same") != Keyless("other"));
  EXPECT_EQ(KXCM::IsIterationV2(), 1);
}

// The order is that of the texts: hash text first, then key text.
TEST(KXCMIterationTest, OrderIsTheOrderOfTheTexts) {
  std::mt19937 random(7);
  std::vector<KXCMIteration> iterations;
  for (int i = 0; i < 60; ++i) {
    KXCMIteration it;
    // Few distinct hashes, so that keys decide often; some keys are null.
    for (int w = 0; w < 8; ++w) it.hash.words[w] = (random() % 3) ? 0x7FFFFFFFu + (random() % 3) : 0u;
    if (i % 5)
      for (int b = 0; b < 16; ++b) it.key.bytes[b] = static_cast<uint8_t>(random() % 3 == 0 ? 0xF0 : random());
    iterations.push_back(it);
  }
  KXObjectRefBase context;
  for (KXCMIteration const& a : iterations) {
    for (KXCMIteration const& b : iterations) {
      int byText = a.hash.ToString().Compare(b.hash.ToString());
      if (!byText) byText = a.key.ToString().Compare(b.key.ToString());
      EXPECT_EQ(SHACompare(a, b, context), byText) << Text(a) << " " << Text(b);
    }
  }
}

}  // namespace
