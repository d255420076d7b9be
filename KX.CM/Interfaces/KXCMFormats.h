#pragma once
// KXCMFormats: the byte forms of the local cache's files and of its
// configuration exchange with the repository service, read and written in
// one place for the cache, the test service and the fuzz targets. Integers
// are little-endian; documents and iterations take their stored forms;
// strings are a 16-bit unit count and the UTF-16 units.
//
// - Configuration file: magic 0x22052009, version 1 (0 and 1 read), a count,
//   then per entry a document and its iteration.
// - Packets file: a count, then per packet its member count M, its head and
//   its M members (sorted by key).
// - "/ConfGet" and "/ConfSet" requests and the "/ConfGet" answer carry magic
//   0x16022009 and version 1; "/ConfHash" carries 0x17072009.
//
// Everything read here may come from outside (the service, or a file another
// process wrote): every count is checked against the bytes that follow it
// and against a bound before anything is allocated for it.

#include "KXCMDocument.h"
#include "KXCMIteration.h"
#include "KXCryptoSHA256.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTList.h"

class KXStream;
class KXStreamCursor;

class KXCMFormats {
 public:
  /// Magic numbers of the forms.
  enum Magic : KXUInteger {
    ConfigurationMagic = 0x16022009u,
    ConfigurationHashMagic = 0x17072009u,
    ConfigurationFileMagic = 0x22052009u
  };
  /// The versions written (and the highest read).
  static constexpr KXUInteger kExchangeVersion = 1;
  static constexpr KXUInteger kConfigurationFileVersion = 1;
  /// Bounds of answers: entries of "/ConfGet" and "/ConfHash", and pairs of
  /// one access list.
  static constexpr KXInteger kMaxAnswerEntries = 1000000;
  static constexpr KXInteger kMaxAccessPairs = 10000;

  typedef KXTDictionary<KXCMDocument, KXCMIteration> Configuration;
  typedef KXTDictionary<KXCMDocument, KXTList<KXCMDocument>> Packets;

  /// A "/ConfGet" answer entry.
  struct Entry {
    KXCMDocument document;
    KXCMIteration iteration;
  };
  /// A "/ConfHash" answer entry.
  struct PacketHash {
    KXCMDocument head;
    KXCryptoSHA256 hash;
  };

  // Files.

  /// Writes a configuration file (version 1): 0 or 1.
  [[nodiscard]] static int WriteConfiguration(KXStream& stream, Configuration const& table);
  /// Reads a configuration file into table (entries already there stay):
  /// 0, or 1 with "LoadConfig.BadMagic" (path), "LoadConfig.BadVersion"
  /// (path, version, 1), "LoadConfig.BadCount" (path, count) or the
  /// stream's error; the entries read before a failure stay.
  [[nodiscard]] static int ReadConfiguration(KXStreamCursor& stream, KXString const& path, Configuration& table);
  /// Writes a packets file: 0 or 1.
  [[nodiscard]] static int WritePackets(KXStream& stream, Packets const& packets);
  /// Reads the packet count of a packets file: 0, or 1 with
  /// "LoadPackets.BadCount" (count) or the stream's error.
  [[nodiscard]] static int ReadPacketCount(KXStreamCursor& stream, KXInteger& count);
  /// Reads one packet (members as stored): 0, or 1 with
  /// "LoadPackets.BadCount" (member count) or the stream's error.
  [[nodiscard]] static int ReadPacket(KXStreamCursor& stream, KXCMDocument& head, KXTList<KXCMDocument>& members);
  /// Reads a whole packets file: 0 or 1 (the packets read before a failure
  /// stay).
  [[nodiscard]] static int ReadPackets(KXStreamCursor& stream, Packets& packets);

  /// The packet hash: the repository hash over each member (in the order
  /// given, which is key order) in stored form followed by the raw content
  /// hash of its iteration in the configuration (zeros when it has none).
  static KXCryptoSHA256 GetPacketHash(KXTList<KXCMDocument> const& sortedMembers, Configuration const& configuration);
  /// Sorts documents by key.
  static void SortDocuments(KXTList<KXCMDocument>& documents);

  // Exchange.

  /// The head of a request: magic, version 1, workspace name, count: 0 or 1.
  [[nodiscard]] static int WriteRequestHead(KXStream& stream, Magic magic, KXString const& workspace, KXInteger count);
  /// A "/ConfGet" answer: 0, or 1 with "GetDocument.BadServerAnswer" (wrong
  /// magic, a count beyond its bound or the body, an access list over
  /// 10,000 pairs), "GetDocument.BadServerVersion" (version, 1) or the
  /// stream's error.
  [[nodiscard]] static int ReadDocumentAnswer(KXStreamCursor& stream, KXTList<Entry>& entries);
  /// A "/ConfHash" answer, with the same errors.
  [[nodiscard]] static int ReadPacketHashAnswer(KXStreamCursor& stream, KXTList<PacketHash>& entries);

 private:
  /// The magic, version and count of an answer, checked.
  [[nodiscard]] static int _ReadAnswerHead(KXStreamCursor& stream, Magic magic, KXInteger entrySize, KXInteger& count);
  /// The bytes from the position to the end.
  static uint64_t _Left(KXStreamCursor& stream);
};
