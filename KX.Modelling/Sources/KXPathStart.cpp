#include "KXPathStart.h"

#include "KXDocumentSeam.h"
#include "KXError.h"
#include "KXVocabulary.h"

int KXPathStart(char const* source, KXSpecification const& owner, KXString const& path, KXTList<KXString>& parts,
                R<KXSpecification>& first) {
  path.Split(parts, KX_arrow);
  if (parts.GetCount() < 2) {
    KXError::SetNonSystemError(source, __LINE__, "Build.ListEmpty") << path;
    return 1;
  }
  KXDocumentSeam* seam = KXDocumentSeam::Get();
  R<KXDocument> document = KXDocumentSeam::DocumentOf(&owner);
  if (!seam || !document.GetObject()) {
    KXError::SetNonSystemError(source, __LINE__, "Build.docNULL") << path;
    return 1;
  }
  first = seam->GetObject(document, parts[0]);
  if (!first) {
    KXError::SetNonSystemError(source, __LINE__, "Build.specNULL") << parts[0];
    return 1;
  }
  return 0;
}
