// Keys: the text form against Python's uuid module, ordering, hashing.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "KXError.h"
#include "KXKey.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestText.h"

namespace {

using KXTest::Utf8;

TEST(KXKey, TextFormSwapsTheFirstThreeFields) {
  KXKey key;
  EXPECT_EQ(Utf8(key.ToString()), "00000000-0000-0000-0000-000000000000");
  for (int i = 0; i < 16; ++i) key.bytes[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(Utf8(key.ToString()), "03020100-0504-0706-0809-0a0b0c0d0e0f");
  KXKey back;
  ASSERT_EQ(back.FromString(KXString(u"03020100-0504-0706-0809-0A0B0C0D0E0F")), 0);
  EXPECT_EQ(back, key);
  ASSERT_EQ(back.FromString(KXString(u"00000000-0000-0000-0000-000000000000")), 0);
  EXPECT_TRUE(back.IsEmpty());

  for (char16_t const* bad : {u"03020100-0504-0706-0809-0a0b0c0d0e0", u"03020100-0504-0706-0809-0a0b0c0d0e0f0",
                              u"03020100x0504-0706-0809-0a0b0c0d0e0f"}) {
    EXPECT_FAILS_WITH(back.FromString(KXString(bad)), "FromString");
  }
}

TEST(KXKey, TextFormAgreesWithPythonUuidBytesLe) {
  KX_REQUIRE_PROGRAM("/usr/bin/python3", "python3");
  std::mt19937 random(7);
  std::string script = "import sys,uuid\nfor line in sys.stdin:\n    print(uuid.UUID(bytes_le=bytes.fromhex(line.strip())))\n";
  std::string input, expected;
  std::vector<KXKey> keys;
  for (int k = 0; k < 200; ++k) {
    KXKey key = k == 0 ? KXKey::Create() : KXKey();
    char hex[33];
    for (int i = 0; i < 16; ++i) {
      if (k) key.bytes[i] = static_cast<uint8_t>(random());
      std::snprintf(hex + 2 * i, 3, "%02x", key.bytes[i]);
    }
    input += std::string(hex) + "\n";
    keys.push_back(key);
  }
  KXTest::RunResult r = KXTest::Run({"/usr/bin/python3", "-c", script}, input);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string ours;
  for (KXKey const& key : keys) ours += Utf8(key.ToString()) + "\n";
  EXPECT_EQ(ours, r.out);
}

TEST(KXKey, OrdersAndHashesAsPlainBytes) {
  KXKey a, b;
  a.bytes[3] = 0x80;  // w0 = 0x80000000
  b.bytes[0] = 0xff;
  b.bytes[1] = 0xff;
  b.bytes[2] = 0xff;
  b.bytes[3] = 0x7f;  // w0 = 0x7fffffff
  EXPECT_EQ(a.SortCompare(b), 1);
  EXPECT_EQ(b.SortCompare(a), -1);
  EXPECT_EQ(a.SortCompare(a), 0);
  KXKey c;
  c.bytes[15] = 1;
  EXPECT_EQ(c.GetHash(), 1u);
  c.bytes[14] = 1;
  EXPECT_EQ(c.GetHash(), 24u);
  KXKey n1 = KXKey::Create(), n2 = KXKey::Create();
  EXPECT_NE(n1, n2);
  EXPECT_FALSE(n1.IsEmpty());
}

TEST(KXKey, ProbeVerbsPrintKeys) {
  KXTest::RunResult r = KXTest::Probe({"key-text", "000102030405060708090a0b0c0d0e0f"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "03020100-0504-0706-0809-0a0b0c0d0e0f\n");
  r = KXTest::Probe({"key-new"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.size(), 37u);
}

}  // namespace
