// Whole model objects: duplication, comparison, deletion of every reference
// and containers.

#include <gtest/gtest.h>

#include <limits>

#include "KXContainer.h"
#include "KXModelTestClasses.h"
#include "KXTestDocumentScope.h"
#include "KXTestErrors.h"
#include "KXVocabulary.h"
#include "KXXmlDom.h"

namespace {

typedef R<KXSpecification> SRef;

// A part that copies itself with the references it holds.
class KXTestCopy : public KXTestPart {
  KX_DECLARE_TYPE()

 public:
  int RecSmartDuplicate(DuplicationTable& table, R<KXSpecification>& copy) const override {
    return _RecDuplicate(table, copy);
  }
};

KXString S(char16_t const* text) { return KXString(text); }

class SpecificationCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    KXTestRegisterModel();
    static bool const registered = [] {
      KXSpecificationIntrospector& in = KXSpecificationIntrospector::Instance();
      in.RegisterSpecification(KXContainer::GetClassType());
      Register_KXSpecification_Callbacks(KXContainer::GetClassType());
      Register_KXContainer_Callbacks(KXContainer::GetClassType());
      KXType const& copy = KXTestCopy::GetClassType();
      in.RegisterSpecification(copy);
      Register_KXSpecification_Callbacks(copy);
      in.AddProperty(copy, S(u"width"), KXTestPart::widthProperty);
      in.AddProperty(copy, S(u"title"), KXTestPart::titleProperty);
      in.AddProperty(copy, S(u"shape"), KXTestPart::shapeProperty);
      in.AddProperty(copy, S(u"Parts"), KXTestPart::PartsProperty);
      in.AddProperty(copy, S(u"Refs"), KXTestPart::RefsProperty);
      KXRegisterSpecification(S(u"KXTestPart"), [] { return static_cast<KXSpecification*>(new KXTestPart); });
      KXRegisterSpecification(S(u"KXTestCopy"), [] { return static_cast<KXSpecification*>(new KXTestCopy); });
      return true;
    }();
    (void)registered;
    // "Parts" and "shape" own what they hold; "Refs" shares.
    KXTDictionary<KXString, KXAttribute> attributes;
    KXAttribute owned;
    owned.type = KXAttribute::Specification;
    owned.aggregated = 1;
    attributes.Set(S(u"Parts"), owned);
    attributes.Set(S(u"shape"), owned);
    KXSpecification::_dataModel.Set(S(u"KXTestPart"), attributes);
    KXSpecification::_dataModel.Set(S(u"KXTestCopy"), attributes);
  }
  void TearDown() override {
    KXSpecification::_dataModel.Remove(S(u"KXTestPart"));
    KXSpecification::_dataModel.Remove(S(u"KXTestCopy"));
  }
};

// Deletes every model object of the document.
void DeleteAll(KXDocument& document) {
  KXTList<SRef> made;
  for (KXInteger i = 0; i < document.GetObjects().GetCount(); ++i) made.Add(document.GetObjects().At(i));
  for (SRef const& spec : made) delete spec.Get();
}

}  // namespace

KX_DEFINE_TYPE(KXTestCopy, KXTestPart)

TEST_F(SpecificationCopy, DuplicationCopiesASharedChildOnceAndTheActivation) {
  KXTestDocumentScope scope;
  scope.Document().SetMathFactory(R<KXMathFactory>(new KXTestMathFactory));
  auto* root = new KXTestCopy;
  auto* a = new KXTestCopy;
  auto* b = new KXTestCopy;
  auto* child = new KXTestCopy;
  ASSERT_EQ(root->_SetDouble(S(u"width"), 4, 0), 0);
  root->SetLabel(S(u"root"));
  ASSERT_EQ(root->_AddSpec(S(u"Refs"), SRef(a)), 0);
  ASSERT_EQ(root->_AddSpec(S(u"Refs"), SRef(b)), 0);
  ASSERT_EQ(a->_SetSpec(S(u"shape"), SRef(child), 0), 0);
  ASSERT_EQ(b->_SetSpec(S(u"shape"), SRef(child), 0), 0);
  ASSERT_EQ(root->SetSpecActivated(0), 0);

  SRef copy = root->SmartDuplicate();
  ASSERT_TRUE(copy) << KXTest::ErrorKeys();
  EXPECT_EQ(copy->GetLabel(), u"root");
  EXPECT_EQ(copy->GetDuplicatedFrom().Get(), root);
  double width = 0;
  ASSERT_EQ(copy->_GetDoubleLocal(S(u"width"), width), 0);
  EXPECT_EQ(width, 4);
  SRef copyA, copyB, childA, childB;
  ASSERT_EQ(copy->_GetSpec(S(u"Refs"), 0, copyA), 0);
  ASSERT_EQ(copy->_GetSpec(S(u"Refs"), 1, copyB), 0);
  EXPECT_NE(copyA.Get(), a);
  ASSERT_EQ(copyA->_GetDirectSpec(S(u"shape"), childA), 0);
  ASSERT_EQ(copyB->_GetDirectSpec(S(u"shape"), childB), 0);
  EXPECT_NE(childA.Get(), child);
  EXPECT_EQ(childA.Get(), childB.Get());  // one copy of the shared child
  EXPECT_EQ(childA->GetIsAggregatedBy().GetObject(), copyA.Get());
  // Its own activation variable, with the source's value.
  SRef activation;
  ASSERT_EQ(copy->_GetDirectSpec(KX_activated_, activation), 0);
  ASSERT_TRUE(activation);
  SRef sourceActivation;
  ASSERT_EQ(root->_GetDirectSpec(KX_activated_, sourceActivation), 0);
  EXPECT_NE(activation.Get(), sourceActivation.Get());
  EXPECT_EQ(copy->IsSpecActivated(), 0);

  // SpecCompare follows the chain of duplications upward only.
  SRef second = copyA->SmartDuplicate();
  ASSERT_TRUE(second);
  EXPECT_EQ(a->SpecCompare(second), 1);
  EXPECT_EQ(second->SpecCompare(SRef(a)), 0);
  EXPECT_EQ(a->SpecCompare(SRef()), 0);
  // A loop read from a file ends the walk.
  a->SetDuplicatedFrom(R<KXSpecificationBase>(copyA.Get()), 1);
  EXPECT_EQ(b->SpecCompare(second), 0);
  DeleteAll(scope.Document());
  delete scope.Document().GetMathFactory().Get();
}

TEST_F(SpecificationCopy, DuplicationFallbacksAndFailures) {
  {
    auto* loose = new KXTestPart;
    SRef out;
    EXPECT_FAILS_WITH(loose->_Duplicate(out), "_Duplicate.DocNull");
    delete loose;
  }
  KXTestDocumentScope scope;
  auto* part = new KXTestPart;
  auto* plain = new KXTestPart;  // no RecSmartDuplicate
  auto* shared = new KXTestOther;
  EXPECT_FALSE(plain->SmartDuplicate());
  EXPECT_TRUE(KXTest::HasErrorKey("RecSmartDuplicate.NoImplementationForThisObject"));

  // A single reference whose class cannot copy itself: the copy refers to
  // the source, which keeps its owner.
  ASSERT_EQ(part->_SetSpec(S(u"shape"), SRef(plain), 0), 0);
  plain->SetIsAggregatedBy(R<KXObject>(part));
  KXSpecification::DuplicationTable table;
  SRef copy;
  ASSERT_EQ(part->_RecDuplicate(table, copy), 0);
  SRef shape;
  ASSERT_EQ(copy->_GetDirectSpec(S(u"shape"), shape), 0);
  EXPECT_EQ(shape.Get(), plain);
  EXPECT_EQ(plain->GetIsAggregatedBy().GetObject(), part);
  // The same in a shared list fails the duplication.
  ASSERT_EQ(part->_AddSpec(S(u"Refs"), SRef(shared)), 0);
  KXSpecification::DuplicationTable again;
  SRef failed;
  EXPECT_EQ(part->_RecDuplicate(again, failed), 1);

  // _Duplicate shares; an owned list must be empty.
  SRef shallow;
  ASSERT_EQ(part->_Duplicate(shallow), 0);
  KXTList<SRef> refs;
  ASSERT_EQ(shallow->_GetSpecs_NoTest(S(u"Refs"), refs), 0);
  ASSERT_EQ(refs.count, 1);
  EXPECT_EQ(refs[0].Get(), shared);
  ASSERT_EQ(part->_AddSpec(S(u"Parts"), SRef(new KXTestPart)), 0);
  SRef refused;
  EXPECT_FAILS_WITH(part->_Duplicate(refused), "_Duplicate.NotSupportedYet");

  // Aggregated single values are copied with their owner.
  KXSpecification::DuplicationTable deep;
  SRef full;
  ASSERT_EQ(part->_DuplicateSpecAndAggregated(deep, full), 0) << KXTest::ErrorKeys();
  ASSERT_EQ(full->_GetDirectSpec(S(u"shape"), shape), 0);
  EXPECT_NE(shape.Get(), plain);
  EXPECT_EQ(shape->GetDuplicatedFrom().Get(), plain);
  EXPECT_EQ(shape->GetIsAggregatedBy().GetObject(), full.Get());
  DeleteAll(scope.Document());
}

TEST_F(SpecificationCopy, Compare) {
  KXTestDocumentScope scope;
  auto* a = new KXTestPart;
  auto* b = new KXTestPart;
  auto* x = new KXTestOther;
  auto* y = new KXTestOther;
  // Strings: the smaller table is walked.
  ASSERT_EQ(a->_SetString(S(u"title"), S(u"x"), 0), 0);
  ASSERT_EQ(b->_SetString(S(u"title"), S(u"x"), 0), 0);
  ASSERT_EQ(b->_SetDouble(S(u"width"), 3, 0), 0);
  EXPECT_EQ(a->Compare(SRef(b)), 0);  // names only the larger table has are not compared
  ASSERT_EQ(a->_SetDouble(S(u"width"), 2, 0), 0);
  EXPECT_EQ(a->Compare(SRef(b)), 1);
  ASSERT_EQ(a->_SetDouble(S(u"width"), 3, 0), 0);
  EXPECT_EQ(a->Compare(SRef(b)), 0);
  ASSERT_EQ(b->_SetString(S(u"title"), S(u"z"), 0), 0);
  EXPECT_EQ(a->Compare(SRef(b)), 1);
  ASSERT_EQ(b->_SetString(S(u"title"), S(u"x"), 0), 0);
  ASSERT_EQ(a->_SetDouble(S(u"width"), std::numeric_limits<double>::quiet_NaN(), 0), 0);
  ASSERT_EQ(b->_SetDouble(S(u"width"), std::numeric_limits<double>::quiet_NaN(), 0), 0);
  EXPECT_EQ(a->Compare(SRef(b)), 1);
  ASSERT_EQ(a->_SetDouble(S(u"width"), 3, 0), 0);
  ASSERT_EQ(b->_SetDouble(S(u"width"), 3, 0), 0);
  // Lists: the same members in any order, with their counts.
  ASSERT_EQ(a->_AddSpec(S(u"Refs"), SRef(x)), 0);
  ASSERT_EQ(a->_AddSpec(S(u"Refs"), SRef(y)), 0);
  ASSERT_EQ(b->_AddSpec(S(u"Refs"), SRef(y)), 0);
  ASSERT_EQ(b->_AddSpec(S(u"Refs"), SRef(x)), 0);
  EXPECT_EQ(a->Compare(SRef(b)), 0);
  ASSERT_EQ(a->_AddSpec(S(u"Refs"), SRef(x)), 0);
  ASSERT_EQ(b->_AddSpec(S(u"Refs"), SRef(y)), 0);
  EXPECT_EQ(a->Compare(SRef(b)), 1);
  EXPECT_EQ(a->Compare(SRef()), 1);
  DeleteAll(scope.Document());
}

TEST_F(SpecificationCopy, DeletionRemovesEveryReference) {
  KXTestDocumentScope scope;
  auto* holder = new KXTestPart;
  auto* dying = new KXTestOther;
  ASSERT_EQ(holder->_SetSpec(S(u"shape"), SRef(dying), 0), 0);
  ASSERT_EQ(holder->_AddSpec(S(u"Refs"), SRef(dying)), 0);
  ASSERT_EQ(holder->_AddSpec(S(u"Refs"), SRef(dying)), 0);
  delete dying;
  EXPECT_EQ(holder->shape.GetFlags(), 0);
  EXPECT_EQ(holder->Refs.GetCount(), 0);
  EXPECT_EQ(holder->Update(), 0) << KXTest::ErrorKeys();
  DeleteAll(scope.Document());
}

TEST_F(SpecificationCopy, Containers) {
  KXTestDocumentScope scope;
  auto* container = new KXContainer;
  container->SetLabel(S(u"Things"));
  SRef made = container->CreateSpecification(S(u"KXTestPart"));
  ASSERT_TRUE(made);
  EXPECT_FALSE(container->CreateSpecification(S(u"KXNothing")));
  auto* other = new KXTestOther;
  auto* used = new KXTestOther;
  auto* inactive = new KXTestValue(1);
  inactive->active = 0;
  ASSERT_EQ(container->_AddSpec(KX_Specifications, SRef(other)), 0);
  ASSERT_EQ(container->_AddSpec(KX_Specifications, SRef(used)), 0);
  ASSERT_EQ(container->_AddSpec(KX_Specifications, SRef(inactive)), 0);
  ASSERT_EQ(made->_AddSpec(S(u"Refs"), SRef(used)), 0);  // a second father

  EXPECT_EQ(container->Contains(made), 1);
  EXPECT_EQ(container->Contains(SRef(inactive)), 0);
  KXTList<SRef> found;
  container->SearchByType(KXTestOther::GetClassType(), found, 0);
  ASSERT_EQ(found.count, 2);
  EXPECT_EQ(found[0].Get(), other);
  container->SearchByType(KXSpecification::GetClassType(), found, 1);
  EXPECT_EQ(found.count, 6);

  // Written under its label; read back member by member.
  KXXmlDom parent;
  ASSERT_EQ(container->Stream(parent), 0);
  ASSERT_EQ(parent.children.count, 1);
  EXPECT_EQ(parent.children[0].name, u"Things");
  EXPECT_EQ(parent.children[0].children.count, 4);

  // Deleting unused members walks backwards; the member used twice stays.
  container->DeleteUnUsedSpecs();
  KXTList<SRef> left;
  ASSERT_EQ(container->_GetSpecs_NoTest(KX_Specifications, left), 0);
  ASSERT_EQ(left.count, 2);
  EXPECT_EQ(left[0].Get(), used);
  EXPECT_EQ(left[1].Get(), inactive);
  auto* empty = new KXContainer;
  KXXmlDom none;
  ASSERT_EQ(empty->Stream(none), 0);
  EXPECT_EQ(none.children.count, 0);
  DeleteAll(scope.Document());
}
