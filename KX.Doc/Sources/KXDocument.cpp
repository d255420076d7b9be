#include "KXDocument.h"

#include "KXDocumentSeam.h"
#include "KXMathFactory.h"
#include "KXModelObject.h"

KX_DEFINE_TYPE(KXDocument, KX3DDoc)

namespace {

// The current document and the table of which document each object was
// added to, by the object's address; an entry leaves with its object.
struct DocumentState {
  R<KXDocument> current;
  KXTDictionary<KXPointer, R<KXDocument>> owners;
};

DocumentState& State() {
  // Never destroyed: model objects may die after the statics at exit.
  static auto* state = new DocumentState;
  return *state;
}

KXDocument* Document(R<KXDocument> const& document) { return static_cast<KXDocument*>(document.GetObject()); }

// What the design model asks of its documents.
class DocumentSeam : public KXDocumentSeam {
 public:
  R<KXDocument> GetDocument(KXObject const* object) override { return KXDocument::GetDocument(R<KXObject>(object)); }
  R<KXDocument> GetCurrentDocument() override { return KXDocument::GetCurrentDocument(); }
  void SetCurrentDocument(R<KXDocument> const& document) override { KXDocument::SetCurrentDocument(document); }
  int GetCreationMode(R<KXDocument> const& document) override {
    KXDocument* doc = Document(document);
    return doc ? doc->GetCreationMode() : KXDocument::Normal;
  }
  int SetCreationMode(R<KXDocument> const& document, int mode) override {
    KXDocument* doc = Document(document);
    if (!doc) return KXDocument::Normal;
    int previous = doc->GetCreationMode();
    doc->SetCreationMode(mode ? KXDocument::Result : KXDocument::Normal);
    return previous;
  }
  void AddObject(R<KXDocument> const& document, KXSpecificationBase* spec) override {
    if (KXDocument* doc = Document(document)) doc->AddObject(R<KXSpecification>(static_cast<KXSpecification*>(spec)));
  }
  int AddObject(R<KXDocument> const& document, KXString const& id, KXSpecificationBase* spec) override {
    KXDocument* doc = Document(document);
    return doc ? doc->AddObject(id, R<KXSpecification>(static_cast<KXSpecification*>(spec))) : 1;
  }
  int RemoveObject(R<KXDocument> const& document, KXString const& id, KXSpecificationBase* spec) override {
    KXDocument* doc = Document(document);
    return doc ? doc->RemoveObject(id, R<KXSpecification>(static_cast<KXSpecification*>(spec))) : 1;
  }
  R<KXSpecification> GetObject(R<KXDocument> const& document, KXString const& id) override {
    KXDocument* doc = Document(document);
    return doc ? doc->GetObject(id) : R<KXSpecification>();
  }
  void SetModified(R<KXDocument> const& document) override {
    if (KXDocument* doc = Document(document)) doc->SetModified(1);
  }
  R<KXMathFactory> GetMathFactory(R<KXDocument> const& document) override {
    KXDocument* doc = Document(document);
    return doc ? doc->GetMathFactory() : R<KXMathFactory>();
  }
  KXTDictionary<KXString, R<KXSpecification>>* GetIDTable(R<KXDocument> const& document) override {
    KXDocument* doc = Document(document);
    return doc ? &doc->GetIDTable() : nullptr;
  }
};

// Installed when the program loads, before any model object can be made.
int const gInstalled = [] {
  static DocumentSeam seam;
  KXDocumentSeam::Install(&seam);
  return 0;
}();

}  // namespace

KXDocument::KXDocument() = default;

KXDocument::~KXDocument() {
  DocumentState& state = State();
  for (KXInteger i = 0; i < _objects.GetCount(); ++i)
    if (KXSpecification* spec = _objects.At(i).Get()) state.owners.Remove(KXPointer(static_cast<KXObject*>(spec)));
  if (state.current.GetObject() == this) state.current = nullptr;
}

R<KXDocument> KXDocument::GetCurrentDocument() { return State().current; }

void KXDocument::SetCurrentDocument(R<KXDocument> const& document) { State().current = document; }

R<KXDocument> KXDocument::GetDocument(R<KXObject> const& object) {
  KXObject* address = object.GetObject();
  if (!address) return R<KXDocument>();
  int found;
  R<KXDocument> const* document = State().owners.Get(KXPointer(address), found);
  return found ? *document : R<KXDocument>();
}

KXInteger KXDocument::GetObjectCount() const { return _objects.GetCount() - _dead; }

void KXDocument::AddObject(R<KXSpecification> const& spec) {
  KXSpecification* object = spec.Get();
  if (!object) return;
  State().owners.Set(KXPointer(static_cast<KXObject*>(object)), R<KXDocument>(this));
  _objects.Insert(spec);
}

int KXDocument::AddObject(KXString const& id, R<KXSpecification> const& spec) {
  if (!spec.Get() || id.IsEmpty() || _ids.Contains(id)) return 1;
  _ids.Set(id, spec);
  return 0;
}

int KXDocument::RemoveObject(KXString const& id, R<KXSpecification> const& spec) {
  KXSpecification* object = spec.Get();
  if (!object) return 1;
  if (!id.IsEmpty()) _ids.Remove(id);
  State().owners.Remove(KXPointer(static_cast<KXObject*>(object)));
  // The set's removal moves its last entry into the hole, and the objects
  // must stay in the order they were added: the entry is left to read as
  // dead, and the dead are swept out once they are as many as the living.
  if (_objects.Contains(spec) && ++_dead > 32 && _dead * 2 > _objects.GetCount()) _Compact(object);
  return 0;
}

void KXDocument::_Compact(KXSpecification const* leaving) {
  KXTHashtable<R<KXSpecification>> live;
  for (KXInteger i = 0; i < _objects.GetCount(); ++i) {
    KXSpecification* spec = _objects.At(i).Get();
    if (spec && spec != leaving) live.Insert(_objects.At(i));
  }
  _objects = live;
  _dead = 0;
}

R<KXSpecification> KXDocument::GetObject(KXString const& id) const {
  int found;
  R<KXSpecification> const* spec = _ids.Get(id, found);
  return found ? *spec : R<KXSpecification>();
}

int KXDocument::InitializeAfterUnstream() {
  // An object's initialisation may add objects: the set is read by index.
  for (KXInteger i = 0; i < _objects.GetCount(); ++i) {
    R<KXSpecification> spec = _objects.At(i);
    if (!spec) continue;
    if (int failed = spec->InitializeAfterUnstream()) return failed;
  }
  return 0;
}

R<KX3DScene> KXDocument::Get3DScene() { return R<KX3DScene>(&_scene3D); }

R<KX3DScene> KXDocument::Get2DScene() { return R<KX3DScene>(&_scene2D); }

R<KXMathFactory> KXDocument::GetMathFactory() const { return _mathFactory; }

void KXDocument::SetMathFactory(R<KXMathFactory> const& factory) { _mathFactory = factory; }

KXChangeDoc::KXChangeDoc(R<KXDocument> const& document) : _previous(KXDocument::GetCurrentDocument()) {
  KXDocument::SetCurrentDocument(document);
}

KXChangeDoc::~KXChangeDoc() { KXDocument::SetCurrentDocument(_previous); }

KXResultCreationMode::KXResultCreationMode(R<KXDocument> const& document, KXDocument::CreationMode mode)
    : _document(document) {
  if (KXDocument* doc = _document.Get()) {
    _previous = doc->GetCreationMode();
    doc->SetCreationMode(mode);
  }
}

KXResultCreationMode::~KXResultCreationMode() {
  if (KXDocument* doc = _document.Get()) doc->SetCreationMode(_previous);
}
