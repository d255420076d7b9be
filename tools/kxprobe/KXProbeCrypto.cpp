// Verbs on the security classes: SHA-256 of a file, password hashes, the
// AES-256 block cipher, the encrypted stream and access checks.

#include "KXCryptoAES.h"
#include "KXCryptoSHA256.h"
#include "KXPassword.h"
#include "KXProbe.h"
#include "KXSecACL.h"
#include "KXSecPOXML.h"
#include "KXStreamFile.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

using namespace KXProbe;

namespace {

bool ParseKey(std::string const& hex, KXCryptoAES::Key& key) {
  if (hex.size() != 64) return false;
  for (size_t i = 0; i < 32; ++i) {
    unsigned value = 0;
    for (size_t k = 0; k < 2; ++k) {
      char c = hex[2 * i + k];
      unsigned d = c >= '0' && c <= '9' ? unsigned(c - '0')
                   : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                   : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                          : 16u;
      if (d > 15) return false;
      value = value * 16 + d;
    }
    key.bytes[i] = static_cast<unsigned char>(value);
  }
  return true;
}

// Encrypts or decrypts standard input block by block as it comes, writing
// each piece before reading the next. Input that ends inside a block fails
// with "aes.BadLength" after the whole blocks before it. Error keys must be
// literals: the error list keeps the pointer.
int RunBlocks(std::string const& keyHex, bool decrypt) {
  KXCryptoAES::Key key;
  if (!ParseKey(keyHex, key)) return Fail("aes.BadKey", keyHex);
  KXCryptoAESSchedule schedule;
  if (decrypt) KXCryptoAES_ExpandKeyDecrypt(key, schedule);
  else KXCryptoAES_ExpandKey(key, schedule);
  unsigned char piece[65536];
  uint64_t total = 0;
  for (;;) {
    unsigned done;
    if (StdinStream().Read(piece, sizeof piece, done)) return 1;
    total += done;
    unsigned whole = done - done % 16;
    if (decrypt) KXCryptoAES_BlockDecrypt(schedule, piece, whole / 16);
    else KXCryptoAES_BlockEncrypt(schedule, piece, whole / 16);
    if (StdoutStream().Write(piece, whole)) return 1;
    if (whole < done) return Fail("aes.BadLength", std::to_string(total));
    if (done < sizeof piece) return 0;
  }
}

// The standard SHA-256 of a file, as 64 lower-case hexadecimal digits.
KXProbeVerb sha256("sha256", "FILE", 1, [](std::vector<std::string> const& a) {
  KXStreamFile file;
  if (file.OpenRead(Arg(a[0]))) return 1;
  KXCryptoSHA256 digest;
  if (KXCryptoSHA256::HashStd(file, digest)) return 1;
  WriteStdout(Utf8(digest.ToString()) + "\n");
  return 0;
});

// The stored form of a password.
KXProbeVerb passwordHash("password-hash", "TEXT", 1, [](std::vector<std::string> const& a) {
  WriteStdout(Utf8(KXPassword::GetPasswordHash(Arg(a[0]))) + "\n");
  return 0;
});

KXProbeVerb aesEncrypt("aes-encrypt", "KEYHEX < BLOCKS", 1, [](std::vector<std::string> const& a) {
  return RunBlocks(a[0], false);
});

KXProbeVerb aesDecrypt("aes-decrypt", "KEYHEX < BLOCKS", 1, [](std::vector<std::string> const& a) {
  return RunBlocks(a[0], true);
});

// Standard input as an encrypted stream under the key derived from PASSWORD,
// written as it comes.
KXProbeVerb encryptStream("encrypt-stream", "PASSWORD < PLAIN", 1, [](std::vector<std::string> const& a) {
  KXCryptoAES aes;
  if (aes.OpenEncrypt(KXCryptoAES::CreateKey(Arg(a[0])), &StdoutStream())) return 1;
  if (StdinStream().CopyTo(aes)) {
    // The copy's error is the one to report; the stream is incomplete anyway.
    (void)aes.Close();
    return 1;
  }
  return aes.Close();
});

// The plain bytes of an encrypted stream on standard input, written as they
// are decrypted.
KXProbeVerb decryptStream("decrypt-stream", "PASSWORD < ENCRYPTED", 1, [](std::vector<std::string> const& a) {
  KXCryptoAES aes;
  if (aes.OpenDecrypt(KXCryptoAES::CreateKey(Arg(a[0])), &StdinStream())) return 1;
  if (aes.CopyTo(StdoutStream())) return 1;
  return aes.Close();
});

// Whether USER holds PRIVILEGE by the "ACL" element of ACLFILE and the
// installation's user store: exit status 0, or 1 with "CheckAccess".
KXProbeVerb aclCheck("acl-check", "ACLFILE USER PRIVILEGE", 3, [](std::vector<std::string> const& a) {
  KXStreamFile file;
  if (file.OpenRead(Arg(a[0]))) return 1;
  KXXmlDom dom;
  if (KXXmlParser::Parse(file, dom)) return 1;
  KXSecACL acl;
  if (acl.Unstream(dom)) return 1;
  KXObjectDeleteHandler<KXSecPOXML> store(new KXSecPOXML);
  return acl.CheckAccess(Arg(a[2]), Arg(a[1]), store.Get());
});

}  // namespace
