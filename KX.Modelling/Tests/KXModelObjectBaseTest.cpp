// Identity, fathers, invalidation, forcing, ignoring and broken propagation
// of the elements of the design model.

#include <gtest/gtest.h>

#include "KXModelTestClasses.h"
#include "KXTestDocumentScope.h"

namespace {

typedef KXObjectDeleteHandler<KXSpecification> Own;
typedef R<KXSpecificationBase> Ref;

class SpecificationBaseTest : public ::testing::Test {
 protected:
  void SetUp() override { KXTestRegisterModel(); }
};


TEST_F(SpecificationBaseTest, InvalidationReachesFathersOnlyOnTheFirstChange) {
  KXTestDocumentScope scope;
  auto* child = new KXTestPart;
  auto* father = new KXTestPart;
  auto* grand = new KXTestPart;
  Own a(child), b(father), c(grand);
  father->SetFather(Ref(child), 1);
  grand->SetFather(Ref(father), 1);
  child->SetInvalid(0);
  father->SetInvalid(0);
  grand->SetInvalid(0);
  scope.Document().SetModified(0);

  child->Invalidate(0);  // a request of 0 sets bit 1
  EXPECT_EQ(child->GetInvalid(), 1);
  EXPECT_EQ(father->GetInvalid(), 1);
  EXPECT_EQ(grand->GetInvalid(), 1);
  EXPECT_EQ(scope.Document().IsModified(), 1);

  // Already out of date: the bits are gathered, nobody is told again.
  scope.Document().SetModified(0);
  father->SetInvalid(0);
  child->Invalidate(8);
  EXPECT_EQ(child->GetInvalid(), 9);
  EXPECT_EQ(father->GetInvalid(), 0);
  EXPECT_EQ(scope.Document().IsModified(), 0);

  // -1 invalidates nothing.
  child->SetInvalid(0);
  child->Invalidate(-1);
  EXPECT_EQ(child->GetInvalid(), 0);
  EXPECT_EQ(father->GetInvalid(), 0);
}

// Makes father a father of child (propagating), both up to date.
void UpToDateFather(KXTestPart* child, KXTestPart* father) {
  father->SetFather(Ref(child), 1);
  child->SetInvalid(0);
  father->SetInvalid(0);
}

// Counts the events sent to it.
class EventCounter : public KXObject {
 public:
  void On(R<KXObject> const& sender, KXEvent const&, R<KXObject> const&) {
    ++count;
    lastSender = sender.Get();
  }
  int count = 0;
  KXObject* lastSender = nullptr;
};

TEST_F(SpecificationBaseTest, AChangeThroughTheModelSendsTheDocumentsModifiedEventOnce) {
  KXTestDocumentScope scope;
  KXDocument& doc = scope.Document();
  auto* child = new KXTestPart;
  auto* father = new KXTestPart;
  Own a(child), b(father);
  UpToDateFather(child, father);
  doc.SetModified(0);
  EventCounter counter;
  doc.AddCallback(R<KXObject>(&counter), KX3DDoc::Modified, KXEventSource::Fn(&EventCounter::On));

  // The child and its father both mark the document: one event.
  ASSERT_EQ(child->_SetDouble(u"width", 4.0, 0), 0);
  EXPECT_NE(father->GetInvalid(), 0);
  EXPECT_EQ(doc.IsModified(), 1);
  EXPECT_EQ(counter.count, 1);
  EXPECT_EQ(counter.lastSender, &doc);

  // A later change while the document is still modified sends nothing.
  child->SetInvalid(0);
  father->SetInvalid(0);
  ASSERT_EQ(child->_SetDouble(u"width", 5.0, 0), 0);
  EXPECT_EQ(counter.count, 1);

  // Saved (flag back to 0: an event), then changed again: one more.
  doc.SetModified(0);
  EXPECT_EQ(counter.count, 2);
  child->SetInvalid(0);
  father->SetInvalid(0);
  ASSERT_EQ(child->_SetInteger(u"count", 3, 0), 0);
  EXPECT_EQ(counter.count, 3);

  // A build result outside any document changes no document.
  doc.SetModified(0);
  counter.count = 0;
  KXDocument::SetCurrentDocument(R<KXDocument>());
  auto* loose = new KXTestPart;
  Own c(loose);
  KXDocument::SetCurrentDocument(scope.Ref());
  loose->SetInvalid(0);
  ASSERT_EQ(loose->_SetDouble(u"width", 6.0, 0), 0);
  EXPECT_NE(loose->GetInvalid(), 0);
  EXPECT_EQ(doc.IsModified(), 0);
  EXPECT_EQ(counter.count, 0);
}

TEST_F(SpecificationBaseTest, IgnoringNestsAndForcingReplacesTheType) {
  auto* child = new KXTestPart;
  auto* father = new KXTestPart;
  Own a(child), b(father);
  UpToDateFather(child, father);
  {
    KXDesactiveInvalidation outer;
    {
      KXDesactiveInvalidation inner;
    }
    child->Invalidate(1);  // the inner guard put back the outer state
    EXPECT_EQ(child->GetInvalid(), 0);
  }
  EXPECT_EQ(KXSpecificationBase::IgnoreInvalidation(0), 0);

  struct Case {
    int flags, forced, expectChild, expectFather;
  } const cases[] = {
      {1, 1, 1, 0},  // already the forced type: nothing
      {2, 1, 1, 1},  // replaced, not ORed, and the fathers are told
      {0, 4, 4, 4},
  };
  for (Case const& c : cases) {
    child->SetInvalid(c.flags);
    father->SetInvalid(0);
    {
      KXForceInvalidationType force(c.forced);
      child->Invalidate(64);
    }
    EXPECT_EQ(child->GetInvalid(), c.expectChild) << c.flags << " forced " << c.forced;
    EXPECT_EQ(father->GetInvalid(), c.expectFather) << c.flags << " forced " << c.forced;
  }

  // Forcing does not nest: the end of an inner guard ends the outer one too.
  {
    KXForceInvalidationType outer(1);
    { KXForceInvalidationType inner(2); }
    EXPECT_EQ(KXSpecificationBase::GetForcedInvalidationType(), 0);
  }
}

TEST_F(SpecificationBaseTest, FatherCountsFlagsAndWalks) {
  auto* child = new KXTestPart;
  auto* holder = new KXTestPart;
  auto* silent = new KXTestOther;
  Own a(child), b(holder), c(silent);

  holder->SetFather(Ref(child), 1);
  holder->SetFather(Ref(child), 1);
  silent->SetFather(Ref(child), 0);
  EXPECT_EQ(KXTestFatherCount(*child, *holder), 2);
  EXPECT_EQ(KXTestFatherPropagate(*child, *silent), 0);

  KXTList<Ref> all, fathers, direct;
  child->GetAllFathers(all);
  child->GetFathers(fathers);
  child->GetDirectFathers(direct);
  EXPECT_EQ(all.count, 2);
  ASSERT_EQ(fathers.count, 1);
  EXPECT_EQ(fathers[0].Get(), holder);
  EXPECT_EQ(direct.count, 1);
  EXPECT_EQ(child->GetFather(KXTestOther::GetClassType()).Get(), nullptr);
  EXPECT_EQ(child->GetFather(KXTestPart::GetClassType()).Get(), holder);

  // A father with propagate flag 0 is not invalidated.
  child->SetInvalid(0);
  holder->SetInvalid(0);
  silent->SetInvalid(0);
  child->Invalidate(1);
  EXPECT_EQ(holder->GetInvalid(), 1);
  EXPECT_EQ(silent->GetInvalid(), 0);

  holder->RemoveFather(Ref(child));
  EXPECT_EQ(KXTestFatherCount(*child, *holder), 1);
  EXPECT_EQ(child->IsDeleteable(), 0);  // 1 + 1 declarations
  holder->RemoveFather(Ref(child));
  EXPECT_EQ(KXTestFatherCount(*child, *holder), 0);
  EXPECT_EQ(child->IsDeleteable(), 1);  // one declaration left
  silent->RemoveFather(Ref(child));
  EXPECT_EQ(child->GetFatherTable().GetCount(), 0);
  EXPECT_EQ(child->IsDeleteable(), 1);

  // A dead father does not count.
  auto* gone = new KXTestPart;
  gone->SetFather(Ref(child), 1);
  holder->SetFather(Ref(child), 1);
  {
    KXChangeLog::ChangeRollbackCounter(1);  // its entry is left behind
    delete gone;
    KXChangeLog::ChangeRollbackCounter(-1);
  }
  EXPECT_EQ(child->IsDeleteable(), 1);
}

TEST_F(SpecificationBaseTest, LinksAmongFathers) {
  auto* target = new KXTestPart;
  auto* link = new KXTestLink(R<KXSpecification>(target));
  auto* user = new KXTestOther;
  Own a(target), b(link), c(user);
  user->SetFather(Ref(link), 1);

  target->SetInvalid(0);
  link->SetInvalid(0);
  user->SetInvalid(0);
  target->Invalidate(2);
  EXPECT_EQ(link->lastType, 2 | KXSpecificationBase::kInvalidFromTarget);
  EXPECT_EQ(link->GetInvalid(), 2);  // the link drops the target's bit
  EXPECT_EQ(user->GetInvalid(), 2);

  KXTList<Ref> fathers, ofType, all;
  target->GetFathers(fathers);  // the holder of the link, not the link
  ASSERT_EQ(fathers.count, 1);
  EXPECT_EQ(fathers[0].Get(), user);
  target->GetFathers(KXTestOther::GetClassType(), ofType);
  ASSERT_EQ(ofType.count, 1);
  EXPECT_EQ(ofType[0].Get(), user);
  EXPECT_EQ(target->GetFatherRecursive(KXTestOther::GetClassType()).Get(), user);
  user->GetAllFathers(all);
  EXPECT_EQ(all.count, 0);
}

TEST_F(SpecificationBaseTest, FatherWalksEndOnCycles) {
  // Two links each father of the other, and two parts each father of the other.
  auto* first = new KXTestLink;
  auto* second = new KXTestLink;
  auto* a = new KXTestPart;
  auto* b = new KXTestPart;
  Own o1(first), o2(second), o3(a), o4(b);
  first->SetFather(Ref(second), 1);
  second->SetFather(Ref(first), 1);
  first->SetFather(Ref(a), 1);
  a->SetFather(Ref(b), 1);
  b->SetFather(Ref(a), 1);

  KXTList<Ref> fathers, ofType;
  a->GetFathers(fathers);
  a->GetFathers(KXTestOther::GetClassType(), ofType);
  EXPECT_EQ(ofType.count, 0);
  EXPECT_EQ(a->GetFatherRecursive(KXTestOther::GetClassType()).Get(), nullptr);
  EXPECT_EQ(b->GetFatherRecursive(KXTestOther::GetClassType()).Get(), nullptr);
}

TEST_F(SpecificationBaseTest, IdentityAndItsUndoRecords) {
  KXTestDocumentScope scope;
  KXTestSaveCounter saves;
  auto* part = new KXTestPart;
  Own own(part);
  part->SaveToChangeLog();  // the first save also records the object as it exists
  int const created = saves.Saves(part);
  KXString const id = part->GetID();
  ASSERT_EQ(id.Length(), 36);
  for (int i : {8, 13, 18, 23}) EXPECT_EQ(id.Get()[i], u'_') << i;
  EXPECT_EQ(saves.Saves(part), created + 2);  // the first read sets the ID: a logged change
  EXPECT_EQ(part->GetID(), id);
  EXPECT_EQ(saves.Saves(part), created + 2);
  EXPECT_EQ(scope.Document().GetObject(id).Get(), part);

  // An ID already taken is refused by the document; the element keeps it all the same.
  auto* other = new KXTestPart;
  Own own2(other);
  other->SetID(id);
  EXPECT_EQ(other->GetID(), id);
  EXPECT_EQ(scope.Document().GetObject(id).Get(), part);

  part->SetLabel(KXString(u"Kitchen"));
  EXPECT_EQ(part->GetLabel(), KXString(u"Kitchen"));
  EXPECT_EQ(saves.Saves(part), created + 4);
}

TEST_F(SpecificationBaseTest, RollbackLeavesFatherTablesToTheRecords) {
  KXTestDocumentScope scope;
  auto* child = new KXTestPart;
  auto* father = new KXTestPart;
  auto* result = new KXTestPart;
  Own a(child), b(father), c(result);
  {
    KXResultCreationMode results(scope.Ref(), KXDocument::Result);
    Own temp(new KXTestPart);
  }
  result->_isResult = 1;
  father->SetFather(Ref(child), 1);
  KXChangeLog::ChangeRollbackCounter(1);
  father->SetFather(Ref(child), 1);  // ignored: restored from the records
  father->RemoveFather(Ref(child));  // ignored too
  result->SetFather(Ref(child), 1);  // a result's relation is not recorded: kept
  KXChangeLog::ChangeRollbackCounter(-1);
  EXPECT_EQ(KXTestFatherCount(*child, *father), 1);
  EXPECT_EQ(KXTestFatherCount(*child, *result), 1);
}

TEST_F(SpecificationBaseTest, BrokenPropagationIsUndoneAtTheEnd) {
  EXPECT_EQ(KXSpecificationBase::BreakPropagation(Ref()), 1);

  auto* child = new KXTestPart;
  auto* father = new KXTestPart;
  auto* other = new KXTestPart;
  auto* silent = new KXTestPart;
  Own a(child), b(father), c(other), d(silent);
  father->SetFather(Ref(child), 1);
  father->SetFather(Ref(child), 1);
  silent->SetFather(Ref(child), 0);
  child->SetInvalid(0);
  father->SetInvalid(0);
  other->SetInvalid(0);

  ASSERT_EQ(KXSpecificationBase::BreakPropagation(Ref(child)), 0);
  ASSERT_EQ(KXSpecificationBase::BreakPropagation(Ref(other)), 0);  // nested: the first stays broken
  child->Invalidate(1);
  other->Invalidate(4);
  EXPECT_EQ(father->GetInvalid(), 0);
  EXPECT_EQ(child->GetFatherTable().GetCount(), 0);
  EXPECT_EQ(KXSpecificationBase::RestablishPropagation(), 0);
  EXPECT_EQ(child->GetFatherTable().GetCount(), 0);  // still broken at depth 1
  EXPECT_EQ(KXSpecificationBase::RestablishPropagation(), 0);

  EXPECT_EQ(child->GetInvalid(), 0);
  EXPECT_EQ(other->GetInvalid(), 0);
  EXPECT_EQ(father->GetInvalid(), 0);
  EXPECT_EQ(KXTestFatherCount(*child, *father), 2);
  EXPECT_EQ(KXTestFatherPropagate(*child, *silent), 0);
}

TEST_F(SpecificationBaseTest, DeadFatherEntriesArePruned) {
  // Results deleted while a rollback runs leave their entries in the shared
  // value's table; walking the table drops them.
  auto* shared = new KXTestValue(1);
  Own own(shared);
  int const baseline = shared->GetFatherTable().GetCount();
  KXChangeLog::ChangeRollbackCounter(1);
  for (int i = 0; i < 10000; ++i) {
    auto* result = new KXTestPart;
    (void)result->shape.SetValueSpec(*result, Ref(shared), -1);
    delete result;
  }
  KXChangeLog::ChangeRollbackCounter(-1);
  EXPECT_EQ(shared->_fathers.GetCount() > baseline, true);
  EXPECT_EQ(shared->GetFatherTable().GetCount(), baseline);
}

}  // namespace
