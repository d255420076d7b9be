// Verbs on the XML form of the design model.

#include <cstdio>
#include <vector>

#include "KXChangeLog.h"
#include "KXDocument.h"
#include "KXError.h"
#include "KXMathFactory.h"
#include "KXProbe.h"
#include "KXModelObject.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamFile.h"
#include "KXXmlParser.h"
#include "KXTestDocumentScope.h"

using namespace KXProbe;

namespace {

// A scratch document, current for the verb's run; every model object made
// in it is deleted at its end.
struct ScratchModel {
  KXTestDocumentScope scope;
  KXDocument* document = &scope.Document();
  ~ScratchModel() {
    KXChangeLog::SetCurrentLog(R<KXChangeLog>());
    KXTList<R<KXSpecification>> made;
    for (KXInteger i = 0; i < document->GetObjects().GetCount(); ++i) made.Add(document->GetObjects().At(i));
    for (R<KXSpecification> const& spec : made) delete spec.Get();
    KXSpecification::_missingSpecs.Remove(R<KXDocument>(document));
  }
};

// model-roundtrip FILE: the root's children are model objects; each is made
// with its ID in a scratch document (as the model-file reader makes the
// top-level members first), then each reads its element against the
// document's ID table, the references left unresolved are resolved, and
// every object writes its element (input order) under a root "Model",
// printed indented with the declaration. Unknown element names print
// "skip NAME" on standard error.
KXProbeVerb modelRoundtrip("model-roundtrip", "FILE", 1, [](std::vector<std::string> const& a) {
  if (KXSpecification::ReadDataModel()) return PrintFirstError();
  KXMathFactory::Initialize();
  KXStreamFile file;
  if (file.OpenRead(KXFilePath(Arg(a[0])))) return PrintFirstError();
  KXXmlDom input;
  if (KXXmlParser::Parse(file, input)) return PrintFirstError();
  ScratchModel scratch;
  KXDocument& document = *scratch.document;
  std::vector<R<KXSpecification>> made(static_cast<size_t>(input.children.GetCount()));
  for (KXInteger i = 0; i < input.children.GetCount(); ++i) {
    KXXmlDom const& element = input.children[i];
    made[static_cast<size_t>(i)] = KXSpecification::Instanciate(element.name, element.GetAttribute(KXString(u"ID")));
    if (!made[static_cast<size_t>(i)]) std::fprintf(stderr, "skip %s\n", Utf8(element.name).c_str());
  }
  for (KXInteger i = 0; i < input.children.GetCount(); ++i) {
    R<KXSpecification> const& spec = made[static_cast<size_t>(i)];
    if (spec && spec->Unstream(input.children[i], document.GetIDTable())) return PrintFirstError();
  }
  if (KXSpecification::ResolveMissingSpec(R<KXDocument>(&document))) return PrintFirstError();
  KXXmlDom model;
  model.name = KXString(u"Model");
  for (R<KXSpecification> const& spec : made)
    if (spec && spec->Stream(model)) return PrintFirstError();
  KXStreamBufferMemory out;
  if (KXXmlParser::Stream(model, out, 1, 1)) return PrintFirstError();
  WriteStdout(out);
  return 0;
});

}  // namespace
