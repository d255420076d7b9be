#include "KXDocumentSeam.h"

namespace {

KXDocumentSeam* gSeam = nullptr;

}  // namespace

KXDocumentSeam::~KXDocumentSeam() = default;

KXDocumentSeam* KXDocumentSeam::Get() { return gSeam; }

void KXDocumentSeam::Install(KXDocumentSeam* seam) { gSeam = seam; }

R<KXDocument> KXDocumentSeam::DocumentOf(KXObject const* object) {
  return gSeam ? gSeam->GetDocument(object) : R<KXDocument>();
}

R<KXDocument> KXDocumentSeam::Current() { return gSeam ? gSeam->GetCurrentDocument() : R<KXDocument>(); }

R<KXDocument> KXDocumentSeam::DocumentOrCurrent(KXObject const* object) {
  if (!gSeam) return R<KXDocument>();
  R<KXDocument> document = gSeam->GetDocument(object);
  return document.GetObject() ? document : gSeam->GetCurrentDocument();
}

KXTDictionary<KXString, R<KXSpecification>>* KXDocumentSeam::GetIDTable(R<KXDocument> const&) { return nullptr; }
