#include "KXDataModel.h"

KXDataModelClass const* KXDataModelFind(KXString const& name) {
  for (int i = 0; i < kKXDataModelClassCount; ++i)
    if (name == kKXDataModelClasses[i].name) return &kKXDataModelClasses[i];
  return nullptr;
}
