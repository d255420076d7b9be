#pragma once
// KXCryptoAES: the encrypted stream, a KXStream in front of another stream.
// Opened for encryption it gathers the bytes written to it into blocks of 15
// payload bytes and a trailer byte (low four bits: the count of payload bytes;
// a block of fewer than 15 ends the stream), encrypts each block on its own
// with AES-256 and writes them behind an 8-byte header (magic 0xABFC4567,
// version 1, little-endian). Opened for decryption it reads that form back.
// Unused payload bytes and the trailer's high bits are random filler, which
// readers ignore. There is no chaining and no integrity check: a wrong key
// decrypts to meaningless bytes without an error.
//
// The block cipher is the AES-256 of FIPS-197, run by OpenSSL (the
// processor's AES instructions where it has them, else OpenSSL's
// constant-time code); its primitives are the KXCryptoAES_ functions below.

#include <cstddef>

#include "KXStream.h"

struct evp_cipher_ctx_st;

/// The expanded key of one direction: an OpenSSL AES-256-ECB context without
/// padding, made on the first expansion and freed with the schedule.
class KXCryptoAESSchedule {
 public:
  KXCryptoAESSchedule() = default;
  ~KXCryptoAESSchedule();
  KXCryptoAESSchedule(KXCryptoAESSchedule const&) = delete;
  KXCryptoAESSchedule& operator=(KXCryptoAESSchedule const&) = delete;

  /// Forgets the key; OpenSSL wipes what it held.
  void Clear();

  evp_cipher_ctx_st* context = nullptr;
};

class KXCryptoAES : public KXStream {
 public:
  /// An AES-256 key.
  struct Key {
    unsigned char bytes[32];
  };

  static constexpr KXUInteger kMagic = 0xABFC4567u;
  static constexpr KXUInteger kVersion = 1;
  /// Payload bytes per block.
  static constexpr KXInteger kPayload = 15;
  /// Blocks that a long write encrypts and writes at once.
  static constexpr KXInteger kBatch = 256;

  using KXStream::Read;

  /// A closed stream.
  KXCryptoAES();
  /// Releases the inner stream without writing: an encrypting writer calls
  /// Close first, else the stream lacks its last block.
  ~KXCryptoAES() override;

  /// The key derived from a text: the standard SHA-256 of the first key salt,
  /// the text in UTF-8 (each UTF-16 unit by itself) and the second key salt,
  /// each digest word stored least significant byte first.
  static Key CreateKey(KXString const& text);

  /// Closes, then starts encrypting into output and writes the header: 0, or
  /// 1 with "OpenEncrypt.NoOutput", the output's write error, or the error of
  /// closing a previous encryption.
  [[nodiscard]] int OpenEncrypt(Key const& key, R<KXStream> const& output);
  /// Closes, then starts decrypting from input and checks its header: 0, or 1
  /// with "OpenDecrypt.NoOutput" (null input), "OpenDecrypt.InvalidFormat",
  /// "OpenDecrypt.UnsupportedVersion" (arguments: the version found and 1) or
  /// the input's read error.
  [[nodiscard]] int OpenDecrypt(Key const& key, R<KXStream> const& input);
  /// Appends plain bytes: 0, or 1 with "Write.NoOutput" (not encrypting) or the
  /// output's write error.
  [[nodiscard]] int Write(void const* data, unsigned size) override;
  /// Delivers plain bytes: 0 with done below size only at the end of the
  /// payload (or when not decrypting), or 1 with the input's read error (a
  /// stream that ends inside a block or before its last block).
  [[nodiscard]] int Read(void* data, unsigned size, unsigned& done) override;
  /// Writes the last block when encrypting, then forgets the inner stream and
  /// wipes the block and key schedule: 0, or 1 with the output's write error.
  /// Closing a closed stream does nothing and returns 0.
  [[nodiscard]] int Close();

 private:
  /// Pads the block with filler, sets the trailer, encrypts and writes it.
  [[nodiscard]] int _FlushWrite();
  /// Reads and decrypts the next block; releases the input after the last one.
  [[nodiscard]] int _ReadChunk();
  /// Encrypts and writes whole blocks straight from the caller's bytes, a
  /// batch at a time; count is a multiple of 15.
  [[nodiscard]] int _WriteBlocks(unsigned char const* data, unsigned count);
  /// Next filler bytes from the random pool.
  void _Filler(unsigned char* out, KXInteger count);
  void _Wipe();

  R<KXStream> _inner;
  KXInteger _decrypting = 0;
  unsigned char _block[16];
  KXInteger _count = 0;
  KXInteger _position = 0;
  KXCryptoAESSchedule _schedule;
  unsigned char _noise[kBatch];
  KXInteger _noiseUsed = kBatch;
};

/// The encryption schedule of a key.
void KXCryptoAES_ExpandKey(KXCryptoAES::Key const& key, KXCryptoAESSchedule& schedule);
/// The decryption schedule of a key, for KXCryptoAES_BlockDecrypt.
void KXCryptoAES_ExpandKeyDecrypt(KXCryptoAES::Key const& key, KXCryptoAESSchedule& schedule);
/// Encrypts count consecutive 16-byte blocks in place, each on its own.
void KXCryptoAES_BlockEncrypt(KXCryptoAESSchedule& schedule, unsigned char* blocks, size_t count = 1);
/// Decrypts count consecutive 16-byte blocks in place, with a decryption
/// schedule.
void KXCryptoAES_BlockDecrypt(KXCryptoAESSchedule& schedule, unsigned char* blocks, size_t count = 1);
