// The members that generated data-model classes share: the naming of new
// objects and the building materials' list of themselves.

#include "KXDataModelClasses.h"
#include "KXVocabulary.h"

void KXNameNew(KXType const& type, int& counter, KXSpecification& object) {
  ++counter;
  KXString base = KXString::GetNLS(KX_Specification, type.GetName(), type.GetName());
  KXString name = base + KX_Dot + KXString::Format(counter);
  // Only the document's names count; the object plays no part.
  KXFindName(R<KXSpecification>(), counter, base, name);
  object.SetLabel(name);
}

void KXMaterialsAddSelf(KXSpecification const& material, KXTList<R<KXSpecification>>& materials) {
  materials.Add(R<KXSpecification>(const_cast<KXSpecification*>(&material)));
}
