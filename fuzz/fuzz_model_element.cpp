// Model-file elements read by the model objects: any bytes, parsed as XML by
// the foundation's reader, whose root's children are model objects made in
// a scratch document, read against its ID table, their unresolved
// references resolved, and written again. Nothing crashes or leaks; a read
// that succeeds writes an element for every object that is not a result.

#include <cstdint>
#include <cstdlib>

#include "KXChangeLog.h"
#include "KXDocument.h"
#include "KXError.h"
#include "KXMathFactory.h"
#include "KXModelObject.h"
#include "KXStreamBufferConst.h"
#include "KXXmlParser.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > 65536) return 0;
  static bool const ready = [] {
    if (KXSpecification::ReadDataModel()) return false;
    KXMathFactory::Initialize();
    return true;
  }();
  if (!ready) abort();
  KXStreamBufferConst input(data, static_cast<unsigned>(size));
  KXXmlDom root;
  if (KXXmlParser::Parse(input, root)) {
    KXError::GetLastError().Clear();
    return 0;
  }
  auto* document = new KXDocument;
  R<KXDocument> const ref(document);
  KXDocument::SetCurrentDocument(ref);
  KXTList<R<KXSpecification>> made;
  for (KXInteger i = 0; i < root.children.GetCount(); ++i)
    made.Add(KXSpecification::Instanciate(root.children[i].name, root.children[i].GetAttribute(KXString(u"ID"))));
  int failed = 0;
  for (KXInteger i = 0; i < made.count && !failed; ++i)
    if (made[i]) failed = made[i]->Unstream(root.children[i], document->GetIDTable());
  if (!failed) failed = KXSpecification::ResolveMissingSpec(ref);
  if (!failed) {
    KXXmlDom model;
    for (R<KXSpecification> const& spec : made) {
      if (!spec) continue;
      KXInteger const before = model.children.GetCount();
      if (spec->Stream(model)) abort();
      if (!spec->IsResult() && model.children.GetCount() != before + 1) abort();
    }
  }
  KXTList<R<KXSpecification>> all;
  for (KXInteger i = 0; i < document->GetObjects().GetCount(); ++i) all.Add(document->GetObjects().At(i));
  for (R<KXSpecification> const& spec : all) delete spec.Get();
  KXSpecification::_missingSpecs.RemoveAll();
  KXDocument::SetCurrentDocument(R<KXDocument>());
  delete document;
  KXError::GetLastError().Clear();
  return 0;
}
