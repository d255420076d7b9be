#pragma once
// KXPassword: turns a password into the text the user store keeps, and makes
// random passwords for new or reset accounts. The hash is the standard
// SHA-256 of the password between the eight installation salts (KXCryptoSalts),
// so the same password always gives the same text.

#include "KXString.h"

class KXPassword {
 public:
  /// The 64-digit text of the current password hash. Cannot fail.
  static KXString GetPasswordHash(KXString const& password);
  /// The 64-digit text of the older hash (the own SHA-256 variant over the
  /// UTF-16 units, little-endian), which stores still accept.
  static KXString GetPasswordHashCompat(KXString const& password);
  /// Eight characters drawn from the system's random source over the
  /// alphabet kAlphabet; the process-wide generator is left alone.
  static KXString GeneratePassword();

  /// The 62 characters of generated passwords, in their historic order.
  static char16_t const kAlphabet[];
  static constexpr KXInteger kGeneratedLength = 8;
};
