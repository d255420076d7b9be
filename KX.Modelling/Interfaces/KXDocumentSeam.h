#pragma once
// KXDocumentSeam: what the design model asks of the design document
// (KXDocument), which lives in a module above it: the document an object
// belongs to, the current document and its creation mode, the object and
// identifier tables, the modified flag and the math factory. The document
// core installs its implementation when the program loads; without one
// there is no document, and every model object made is a build result.
//
// Documents are handed around as R<KXDocument>, a type this module only
// names: it never looks inside one.

#include "KXObject.h"
#include "KXString.h"
#include "KXTDictionary.h"

class KXDocument;
class KXMathFactory;
class KXSpecificationBase;
class KXSpecification;

class KXDocumentSeam {
 public:
  virtual ~KXDocumentSeam();

  /// The document the object was added to; empty when none.
  virtual R<KXDocument> GetDocument(KXObject const* object) = 0;
  /// The document in which new model objects are registered; empty when none.
  virtual R<KXDocument> GetCurrentDocument() = 0;
  /// Makes the document (or none) the current one.
  virtual void SetCurrentDocument(R<KXDocument> const& document) = 0;
  /// 1 when model objects made now in the document are results, else 0.
  virtual int GetCreationMode(R<KXDocument> const& document) = 0;
  /// Sets the creation mode; returns the previous one.
  virtual int SetCreationMode(R<KXDocument> const& document, int mode) = 0;
  /// Adds a new model object to the document's objects.
  virtual void AddObject(R<KXDocument> const& document, KXSpecificationBase* spec) = 0;
  /// Enters the model object under the ID: 0, or 1 when the model object
  /// is null or deleted, the ID empty or already taken (nothing changes).
  [[nodiscard]] virtual int AddObject(R<KXDocument> const& document, KXString const& id, KXSpecificationBase* spec) = 0;
  /// Removes the ID (when not empty) and the object's document entry: 0, or
  /// 1 for a null object.
  [[nodiscard]] virtual int RemoveObject(R<KXDocument> const& document, KXString const& id,
                                         KXSpecificationBase* spec) = 0;
  /// The model object registered under the ID; empty when none.
  virtual R<KXSpecification> GetObject(R<KXDocument> const& document, KXString const& id) = 0;
  /// Marks the document modified (its "KX3DDoc::Modified" event is sent
  /// when the flag changes).
  virtual void SetModified(R<KXDocument> const& document) = 0;
  /// The document's "Mathematics" container; empty when it has none.
  virtual R<KXMathFactory> GetMathFactory(R<KXDocument> const& document) = 0;
  /// The document's ID table (ID to model object), by which a model file's
  /// references are resolved; null without a document.
  virtual KXTDictionary<KXString, R<KXSpecification>>* GetIDTable(R<KXDocument> const& document);

  /// The installed implementation, or null.
  static KXDocumentSeam* Get();
  /// Installs the implementation (the document core, once, at load).
  static void Install(KXDocumentSeam* seam);

  // Shorthands of the model: each answers as if there were no document when
  // no implementation is installed.

  static R<KXDocument> DocumentOf(KXObject const* object);
  static R<KXDocument> Current();
  /// The object's document, else the current one.
  static R<KXDocument> DocumentOrCurrent(KXObject const* object);
};
