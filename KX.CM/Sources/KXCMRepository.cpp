#include "KXCMRepository.h"

#include "KXCMCappedBuffer.h"
#include "KXError.h"
#include "KXObject.h"
#include "KXStream.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamCallback.h"
#include "KXStreamCursor.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

namespace {

char const kSource[] = "KX.CM/Sources/KXCMRepository";

// Ends the use of a stream of the repository at the end of a scope, unless
// the caller closed it and looked at the result itself.
class StreamLease {
 public:
  StreamLease(KXCMRepository& repository, R<KXStream>& stream) : _repository(repository), _stream(stream) {}
  ~StreamLease() {
    if (_stream) (void)_repository.CloseStream(_stream);
  }
  StreamLease(StreamLease const&) = delete;
  StreamLease& operator=(StreamLease const&) = delete;
  /// CloseStream's result; the stream is then no longer leased.
  [[nodiscard]] int Close() {
    R<KXStream> stream = _stream;
    _stream = nullptr;
    return _repository.CloseStream(stream);
  }

 private:
  KXCMRepository& _repository;
  R<KXStream>& _stream;
};

// The bytes a positioned stream holds after its position; 0 when it does
// not tell.
uint64_t Remaining(KXStream& stream) {
  if (!stream.GetType().Is(KXStreamCursor::GetClassType())) return 0;
  auto& cursor = static_cast<KXStreamCursor&>(stream);
  uint64_t position = 0;
  KXErrorQuietScope quiet;
  if (cursor.GetPos64(position)) return 0;
  uint64_t size = cursor.GetSize64();
  return size > position ? size - position : 0;
}

}  // namespace

KX_DEFINE_TYPE(KXCMRepository, KXEventSource)

KXString const KXCMRepository::Iterations(u"Iterations");
KXString const KXCMRepository::IterationGraphs(u"IterationGraphs");
KXString const KXCMRepository::Workspaces(u"Workspaces");
KXString const KXCMRepository::FileSets(u"FileSets");
KXString const KXCMRepository::WorkspacesSnapshots(u"WorkspacesSnapshots");

KXCMRepository::~KXCMRepository() = default;

KXString KXCMRepository::RecordName(KXCryptoSHA256 const& hash) { return hash.ToString() + u".xml"; }

KXString KXCMRepository::GraphName(KXCMDocument const& document) { return document.key.ToString() + u".xml"; }

int KXCMRepository::GetIteration(KXCryptoSHA256 const& hash, R<KXStream>& stream, R<KXStreamCallback> const& callback) {
  return OpenStreamRead(Iterations, ContentName(hash), stream, callback) ? 1 : 0;
}

int KXCMRepository::GetIteration(KXCryptoSHA256 const& hash, KXStream& output) {
  R<KXStream> stream;
  if (OpenStreamRead(Iterations, ContentName(hash), stream, R<KXStreamCallback>())) return 1;
  StreamLease lease(*this, stream);
  if (stream->CopyTo(output)) return 1;
  return lease.Close();
}

int KXCMRepository::GetIteration(KXCMIteration const& iteration, KXString& text, KXTime& time, KXString& user) {
  R<KXStream> stream;
  if (OpenStreamRead(Iterations, RecordName(iteration.hash), stream, R<KXStreamCallback>())) return 1;
  KXXmlDom record;
  {
    StreamLease lease(*this, stream);
    KXCMCappedBuffer bytes(kSource, "GetIteration.TooLarge", kMaxRecord);
    if (stream->CopyTo(bytes) || bytes.SetPos64(0) || KXXmlParser::Parse(bytes, record)) return 1;
    if (lease.Close()) return 1;
  }
  text = record.text;
  KXTime stored;
  if (stored.FromString(record.GetAttribute(u"Time"))) return 1;
  time = stored;
  user = record.GetAttribute(u"User");
  return 0;
}

int KXCMRepository::SetIteration(KXStream& content, KXString const& text, KXTime const& time, KXCMIteration& iteration,
                                 int hashOnly) {
  KXCMCappedBuffer bytes(kSource, "SetIteration.TooLarge", kMaxContent);
  if (Remaining(content) > kMaxContent) {
    KXError::SetNonSystemError(kSource, __LINE__, "SetIteration.TooLarge") << static_cast<uint64_t>(kMaxContent);
    return 1;
  }
  KXCryptoSHA256 hash;
  if (content.CopyTo(bytes) || bytes.SetPos64(0) || KXCryptoSHA256::Hash(bytes, hash)) return 1;
  iteration = KXCMIteration::Create(hash);
  if (hashOnly) return 0;

  // A content already stored (here or, for the cache, on the service) is not
  // stored again, nor is its record rewritten.
  R<KXStream> existing;
  if (!OpenStreamRead(Iterations, ContentName(hash), existing, R<KXStreamCallback>())) return CloseStream(existing);

  R<KXStream> stream;
  if (OpenStreamWrite(Iterations, ContentName(hash), stream)) return 1;
  if (bytes.SetPos64(0) || bytes.CopyTo(*stream) || CloseStream(stream)) return 1;

  KXXmlDom record;
  record.name = u"Iteration";
  record.attributes.Set(KXString(u"Time"), time.ToString());
  record.attributes.Set(KXString(u"User"), GetUser());
  record.text = text;
  if (OpenStreamWrite(Iterations, RecordName(hash), stream)) return 1;
  if (KXXmlParser::Stream(record, *stream, 1, 1)) return 1;
  return CloseStream(stream);
}

int KXCMRepository::GetIterationGraph(KXCMDocument const& document, KXCMIterationGraph& graph) {
  R<KXStream> stream;
  if (OpenStreamRead(IterationGraphs, GraphName(document), stream, R<KXStreamCallback>())) return 1;
  StreamLease lease(*this, stream);
  if (graph.Unstream(*stream)) return 1;
  return lease.Close();
}

int KXCMRepository::SetIterationGraph(KXCMDocument const& document, KXCMIterationGraph const& graph) {
  R<KXStream> stream;
  if (OpenStreamWrite(IterationGraphs, GraphName(document), stream)) return 1;
  if (graph.Stream(*stream)) return 1;
  return CloseStream(stream);
}
