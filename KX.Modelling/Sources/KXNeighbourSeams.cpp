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
