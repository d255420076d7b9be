#include "KXSurfaceType.h"

#include "KXDocumentSeam.h"
#include "KXTriple.h"

KX_DEFINE_TYPE(KXSurfaceType, KXSpecification)

KXString const KXSurfaceType::kHorizontal(u"Horizontal");
KXString const KXSurfaceType::kVertical(u"Vertical");
KXTDictionary<KXString, R<KXSpecification>> KXSurfaceType::_defaultSurfaces;

KXSurfaceType::~KXSurfaceType() = default;

R<KXSpecification> KXSurfaceType::GetNormal() const {
  R<KXSpecification> spec;
  return _GetSpec(KXString(u"normal"), spec) == 0 ? spec : R<KXSpecification>();
}

R<KXSpecification> KXSurfaceType::GetPerpendicular() const {
  R<KXSpecification> spec;
  return _GetSpec(KXString(u"perpendicular"), spec) == 0 ? spec : R<KXSpecification>();
}

void KXSurfaceType::Initialize() {
  if (_defaultSurfaces.GetCount() != 0) return;
  // Outside any document: the kinds and their triple are results of the
  // process, which no document or change log holds.
  KXDocumentSeam* seam = KXDocumentSeam::Get();
  R<KXDocument> previous = seam ? seam->GetCurrentDocument() : R<KXDocument>();
  if (seam) seam->SetCurrentDocument(R<KXDocument>());
  auto* horizontal = new KXSurfaceType;
  horizontal->SetID(kHorizontal);
  (void)horizontal->Setprecision(0.05);
  auto* up = new KXTriple;
  (void)up->Setz(1);
  (void)horizontal->_SetSpecManagingLink<R<KXSpecificationBase>>(horizontal->normal, R<KXSpecification>(up), 0, 0, 1, 0);
  _defaultSurfaces.Set(kHorizontal, R<KXSpecification>(horizontal));
  auto* vertical = new KXSurfaceType;
  vertical->SetID(kVertical);
  (void)vertical->Setprecision(0.05);
  (void)vertical->_SetSpecManagingLink<R<KXSpecificationBase>>(vertical->perpendicular, R<KXSpecification>(up), 0, 0,
                                                               1, 0);
  _defaultSurfaces.Set(kVertical, R<KXSpecification>(vertical));
  if (seam) seam->SetCurrentDocument(previous);
}

R<KXSpecification> KXSurfaceType::GetSurface(KXString const& name) {
  int found;
  R<KXSpecification> const* surface = _defaultSurfaces.Get(name, found);
  return found ? *surface : R<KXSpecification>();
}
