#pragma once
// KX3DDoc: the 3D document, a live object identified by its address that
// holds a 3D scene (and, for kinds that have one, a 2D scene), tells its
// changes through events and is shared by everyone who opens the same
// address. The visual document (KX3DDocVisu) is what every 3D file reader
// fills; the design model's document derives from this class too.
//
// Open documents are registered by their canonical address in one
// process-wide table; OpenDocument hands out a registered document with one
// more link instead of reading it again, and a document deletes itself when
// its last link is dropped (UnlinkDoc). Reading and writing go through the
// document streamer of the address's file extension ("KX3DDocStreamer" +
// upper-case extension, KXFactories.h).
//
// An address may carry parameters after its first "?": the file is read
// from the part before it, and the whole address keys the shared document.
//
// Opens run under the main-thread section on any thread. Two threads opening
// one key are serialised: the second waits for the first, then links its
// document. A thread that opens a key it is already opening (a document that
// holds a loader of itself, or a cycle of them) fails instead of waiting for
// itself, and opens nest at most 32 deep on one thread.

#include "KXBOMItem.h"
#include "KXEvent.h"
#include "KXEventSource.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTList.h"
#include "KXType.h"

class KX3DCellManager;
class KX3DGroupLoader;
class KX3DMaterialShader;
class KX3DObject;
class KX3DScene;
class KXStreamCallback;

class KX3DDoc : public KXEventSource {
  KX_DECLARE_TYPE()

 public:
  /// One level as a document reports it.
  struct Level {
    KXString id;
    KXString name;
    KXFloat altitude = -1;
  };
  /// One room as a document reports it.
  struct Room {
    KXString id;
    /// Text shown for the room.
    KXString label;
    /// The 3D object that represents the room.
    R<KXObject> visual;
    /// Direction in which a visit of the room looks, in radians; -1 for none.
    KXFloat viewAngle = -1;
  };

  /// Opens nest at most this deep on one thread.
  static constexpr int kMaxOpenDepth = 32;

  /// A document with no link, not registered.
  KX3DDoc();
  /// Removes the document's entry from the table of open documents.
  ~KX3DDoc() override;

  /// Opens the document at uri, or links the one already open under the
  /// same key; progress (may be null) receives the read's progress. 0 with
  /// document set and linked once for the caller (who calls UnlinkDoc), or 1
  /// with the reason: "Open.ExtensionUnknown" (upper-cased extension),
  /// "Open.Recursive" (key: this thread is opening it already), "Open.TooDeep"
  /// (key), or what the stream layer or the streamer recorded.
  [[nodiscard]] static int OpenDocument(KXString const& uri, R<KX3DDoc>& document, R<KXStreamCallback> const& progress);
  /// The open document registered under the key of uri (its canonical base,
  /// followed by its parameters), or null. Adds no link.
  static R<KX3DDoc> GetDocument(KXString const& uri);

  /// "KX3DDoc::Modified": the modified flag changed (sent).
  static KXEvent const Modified;
  /// "KX3DDoc::RoomDefinitionChanged": a model update redefined the rooms (sent).
  static KXEvent const RoomDefinitionChanged;
  /// "KX3DDoc::ActiveRoomChanged": the active room changed (posted).
  static KXEvent const ActiveRoomChanged;
  /// "KX3DDoc::ActiveLevelChanged": the active level changed (posted).
  static KXEvent const ActiveLevelChanged;
  /// "KX3DDoc::DocumentDeleted": a model document is being destroyed (sent).
  static KXEvent const DocumentDeleted;
  /// "KX3DDoc::ModelModified": after an update of the model (posted).
  static KXEvent const ModelModified;
  /// "KX3DDoc::Activated": a document became the active one (sent).
  static KXEvent const Activated;
  static KXEvent GetModifiedEvent() { return Modified; }
  static KXEvent GetRoomDefinitionChangedEvent() { return RoomDefinitionChanged; }
  static KXEvent GetActiveRoomChangedEvent() { return ActiveRoomChanged; }
  static KXEvent GetActiveLevelChangedEvent() { return ActiveLevelChanged; }
  static KXEvent GetDocumentDeletedEvent() { return DocumentDeleted; }
  static KXEvent GetModelModifiedEvent() { return ModelModified; }
  static KXEvent GetActivatedEvent() { return Activated; }

  KXString const& GetURI() const { return _uri; }
  /// Registers the document under the key of uri (the text as given when
  /// its base has no canonical form), dropping its former entry.
  void SetURI(KXString const& uri);
  KXString const& GetDisplayName() const { return _displayName; }
  void SetDisplayName(KXString const& name) { _displayName = name; }
  int IsModified() const { return _modified; }
  /// Stores the flag; sends "KX3DDoc::Modified" when it changes.
  void SetModified(int modified);
  /// One more holder.
  void LinkDoc() { ++_linkCount; }
  /// One holder less; the document deletes itself when none is left.
  void UnlinkDoc();
  int GetLinkCount() const { return _linkCount; }
  /// Writes the document to its address, through memory first so that a
  /// failing streamer leaves the stored file untouched. 0, or 1 with
  /// "Start.UnknownExtension" (extension, address) or what the streamer or
  /// the stream layer recorded; the modified flag stays set on failure.
  [[nodiscard]] int Save();
  KXString const& GetActiveLevel() const { return _activeLevel; }
  KXString const& GetActiveRoom() const { return _activeRoom; }

  /// The document's 3D scene, and its 2D scene (null when it has none).
  virtual R<KX3DScene> Get3DScene() = 0;
  virtual R<KX3DScene> Get2DScene() = 0;
  /// Empties the list: 0.
  virtual int GetInteractiveObjects(KXTList<R<KXObject>>& list);
  /// 0.
  virtual int OnAfterUndo();
  /// Makes level the active one: hides the parts of the former active level
  /// (SetVisiblePartLevel with 0), clears the active room without an event,
  /// and posts "KX3DDoc::ActiveLevelChanged" when notify is non-zero.
  /// Nothing when the level is already active.
  virtual void SetActiveLevel(KXString const& level, int notify);
  /// 1: a plain document has no levels.
  [[nodiscard]] virtual int GetLevelAltitude(KXString const& level, KXFloat& altitude);
  /// 1: a plain document has no levels.
  [[nodiscard]] virtual int SetVisiblePartLevel(KXString const& level, int part);
  /// 1, list untouched: a plain document has no levels.
  [[nodiscard]] virtual int GetLevels(KXTList<Level>& levels);
  /// Appends one room per visibility cell of the 3D scene ("Room #i"), none
  /// when the scene has no cells: 0.
  virtual int GetRooms(KXString const& level, KXTList<Room>& rooms);
  /// Stores the room and posts "KX3DDoc::ActiveRoomChanged" when it changes.
  virtual void SetActiveRoom(KXString const& room);
  /// Null.
  virtual R<KX3DMaterialShader> GetRoomShader();
  /// Appends one line per distinct group-loader address of the 3D scene, in
  /// code-unit order, with the number of loaders as its quantity; loaders
  /// inside loaded content are not counted. 0.
  virtual int GetBOM(KXTList<KXBOMItem>& items);

  /// Appends every group loader below the object, depth first in child
  /// order, without entering a loader's content. 0.
  static int SearchLoaders(R<KX3DObject> const& object, KXTList<R<KX3DGroupLoader>>& loaders);

  /// The open documents by canonical key.
  static KXTDictionary<KXString, R<KX3DDoc>>& _GetDocuments();

 private:
  KXString _activeLevel;
  KXString _activeRoom;
  int _linkCount = 0;
  int _modified = 0;
  KXString _uri;
  KXString _displayName;
};
