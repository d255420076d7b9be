#include "KXCatalogSeam.h"
#include "KXComponentSeam.h"

namespace {

KXCatalogSeam* gCatalog = nullptr;
KXComponentSeam* gComponent = nullptr;

}  // namespace

KXCatalogSeam::~KXCatalogSeam() = default;
KXCatalogSeam* KXCatalogSeam::Get() { return gCatalog; }
void KXCatalogSeam::Install(KXCatalogSeam* seam) { gCatalog = seam; }

KXComponentSeam::~KXComponentSeam() = default;
KXComponentSeam* KXComponentSeam::Get() { return gComponent; }
void KXComponentSeam::Install(KXComponentSeam* seam) { gComponent = seam; }

#include "KXFaceSeam.h"

namespace {

KXFaceSeam* gFace = nullptr;

}  // namespace

KXFaceSeam::~KXFaceSeam() = default;
KXFaceSeam* KXFaceSeam::Get() { return gFace; }
void KXFaceSeam::Install(KXFaceSeam* seam) { gFace = seam; }
