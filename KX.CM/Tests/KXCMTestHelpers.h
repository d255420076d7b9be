#pragma once
// Helpers of the content repository's tests: keys and iterations made from
// small numbers, bytes of memory streams, and the upper-case hexadecimal
// text of bytes for golden comparisons.

#include <string>

#include "KXCMDocument.h"
#include "KXCMIteration.h"
#include "KXError.h"
#include "KXFilePath.h"
#include "KXTestKit.h"
#include "KXStreamBufferMemory.h"
#include "KXTestText.h"

namespace KXCMTest {

using KXTest::FromUtf8;
using KXTest::Utf8;

/// A key whose 16 bytes are n, n+1, ... (mod 256).
inline KXKey Key(int n) {
  KXKey key;
  for (int i = 0; i < 16; ++i) key.bytes[i] = static_cast<uint8_t>(n + i);
  return key;
}

inline KXCMDocument File(int n) { return KXCMDocument(Key(n), KXCMDocument::TypeFile); }
inline KXCMDocument Directory(int n) { return KXCMDocument(Key(n), KXCMDocument::TypeDirectory); }

/// The repository hash of a text.
inline KXCryptoSHA256 HashOf(std::string const& bytes) { return KXCryptoSHA256::HashKX(bytes.data(), bytes.size()); }

/// A keyed iteration of the content hash of a text, its key from n.
inline KXCMIteration Iteration(std::string const& content, int n) { return KXCMIteration(HashOf(content), Key(n)); }
/// The keyless iteration of a text.
inline KXCMIteration Keyless(std::string const& content) { return KXCMIteration(HashOf(content), KXKey()); }

inline std::string Bytes(KXStreamBufferMemory& memory) {
  if (!memory.GetSize64()) return std::string();
  return std::string(reinterpret_cast<char const*>(memory.GetBuffer()), static_cast<size_t>(memory.GetSize64()));
}

/// A memory stream holding the bytes, at position 0.
inline void Fill(KXStreamBufferMemory& memory, std::string const& bytes) {
  memory.Reset();
  if (!bytes.empty()) (void)memory.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
  (void)memory.SetPos64(0);
}

inline std::string Hex(std::string const& bytes) {
  static char const digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

/// Writes a file, making its folders.
inline void Put(std::string const& path, std::string const& bytes) {
  (void)KXFilePath(FromUtf8(path)).dirname().CreateDir();
  KXTest::WriteFile(path, bytes);
}

/// Four bytes, little-endian.
inline std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
  return s;
}

inline std::string Text(KXCMIteration const& iteration) { return Utf8(iteration.ToString()); }

/// Argument i of the first entry of the thread's error list; empty when none.
inline std::string Argument(int i) {
  KXError const& list = KXError::GetLastError();
  if (!list.GetCount() || i >= list[0].arguments.GetCount()) return std::string();
  return Utf8(list[0].arguments[i]);
}

}  // namespace KXCMTest
