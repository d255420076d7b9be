// Password hashes (current and older form) pinned against an independent
// computation with the built-in salts, and generated passwords.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "KXCryptoSalts.h"
#include "KXPassword.h"
#include "KXTestKit.h"
#include "KXUnits.h"
#include "KXTestText.h"

namespace {

using KXTest::Utf8;

TEST(KXPasswordTest, HashesArePinned) {
  // SHA-256 of the first four salts, the password in UTF-8 (each UTF-16 unit
  // by itself: the emoji's two surrogates are three bytes each) and the last
  // four salts; the older form is the own variant over the UTF-16LE units.
  struct Case {
    char16_t const* password;
    char const* hash;
    char const* compat;
  } const cases[] = {
      {u"", "f09e73fc896dbf4e726171b1f76d131a98e4ac63346c48e3a86585210751e0b8",
       "de5c4195c21e7e70e6a365c277f6bc03f651e23a6fb9b88a1decb688d6fddf1f"},
      {u"secret", "b18e3d74cf2d27afd74a19f4c9f441c150e94d38f1d844663e538c734e6738f5",
       "45bd4b4c42cc71668ff33bc842e176dda66cca5b59893fd13f014b356ad3f1a2"},
      {u"caf\u00e9 \u20ac\U0001F600", "c07838949ca3aa0a230828bb8a017ca1ff3f95db27f8cc7d301af3037a96fbfb",
       "61d9f47a2f20bdfa56a1f8e236e8bdf00b58b1dde33a4ce724a56896eb5ad8ed"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.hash);
    EXPECT_EQ(Utf8(KXPassword::GetPasswordHash(c.password)), c.hash);
    EXPECT_EQ(Utf8(KXPassword::GetPasswordHashCompat(c.password)), c.compat);
  }
}

TEST(KXPasswordTest, SaltsAreNinetyPrintableCharacters) {
  for (KXInteger i = 0; i < KXCryptoSalts::kKeyCount; ++i)
    EXPECT_TRUE(KXCryptoSalts::IsValid(KXCryptoSalts::GetKeySalt(i), KXCryptoSalts::kLength));
  for (KXInteger i = 0; i < KXCryptoSalts::kPasswordCount; ++i)
    EXPECT_TRUE(KXCryptoSalts::IsValid(KXCryptoSalts::GetPasswordSalt(i), KXCryptoSalts::kLength));
  std::string tab(90, 'a');
  tab[10] = '\t';
  EXPECT_FALSE(KXCryptoSalts::IsValid(tab.data(), 90));
  EXPECT_FALSE(KXCryptoSalts::IsValid(std::string(89, 'a').data(), 89));
  EXPECT_TRUE(KXCryptoSalts::IsValid(std::string(90, ' ').data(), 90));
}

TEST(KXPasswordTest, SaltsComeFromTheInstallationSettings) {
  // A program whose settings set "Security_Salts" gives a valid first
  // password salt hashes "secret" with it; an invalid one leaves the
  // built-in salt. The hashes were computed apart, with Python's hashlib,
  // over the salt of the setting, the built-in salts 2 to 4, the password and
  // the built-in salts 5 to 8.
  char const* const builtIn = "b18e3d74cf2d27afd74a19f4c9f441c150e94d38f1d844663e538c734e6738f5";
  struct Case {
    std::string salt;
    char const* hash;
  } const cases[] = {
      {std::string(90, 'a'), "35de1fc0c53c7d3352ed5c2e0098cb411bf88d513b2f2ef704fef4edef9a4330"},
      {std::string(89, 'a'), builtIn},
      {std::string(90, '\x7f'), builtIn},
  };
  for (Case const& c : cases) {
    KXTest::TempDir home;
    ASSERT_EQ(KXTest::Run({"mkdir", "-p", home.File("Kexvaldrion/Settings")}).status, 0);
    KXTest::WriteFile(home.File("Kexvaldrion/Settings/Security_Salts.xml"),
                      "<?xml version='1.0' encoding='UTF-8'?><Setting><String Name='PasswordSalt1'>" + c.salt +
                          "</String></Setting>");
    KXTest::RunResult r =
        KXTest::Run({"env", "XDG_CONFIG_HOME=" + home.Path(), KXTest::ProbePath(), "password-hash", "secret"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string(c.hash) + "\n") << c.salt.size();
  }
}

TEST(KXPasswordTest, GeneratedPasswordsAreRandomAndLeaveTheSharedGeneratorAlone) {
  std::string const alphabet = "abcdefghijklmonpqrstuvwxyzABCDEFGHIJKLMONPQRSTUVWXYZ0123456789";
  EXPECT_EQ(Utf8(KXPassword::kAlphabet), alphabet);

  KXUIntegerRandomSeed(1234);
  KXUInteger expected = KXUIntegerRandom();
  KXUIntegerRandomSeed(1234);
  std::set<std::string> seen;
  std::set<char> letters;
  for (int i = 0; i < 200; ++i) {
    std::string p = Utf8(KXPassword::GeneratePassword());
    ASSERT_EQ(p.size(), 8u);
    for (char c : p) {
      ASSERT_NE(alphabet.find(c), std::string::npos) << p;
      letters.insert(c);
    }
    seen.insert(p);
  }
  // Passwords made within one millisecond differ too.
  EXPECT_EQ(seen.size(), 200u);
  EXPECT_GT(letters.size(), 50u);
  EXPECT_EQ(KXUIntegerRandom(), expected);
}

}  // namespace
