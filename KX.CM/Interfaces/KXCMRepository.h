#pragma once
// KXCMRepository: the abstract store behind the content repository. It keeps
// two kinds of object in named folders of a flat stream store: iterations
// (contents under the 64-digit text of their content hash, each with an XML
// record "<hash>.xml" of when and by whom it was stored) and iteration graphs
// ("<document key>.xml" in "IterationGraphs"). These names are what the
// local cache and the repository service exchange. Everything else
// (workspaces, documents, locks, thumbnails, commits, and where a folder and
// name are kept) is left to the derived class; a stream handed out by
// OpenStreamRead or OpenStreamWrite is given back through CloseStream, which
// makes a written stream's content durable under its folder and name.
//
// Content hashes are the repository's own SHA-256 variant, whose framing
// holds a 32-bit length: contents over 1 GiB are refused.

#include "KXCMDocument.h"
#include "KXCMIteration.h"
#include "KXCMIterationGraph.h"
#include "KXCMTransaction.h"
#include "KXCMWorkspace.h"
#include "KXEventSource.h"
#include "KXKey.h"
#include "KXString.h"
#include "KXTHashtable.h"
#include "KXTList.h"
#include "KXTime.h"

class KXStream;
class KXStreamBuffer;
class KXStreamCallback;

class KXCMRepository : public KXEventSource {
  KX_DECLARE_TYPE()

 public:
  /// Storage folders.
  static KXString const Iterations;
  static KXString const IterationGraphs;
  static KXString const Workspaces;
  static KXString const FileSets;
  static KXString const WorkspacesSnapshots;

  /// The largest content an iteration may hold (1 GiB).
  static constexpr uint64_t kMaxContent = 1u << 30;
  /// The largest iteration record read (64 KiB).
  static constexpr KXUInteger kMaxRecord = 64u * 1024u;

  ~KXCMRepository() override;

  // What a derived class supplies; each answers 0, or 1 with the reason.

  [[nodiscard]] virtual int Commit(KXCMTransaction const& transaction) = 0;
  /// Adds the workspace names.
  [[nodiscard]] virtual int GetWorkspaces(KXTList<KXString>& names) = 0;
  /// Adds the documents whose iterations differ between two workspaces.
  [[nodiscard]] virtual int GetWorkspaceDelta(KXString const& a, KXString const& b,
                                              KXTHashtable<KXCMDocument>& documents) = 0;
  [[nodiscard]] virtual int GetWorkspaceMetadata(KXString const& workspace, KXCMWorkspace& record) = 0;
  [[nodiscard]] virtual int SetWorkspaceMetadata(KXString const& workspace, KXCMWorkspace const& record) = 0;
  /// The document's current iteration in the workspace.
  [[nodiscard]] virtual int GetDocument(KXString const& workspace, KXCMDocument const& document,
                                        KXCMIteration& iteration) = 0;
  [[nodiscard]] virtual int GetWorkspaceSnapshots(KXString const& workspace, KXTime from, KXTime to,
                                                  KXTList<KXString>& snapshots) = 0;
  [[nodiscard]] virtual int GetLastWorkspaceSnapshot(KXString const& workspace, KXTime time, KXString& snapshot) = 0;
  /// Adds the file-set names.
  [[nodiscard]] virtual int GetFileSets(KXTList<KXString>& names) = 0;
  /// The repository user name.
  virtual KXString const& GetUser() = 0;
  /// The key of this repository instance.
  virtual KXKey GetUID() = 0;
  /// The holder of the workspace's lock.
  [[nodiscard]] virtual int GetLocker(KXString const& workspace, KXKey& key) = 0;
  [[nodiscard]] virtual int SetLocker(KXString const& workspace, KXKey const& key) = 0;
  /// Non-zero when the workspace is locked by key.
  virtual int IsLockedBy(KXString const& workspace, KXKey const& key) = 0;
  [[nodiscard]] virtual int GetVisible(KXString const& name, int& visible) = 0;
  [[nodiscard]] virtual int SetVisible(KXString const& name, int visible) = 0;
  /// The image of a document's thumbnail of a kind for a content hash.
  [[nodiscard]] virtual int GetThumbnail(KXString const& address, KXString const& kind, KXCryptoSHA256 const& hash,
                                         KXStreamBuffer& image) = 0;
  /// Non-zero when that thumbnail is at hand.
  virtual int IsThumbnailAvailable(KXString const& address, KXString const& kind, KXCryptoSHA256 const& hash) = 0;
  /// A stream over the object folder/name, reporting to the callback.
  [[nodiscard]] virtual int OpenStreamRead(KXString const& folder, KXString const& name, R<KXStream>& stream,
                                           R<KXStreamCallback> const& callback) = 0;
  /// Ends the use of a stream handed out here, storing a written one.
  [[nodiscard]] virtual int CloseStream(R<KXStream> const& stream) = 0;
  /// A new stream whose content CloseStream stores as folder/name.
  [[nodiscard]] virtual int OpenStreamWrite(KXString const& folder, KXString const& name, R<KXStream>& stream) = 0;

  // Iterations and graphs, through the stream operations above.

  /// Opens an iteration's content (closed by CloseStream): 0 or 1.
  [[nodiscard]] int GetIteration(KXCryptoSHA256 const& hash, R<KXStream>& stream, R<KXStreamCallback> const& callback);
  /// Copies an iteration's content into output: 0 or 1.
  [[nodiscard]] int GetIteration(KXCryptoSHA256 const& hash, KXStream& output);
  /// Reads an iteration's record: its text, time and user. 0, or 1 with the
  /// stream's or parser's error, "GetIteration.TooLarge" (over 64 KiB) or the
  /// time's.
  [[nodiscard]] int GetIteration(KXCMIteration const& iteration, KXString& text, KXTime& time, KXString& user);
  /// Stores content as a new iteration (content and record once per content;
  /// with hashOnly nothing is stored), which iteration receives: 0, or 1 with
  /// "SetIteration.TooLarge" (over 1 GiB) or the store's error.
  [[nodiscard]] int SetIteration(KXStream& content, KXString const& text, KXTime const& time, KXCMIteration& iteration,
                                 int hashOnly);
  /// Reads a document's graph: 0 or 1.
  [[nodiscard]] int GetIterationGraph(KXCMDocument const& document, KXCMIterationGraph& graph);
  /// Stores a document's graph: 0 or 1.
  [[nodiscard]] int SetIterationGraph(KXCMDocument const& document, KXCMIterationGraph const& graph);

  /// The object names: hash text, hash text + ".xml", key text + ".xml".
  static KXString ContentName(KXCryptoSHA256 const& hash) { return hash.ToString(); }
  static KXString RecordName(KXCryptoSHA256 const& hash);
  static KXString GraphName(KXCMDocument const& document);
};
