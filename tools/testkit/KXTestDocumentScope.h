#pragma once
// KXTestDocumentScope: a new design document made current, with a new
// change log made current, for the life of the scope; both the previous
// current document and the previous current change log come back at its
// end, and the document and the log are deleted. Model objects made in the
// scope are user data (saved to the change log) unless the document is put
// in result-creation mode; without a document every model object is a
// build result. For the tests of modules that link the document core.

#include "KXChangeLog.h"
#include "KXDocument.h"

namespace KXTest {

class DocumentScope {
 public:
  DocumentScope()
      : _previousDocument(KXDocument::GetCurrentDocument()), _previousLog(KXChangeLog::GetCurrentLog()) {
    KXDocument::SetCurrentDocument(R<KXDocument>(_document));
    KXChangeLog::SetCurrentLog(R<KXChangeLog>(_log));
  }
  ~DocumentScope() {
    KXChangeLog::SetCurrentLog(_previousLog);
    KXDocument::SetCurrentDocument(_previousDocument);
    delete _log;
    delete _document;
  }
  DocumentScope(DocumentScope const&) = delete;
  DocumentScope& operator=(DocumentScope const&) = delete;

  KXDocument& Document() const { return *_document; }
  R<KXDocument> Ref() const { return R<KXDocument>(_document); }
  KXChangeLog& Log() const { return *_log; }

 private:
  KXDocument* _document = new KXDocument;
  KXChangeLog* _log = new KXChangeLog;
  R<KXDocument> _previousDocument;
  R<KXChangeLog> _previousLog;
};

}  // namespace KXTest

/// The name the model's tests use.
using KXTestDocumentScope = KXTest::DocumentScope;
