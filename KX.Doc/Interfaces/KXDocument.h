#pragma once
// KXDocument: the design document, a 3D document (KX3DDoc) whose content is
// a design model. It holds the model objects of one design: the set of objects made while it was current, the table of their
// IDs (what the model-file reader resolves references with), and its "Mathematics"
// container, the math factory. A process-wide table tells to which document
// an object was added, and one document at a time is current: new
// model objects register with it. Its creation mode says whether what is
// made now is a build result (never saved to the change log, never written
// to the model file) or user data. A change of the model marks the document
// modified through KX3DDoc::SetModified, which sends "KX3DDoc::Modified"
// when the flag changes. The document owns its 3D scene and its 2D scene;
// both start empty.
//
// The document answers the design model through the document seam
// that the model declares (KXDocumentSeam); this module installs it when
// the program loads.
//
// Main thread only: the current document, the creation modes and the
// object-to-document table are process-wide and unlocked.

#include "KX3DDoc.h"
#include "KX3DScene.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTHashtable.h"
#include "KXType.h"

class KXMathFactory;
class KXSpecification;

class KXDocument : public KX3DDoc {
  KX_DECLARE_TYPE()

 public:
  /// What model objects made now are: user data, or build results.
  enum CreationMode : KXInteger { Normal = 0, Result = 1 };
  typedef KXTDictionary<KXString, R<KXSpecification>> IDTable;

  KXDocument();
  /// Forgets the objects' entries in the object-to-document table and
  /// stops being current.
  ~KXDocument() override;

  /// The document in which new model objects are registered; empty when none.
  static R<KXDocument> GetCurrentDocument();
  static void SetCurrentDocument(R<KXDocument> const& document);
  /// The document the object was added to; empty when none (or when that
  /// document is gone).
  static R<KXDocument> GetDocument(R<KXObject> const& object);

  CreationMode GetCreationMode() const { return _creationMode; }
  void SetCreationMode(CreationMode mode) { _creationMode = mode; }

  /// Adds the model object to the document's objects and records the
  /// document as its own.
  void AddObject(R<KXSpecification> const& spec);
  /// Enters the model object under the ID: 0, or 1 (nothing changes) when
  /// the model object is null or deleted, the ID empty or already taken.
  [[nodiscard]] int AddObject(KXString const& id, R<KXSpecification> const& spec);
  /// Removes the ID (when not empty) from the ID table, and the object from
  /// the document's objects and the object-to-document table: 0, or 1 for a
  /// null object.
  [[nodiscard]] int RemoveObject(KXString const& id, R<KXSpecification> const& spec);
  /// The model object registered under the ID; empty when none.
  R<KXSpecification> GetObject(KXString const& id) const;
  /// The ID table, by which the model-file reader resolves references.
  IDTable& GetIDTable() { return _ids; }
  /// The objects added to the document, in the order they were added; the
  /// entries of objects that died read null until they are swept out.
  KXTHashtable<R<KXSpecification>> const& GetObjects() const { return _objects; }
  /// How many of them are alive.
  KXInteger GetObjectCount() const;

  /// After a file is read: InitializeAfterUnstream of every live object in
  /// order, stopping at the first failure, whose result it returns; 0 when
  /// all succeed.
  [[nodiscard]] int InitializeAfterUnstream();

  /// The document's "Mathematics" container; empty until one is set.
  R<KXMathFactory> GetMathFactory() const;
  void SetMathFactory(R<KXMathFactory> const& factory);

  /// The document's own 3D scene.
  R<KX3DScene> Get3DScene() override;
  /// The document's own 2D scene, for its plans.
  R<KX3DScene> Get2DScene() override;

 private:
  /// Sweeps out the dead entries and the one of the object leaving now.
  void _Compact(KXSpecification const* leaving);

  CreationMode _creationMode = Normal;
  /// The objects added (an object leaves when it dies).
  KXTHashtable<R<KXSpecification>> _objects;
  KXInteger _dead = 0;
  IDTable _ids;
  R<KXMathFactory> _mathFactory;
  KX3DScene _scene3D;
  KX3DScene _scene2D;
};

/// Makes the document current for its lifetime and puts back the previous
/// current document when it ends.
class KXChangeDoc {
 public:
  explicit KXChangeDoc(R<KXDocument> const& document);
  virtual ~KXChangeDoc();
  KXChangeDoc(KXChangeDoc const&) = delete;
  KXChangeDoc& operator=(KXChangeDoc const&) = delete;

 private:
  R<KXDocument> _previous;
};

/// Sets the document's creation mode for its lifetime and puts back the
/// previous mode when it ends; does nothing for an empty document.
class KXResultCreationMode {
 public:
  KXResultCreationMode(R<KXDocument> const& document, KXDocument::CreationMode mode);
  virtual ~KXResultCreationMode();
  KXResultCreationMode(KXResultCreationMode const&) = delete;
  KXResultCreationMode& operator=(KXResultCreationMode const&) = delete;

 private:
  R<KXDocument> _document;
  KXDocument::CreationMode _previous = KXDocument::Normal;
};
