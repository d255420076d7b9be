#include "KXCMFormats.h"

#include "KXError.h"
#include "KXObject.h"
#include "KXSecACL.h"
#include "KXStream.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamCursor.h"

namespace {

// The forms belong to the cache: their errors read from its dictionary.
char const kSource[] = "KX.CM/Sources/KXCMRepositoryCache";

constexpr KXInteger kDocumentSize = 20;
constexpr KXInteger kIterationSize = 48;
constexpr KXInteger kHashSize = 32;

// Whether count entries of entrySize bytes fit in left bytes.
bool Fits(KXInteger count, KXInteger entrySize, uint64_t left) {
  return count >= 0 && static_cast<uint64_t>(count) * static_cast<uint64_t>(entrySize) <= left;
}

}  // namespace

uint64_t KXCMFormats::_Left(KXStreamCursor& stream) {
  uint64_t position = 0;
  if (stream.GetPos64(position)) return 0;
  uint64_t size = stream.GetSize64();
  return size > position ? size - position : 0;
}

int KXCMFormats::WriteConfiguration(KXStream& stream, Configuration const& table) {
  if (stream.WriteUInt(ConfigurationFileMagic) || stream.WriteUInt(kConfigurationFileVersion) ||
      stream.WriteInt(table.GetCount()))
    return 1;
  for (KXInteger i = 0; i < table.GetCount(); ++i)
    if (table.KeyAt(i).Stream(stream) || table.ValueAt(i).Stream(stream)) return 1;
  return 0;
}

int KXCMFormats::ReadConfiguration(KXStreamCursor& stream, KXString const& path, Configuration& table) {
  unsigned magic, version;
  int count;
  if (stream.ReadUInt(magic)) return 1;
  if (magic != ConfigurationFileMagic) {
    KXError::SetNonSystemError(kSource, __LINE__, "LoadConfig.BadMagic") << path;
    return 1;
  }
  if (stream.ReadUInt(version)) return 1;
  if (version > kConfigurationFileVersion) {
    KXError::SetNonSystemError(kSource, __LINE__, "LoadConfig.BadVersion")
        << path << version << kConfigurationFileVersion;
    return 1;
  }
  if (stream.ReadInt(count)) return 1;
  if (!Fits(count, kDocumentSize + kIterationSize, _Left(stream))) {
    KXError::SetNonSystemError(kSource, __LINE__, "LoadConfig.BadCount") << path << count;
    return 1;
  }
  for (int i = 0; i < count; ++i) {
    KXCMDocument document;
    KXCMIteration iteration;
    if (document.Unstream(stream) || iteration.Unstream(stream)) return 1;
    table.Set(document, iteration);
  }
  return 0;
}

int KXCMFormats::WritePackets(KXStream& stream, Packets const& packets) {
  if (stream.WriteInt(packets.GetCount())) return 1;
  for (KXInteger i = 0; i < packets.GetCount(); ++i) {
    KXTList<KXCMDocument> const& members = packets.ValueAt(i);
    if (stream.WriteInt(members.GetCount()) || packets.KeyAt(i).Stream(stream)) return 1;
    for (KXCMDocument const& member : members)
      if (member.Stream(stream)) return 1;
  }
  return 0;
}

int KXCMFormats::ReadPacketCount(KXStreamCursor& stream, KXInteger& count) {
  int stored;
  if (stream.ReadInt(stored)) return 1;
  if (!Fits(stored, 4 + kDocumentSize, _Left(stream))) {
    KXError::SetNonSystemError(kSource, __LINE__, "LoadPackets.BadCount") << stored;
    return 1;
  }
  count = stored;
  return 0;
}

int KXCMFormats::ReadPacket(KXStreamCursor& stream, KXCMDocument& head, KXTList<KXCMDocument>& members) {
  int count;
  members.RemoveAll();
  if (stream.ReadInt(count) || head.Unstream(stream)) return 1;
  if (!Fits(count, kDocumentSize, _Left(stream))) {
    KXError::SetNonSystemError(kSource, __LINE__, "LoadPackets.BadCount") << count;
    return 1;
  }
  for (int i = 0; i < count; ++i)
    if (members.Add()->Unstream(stream)) return 1;
  return 0;
}

int KXCMFormats::ReadPackets(KXStreamCursor& stream, Packets& packets) {
  KXInteger count;
  if (ReadPacketCount(stream, count)) return 1;
  for (KXInteger i = 0; i < count; ++i) {
    KXCMDocument head;
    KXTList<KXCMDocument> members;
    if (ReadPacket(stream, head, members)) return 1;
    packets.Set(head, members);
  }
  return 0;
}

KXCryptoSHA256 KXCMFormats::GetPacketHash(KXTList<KXCMDocument> const& sortedMembers,
                                          Configuration const& configuration) {
  KXStreamBufferMemory bytes;
  for (KXCMDocument const& member : sortedMembers) {
    // Writes to memory fail only when memory runs out, which ends the process.
    (void)member.Stream(bytes);
    (void)KXCMIteration::StreamHash(bytes, configuration.Get(member).hash);
  }
  return KXCryptoSHA256::HashKX(bytes.GetBuffer(), bytes.GetSize64());
}

void KXCMFormats::SortDocuments(KXTList<KXCMDocument>& documents) {
  KXObjectRefBase context;
  documents._QuickSort(&KXCMDocument::SortCompare, context, 0, documents.GetCount() - 1);
}

int KXCMFormats::WriteRequestHead(KXStream& stream, Magic magic, KXString const& workspace, KXInteger count) {
  if (stream.WriteUInt(magic) || stream.WriteUInt(kExchangeVersion) || stream.FastWriteString(workspace)) return 1;
  return stream.WriteInt(count);
}

int KXCMFormats::_ReadAnswerHead(KXStreamCursor& stream, Magic magic, KXInteger entrySize, KXInteger& count) {
  unsigned storedMagic, version;
  int storedCount;
  if (stream.ReadUInt(storedMagic) || storedMagic != magic) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetDocument.BadServerAnswer");
    return 1;
  }
  if (stream.ReadUInt(version)) return 1;
  if (version > kExchangeVersion) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetDocument.BadServerVersion") << version << kExchangeVersion;
    return 1;
  }
  if (stream.ReadInt(storedCount)) return 1;
  if (storedCount > kMaxAnswerEntries || !Fits(storedCount, entrySize, _Left(stream))) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetDocument.BadServerAnswer") << storedCount;
    return 1;
  }
  count = storedCount;
  return 0;
}

int KXCMFormats::ReadDocumentAnswer(KXStreamCursor& stream, KXTList<Entry>& entries) {
  KXInteger count;
  if (_ReadAnswerHead(stream, ConfigurationMagic, kDocumentSize + kIterationSize + 4, count)) return 1;
  for (KXInteger i = 0; i < count; ++i) {
    Entry entry;
    if (entry.document.Unstream(stream) || entry.iteration.Unstream(stream)) return 1;
    // The access list is read and not used; its pair count is bounded first.
    uint64_t at;
    unsigned pairs;
    if (stream.GetPos64(at) || stream.ReadUInt(pairs)) return 1;
    if (pairs > static_cast<unsigned>(kMaxAccessPairs)) {
      KXError::SetNonSystemError(kSource, __LINE__, "GetDocument.BadServerAnswer") << pairs;
      return 1;
    }
    KXSecACL acl;
    if (stream.SetPos64(at) || acl.Unstream(stream)) return 1;
    entries.Add(entry);
  }
  return 0;
}

int KXCMFormats::ReadPacketHashAnswer(KXStreamCursor& stream, KXTList<PacketHash>& entries) {
  KXInteger count;
  if (_ReadAnswerHead(stream, ConfigurationHashMagic, kDocumentSize + 4 + kHashSize, count)) return 1;
  for (KXInteger i = 0; i < count; ++i) {
    PacketHash entry;
    int unused;
    if (entry.head.Unstream(stream) || stream.ReadInt(unused) || KXCMIteration::UnstreamHash(stream, entry.hash))
      return 1;
    entries.Add(entry);
  }
  return 0;
}
