#include "KX3DDoc.h"

#include <vector>

#include "KX3DCellManager.h"
#include "KX3DDocStreamer.h"
#include "KX3DGeometryVisu.h"
#include "KX3DGroup.h"
#include "KX3DGroupLoader.h"
#include "KX3DScene.h"
#include "KXChangeLog.h"
#include "KXError.h"
#include "KXFactories.h"
#include "KXFilePath.h"
#include "KXStream.h"
#include "KXStreamAccess.h"
#include "KXStreamBufferMemory.h"
#include "KXStringList.h"
#include "KXTHashtable.h"
#include "KXThread.h"

KX_DEFINE_TYPE(KX3DDoc, KXEventSource)

KX_EVENT_DEFINE(KX3DDoc, Modified);
KX_EVENT_DEFINE(KX3DDoc, RoomDefinitionChanged);
KX_EVENT_DEFINE(KX3DDoc, ActiveRoomChanged);
KX_EVENT_DEFINE(KX3DDoc, ActiveLevelChanged);
KX_EVENT_DEFINE(KX3DDoc, DocumentDeleted);
KX_EVENT_DEFINE(KX3DDoc, ModelModified);
KX_EVENT_DEFINE(KX3DDoc, Activated);

namespace {

char const kSource[] = "KX.3D/Sources/Documents/KX3DDoc";

/// The code of every line of a plain document's bill of materials: one fixed,
/// well-formed EAN-13; no article code is looked up for the models.
char16_t const kPlainEAN[] = u"9782020361736";

/// The keys whose open is under way, on any thread.
KXTHashtable<KXString>& Opening() {
  static auto* opening = new KXTHashtable<KXString>;
  return *opening;
}

/// The keys the calling thread is opening, outermost first.
thread_local std::vector<KXString> tOpenStack;

bool IsOpenedByThisThread(KXString const& key) {
  for (KXString const& k : tOpenStack)
    if (k == key) return true;
  return false;
}

/// The streamer of the upper-cased extension, or null.
R<KX3DDocStreamer> MakeStreamer(KXString const& extension) {
  return R<KX3DDocStreamer>(KX3DDocStreamerFactory(KXString(u"KX3DDocStreamer") + extension));
}

KXString UpperExtension(KXString const& address) {
  KXString extension = KXFilePath(address).GetExtension();
  extension.ToUpper();
  return extension;
}

/// Splits an address at its first "?" into the document's base and its
/// parameters (empty when there is none).
void SplitAddress(KXString const& uri, KXString& base, KXString& parameters) {
  KXInteger const question = uri.Find(u'?');
  base = question < 0 ? uri : uri.SubKXString(0, question);
  parameters = question < 0 ? KXString() : uri.SubKXString(question + 1);
}

/// The key of a document: the canonical base, followed by "?" and the
/// parameters when there are any. 0, or 1 when the base has no canonical
/// form (key then undefined).
int DocumentKey(KXString const& uri, KXString& base, KXString& key) {
  KXString parameters;
  SplitAddress(uri, base, parameters);
  if (KXStreamAccess::GetCanonicalName(base)) return 1;
  key = base;
  if (!parameters.IsEmpty()) {
    key += u'?';
    key += parameters;
  }
  return 0;
}

/// The key of a document, or the address itself when its base has no
/// canonical form.
KXString KeyOrSame(KXString const& uri) {
  KXString base, key;
  return DocumentKey(uri, base, key) ? uri : key;
}

/// Marks a key as being opened, on the process-wide set and on the calling
/// thread's stack, for the life of the scope.
class OpeningScope {
 public:
  explicit OpeningScope(KXString const& key) : _key(key) {
    Opening().Insert(key);
    tOpenStack.push_back(key);
  }
  ~OpeningScope() {
    tOpenStack.pop_back();
    Opening().Remove(_key);
  }
  OpeningScope(OpeningScope const&) = delete;
  OpeningScope& operator=(OpeningScope const&) = delete;

 private:
  KXString _key;
};

/// Reads the document of key from base through the streamer of its
/// extension; the caller has marked the key as being opened.
int ReadDocument(KXString const& key, KXString const& base, R<KX3DDoc>& document,
                 R<KXStreamCallback> const& progress) {
  KXString const extension = UpperExtension(base);
  KXObjectDeleteHandler<KX3DDocStreamer> streamer(MakeStreamer(extension).Get());
  if (!streamer.Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "Open.ExtensionUnknown") << extension;
    return 1;
  }
  KXChangeLogDisabler noUndo;
  R<KXStream> stream;
  if (KXStreamAccess::GetStream(base, stream, progress)) return 1;
  KXObjectDeleteHandler<KXStream> ownStream(stream.Get());
  streamer->callback = progress;
  R<KX3DDoc> read;
  if (streamer->Load(key, *stream, read)) {
    if (KX3DDoc* partial = read.Get(); partial && partial->GetLinkCount() == 0) delete partial;
    return 1;
  }
  document = read;
  return 0;
}

}  // namespace


KX3DDoc::KX3DDoc() = default;

KX3DDoc::~KX3DDoc() {
  if (_uri.IsEmpty()) return;
  int found;
  R<KX3DDoc>* registered = _GetDocuments().Get(_uri, found);
  if (found && registered->Get() == this) _GetDocuments().Remove(_uri);
}

KXTDictionary<KXString, R<KX3DDoc>>& KX3DDoc::_GetDocuments() {
  static auto* documents = new KXTDictionary<KXString, R<KX3DDoc>>;
  return *documents;
}

int KX3DDoc::OpenDocument(KXString const& uri, R<KX3DDoc>& document, R<KXStreamCallback> const& progress) {
  KXString base, key;
  if (DocumentKey(uri, base, key)) return 1;

  if (IsOpenedByThisThread(key)) {
    // Waiting would wait for this very thread: a document that holds a
    // loader of itself, or a cycle of documents.
    KXError::SetNonSystemError(kSource, __LINE__, "Open.Recursive") << key;
    return 1;
  }
  if (static_cast<int>(tOpenStack.size()) >= kMaxOpenDepth) {
    KXError::SetNonSystemError(kSource, __LINE__, "Open.TooDeep") << key;
    return 1;
  }
  // Another thread is opening the same key: let it finish (the sleep leaves
  // the main-thread section), then share its document.
  while (Opening().Contains(key)) KXThread::Sleep(25);

  int found;
  if (R<KX3DDoc>* open = _GetDocuments().Get(key, found); found && open->Get()) {
    (*open)->LinkDoc();
    document = *open;
    return 0;
  }

  OpeningScope opening(key);
  R<KX3DDoc> read;
  if (ReadDocument(key, base, read, progress)) return 1;
  read->SetURI(key);
  read->SetDisplayName(KXFilePath(base).basename());
  read->LinkDoc();
  read->SetModified(0);
  document = read;
  return 0;
}

R<KX3DDoc> KX3DDoc::GetDocument(KXString const& uri) {
  int found;
  R<KX3DDoc> const* open = _GetDocuments().Get(KeyOrSame(uri), found);
  return found ? *open : R<KX3DDoc>();
}

void KX3DDoc::SetURI(KXString const& uri) {
  KXString const canonical = KeyOrSame(uri);
  if (canonical == _uri) return;
  if (!_uri.IsEmpty()) {
    int found;
    R<KX3DDoc>* registered = _GetDocuments().Get(_uri, found);
    if (found && registered->Get() == this) _GetDocuments().Remove(_uri);
  }
  _uri = canonical;
  _GetDocuments().Set(_uri, R<KX3DDoc>(this));
}

void KX3DDoc::SetModified(int modified) {
  int const before = _modified;
  _modified = modified;
  if (before != modified) SendEvent(Modified);
}

void KX3DDoc::UnlinkDoc() {
  if (--_linkCount == 0) delete this;
}

int KX3DDoc::Save() {
  KXChangeLogDisabler noUndo;
  KXString const extension = UpperExtension(_uri);
  KXObjectDeleteHandler<KX3DDocStreamer> streamer(MakeStreamer(extension).Get());
  if (!streamer.Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "Start.UnknownExtension") << extension << _uri;
    return 1;
  }
  KXStreamBufferMemory memory;
  if (streamer->Save(R<KX3DDoc>(this), memory)) return 1;
  if (memory.SetPos64(0) || KXStreamAccess::Write(_uri, memory)) return 1;
  SetModified(0);
  return 0;
}

int KX3DDoc::GetInteractiveObjects(KXTList<R<KXObject>>& list) {
  list.RemoveAll();
  return 0;
}

int KX3DDoc::OnAfterUndo() { return 0; }

void KX3DDoc::SetActiveLevel(KXString const& level, int notify) {
  if (level == _activeLevel) return;
  if (!_activeLevel.IsEmpty()) (void)SetVisiblePartLevel(_activeLevel, 0);  // 1 for kinds without levels
  _activeLevel = level;
  _activeRoom = KXString();
  if (notify) PostEvent(ActiveLevelChanged, R<KXObject>(), 0);
}

int KX3DDoc::GetLevelAltitude(KXString const&, KXFloat&) { return 1; }

int KX3DDoc::SetVisiblePartLevel(KXString const&, int) { return 1; }

int KX3DDoc::GetLevels(KXTList<Level>&) { return 1; }

int KX3DDoc::GetRooms(KXString const&, KXTList<Room>& rooms) {
  R<KX3DScene> const scene = Get3DScene();
  if (!scene || !scene->cellManager) return 0;
  KXTDictionary<R<KX3DGeometryVisu>, KX3DCellManager::Cell> const& cells = scene->cellManager->cells;
  for (KXInteger i = 0; i < cells.GetCount(); ++i) {
    Room* room = rooms.Add();
    room->id = KXString::Format(static_cast<int>(i));
    room->label = KXString(u"Room #") + room->id;
    room->visual = R<KXObject>(cells.KeyAt(i).Get());
  }
  return 0;
}

void KX3DDoc::SetActiveRoom(KXString const& room) {
  if (room == _activeRoom) return;
  _activeRoom = room;
  PostEvent(ActiveRoomChanged, R<KXObject>(), 0);
}

R<KX3DMaterialShader> KX3DDoc::GetRoomShader() { return R<KX3DMaterialShader>(); }

int KX3DDoc::GetBOM(KXTList<KXBOMItem>& items) {
  R<KX3DScene> const scene = Get3DScene();
  if (!scene) return 0;
  KXTList<R<KX3DGroupLoader>> loaders;
  (void)SearchLoaders(scene->GetObject(), loaders);
  KXTDictionary<KXString, int> counts;
  KXStringList urls;
  for (R<KX3DGroupLoader> const& loader : loaders) {
    int found;
    int* count = counts.GetCreate(loader->GetURL(), found);
    if (!found) {
      *count = 0;
      urls.Add(loader->GetURL());
    }
    ++*count;
  }
  urls.QuickSort();
  for (KXString const& url : urls) {
    KXBOMItem* line = items.Add();
    line->description = url;
    line->quantity = static_cast<KXFloat>(counts.Get(url));
    line->unitPrice = 0;
    line->thumbnailURL = url;
    line->ean = kPlainEAN;
  }
  return 0;
}

int KX3DDoc::SearchLoaders(R<KX3DObject> const& object, KXTList<R<KX3DGroupLoader>>& loaders) {
  if (!object) return 0;
  if (object->GetType().Is(KX3DGroupLoader::GetClassType())) {
    loaders.Add(R<KX3DGroupLoader>(static_cast<KX3DGroupLoader*>(object.Get())));
    return 0;
  }
  if (!object->GetType().Is(KX3DGroup::GetClassType())) return 0;
  for (KX3DReference const& child : static_cast<KX3DGroup*>(object.Get())->children)
    (void)SearchLoaders(child.object, loaders);
  return 0;
}
