#pragma once
// KXCryptoSalts: the salt texts of key derivation (two) and of password
// hashing (eight). They are installation settings, the strings "KeySalt1",
// "KeySalt2" and "PasswordSalt1" to "PasswordSalt8" of the settings set
// "Security_Salts"; every encrypted file and every stored password hash
// depends on them, so they are read once, on first use, and never change for
// the rest of the run. A setting that is missing, or that is not exactly 90
// printable ASCII characters, leaves the built-in default in force.

#include "KXTypes.h"

class KXCryptoSalts {
 public:
  static constexpr KXInteger kLength = 90;
  static constexpr KXInteger kKeyCount = 2;
  static constexpr KXInteger kPasswordCount = 8;

  /// Key-derivation salt i (0 or 1): kLength bytes, not zero-terminated.
  static char const* GetKeySalt(KXInteger i);
  /// Password-hash salt i (0 to 7): kLength bytes, not zero-terminated.
  static char const* GetPasswordSalt(KXInteger i);
  /// Whether a text can serve as a salt: exactly kLength characters from '!'
  /// to '~' or the blank.
  static bool IsValid(char const* text, KXInteger length);
};
