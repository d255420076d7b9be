// The design document: its objects and IDs, the object-to-document table,
// the current document and the creation mode.

#include <gtest/gtest.h>

#include "KXDocument.h"
#include "KXModelObject.h"
#include "KXModelObjectIntrospector.h"
#include "KXTestDocumentScope.h"

namespace {

// A model object whose initialisation after reading answers what the test says.
class InitProbe : public KXSpecification {
  KX_DECLARE_TYPE()

 public:
  explicit InitProbe(int answer = 0, int* calls = nullptr) : answer(answer), calls(calls) {}
  int InitializeAfterUnstream() override {
    if (calls) ++*calls;
    return answer;
  }
  int answer;
  int* calls;
};

KX_DEFINE_TYPE(InitProbe, KXSpecification)

typedef KXObjectDeleteHandler<KXSpecification> Own;

TEST(Document, ObjectsAndIDs) {
  KXTestDocumentScope scope;
  KXDocument& doc = scope.Document();
  auto* spec = new InitProbe;
  Own own(spec);
  R<KXSpecification> ref(spec);
  EXPECT_EQ(KXDocument::GetDocument(R<KXObject>(spec)).Get(), &doc);
  EXPECT_EQ(doc.GetObjectCount(), 1);

  KXSpecification* dead = new InitProbe;
  R<KXSpecification> deadRef(dead);
  delete dead;
  struct Case {
    char const* what;
    KXString id;
    R<KXSpecification> spec;
    int result;
  } const cases[] = {
      {"a new ID", KXString(u"a"), ref, 0},
      {"an ID taken", KXString(u"a"), ref, 1},
      {"an empty ID", KXString(), ref, 1},
      {"a null specification", KXString(u"b"), R<KXSpecification>(), 1},
      {"a deleted specification", KXString(u"c"), deadRef, 1},
  };
  for (Case const& c : cases) EXPECT_EQ(doc.AddObject(c.id, c.spec), c.result) << c.what;
  EXPECT_EQ(doc.GetObject(KXString(u"a")).Get(), spec);
  EXPECT_EQ(doc.GetObject(KXString(u"b")).Get(), nullptr);
  EXPECT_EQ(doc.GetIDTable().GetCount(), 1);

  EXPECT_EQ(doc.RemoveObject(KXString(u"a"), R<KXSpecification>()), 1);
  EXPECT_EQ(doc.RemoveObject(KXString(u"a"), ref), 0);
  EXPECT_EQ(doc.GetObject(KXString(u"a")).Get(), nullptr);
  EXPECT_EQ(KXDocument::GetDocument(R<KXObject>(spec)).Get(), nullptr);
  EXPECT_EQ(doc.GetObjectCount(), 0);
}

TEST(Document, DyingObjectsAndDocuments) {
  KXTestDocumentScope scope;
  auto* spec = new InitProbe;
  spec->SetID(KXString(u"x"));
  delete spec;
  EXPECT_EQ(scope.Document().GetObject(KXString(u"x")).Get(), nullptr);
  EXPECT_EQ(scope.Document().GetObjectCount(), 0);

  // An object outliving its document belongs to none.
  auto* other = new KXDocument;
  InitProbe* survivor;
  {
    KXChangeDoc change{R<KXDocument>(other)};
    survivor = new InitProbe;
  }
  delete other;
  EXPECT_EQ(KXDocument::GetDocument(R<KXObject>(survivor)).GetObject(), nullptr);
  delete survivor;
}

TEST(Document, CurrentDocumentAndCreationModeScopes) {
  R<KXDocument> before = KXDocument::GetCurrentDocument();
  KXDocument first, second;
  {
    KXChangeDoc outer{R<KXDocument>(&first)};
    {
      KXChangeDoc inner{R<KXDocument>(&second)};
      EXPECT_EQ(KXDocument::GetCurrentDocument().Get(), &second);
    }
    EXPECT_EQ(KXDocument::GetCurrentDocument().Get(), &first);

    KXResultCreationMode results(R<KXDocument>(&first), KXDocument::Result);
    {
      KXResultCreationMode normal(R<KXDocument>(&first), KXDocument::Normal);
      EXPECT_EQ(first.GetCreationMode(), KXDocument::Normal);
    }
    EXPECT_EQ(first.GetCreationMode(), KXDocument::Result);
    KXResultCreationMode none(R<KXDocument>(), KXDocument::Result);  // does nothing
  }
  EXPECT_EQ(first.GetCreationMode(), KXDocument::Normal);
  EXPECT_EQ(KXDocument::GetCurrentDocument(), before);
}

TEST(Document, InitializeAfterUnstreamStopsAtTheFirstFailure) {
  KXTestDocumentScope scope;
  int calls = 0;
  auto* a = new InitProbe(0, &calls);
  auto* gone = new InitProbe(5, &calls);
  auto* b = new InitProbe(3, &calls);
  auto* c = new InitProbe(4, &calls);
  Own oa(a), ob(b), oc(c);
  delete gone;
  // Objects that come and go are swept out of the set, which keeps its order.
  for (int i = 0; i < 100; ++i) delete new InitProbe(6, &calls);
  EXPECT_LT(scope.Document().GetObjects().GetCount(), 40);
  EXPECT_EQ(scope.Document().GetObjectCount(), 3);
  EXPECT_EQ(scope.Document().InitializeAfterUnstream(), 3);
  EXPECT_EQ(calls, 2);
  b->answer = 0;
  c->answer = 0;
  calls = 0;
  EXPECT_EQ(scope.Document().InitializeAfterUnstream(), 0);
  EXPECT_EQ(calls, 3);
}

TEST(Document, ChangesMarkTheDocumentModified) {
  KXTestDocumentScope scope;
  auto* spec = new InitProbe;
  Own own(spec);
  spec->SetInvalid(0);
  scope.Document().SetModified(0);
  spec->Invalidate(1);
  EXPECT_EQ(scope.Document().IsModified(), 1);
}

TEST(Document, IsA3DDocumentWithItsOwnEmptyScenes) {
  KXTestDocumentScope scope;
  KX3DDoc& doc = scope.Document();
  R<KX3DScene> scene = doc.Get3DScene();
  R<KX3DScene> plans = doc.Get2DScene();
  ASSERT_TRUE(scene.Get());
  ASSERT_TRUE(plans.Get());
  EXPECT_NE(scene.Get(), plans.Get());
  EXPECT_EQ(doc.Get3DScene().Get(), scene.Get());
  EXPECT_FALSE(scene->GetObject().GetObject());
  EXPECT_FALSE(plans->GetObject().GetObject());
}

}  // namespace
