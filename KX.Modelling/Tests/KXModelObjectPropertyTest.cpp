// Single-valued and list property instances: their states, their undo
// saves, the father relations they keep and the fate of what they hold.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "KXModelTestClasses.h"
#include "KXTestDocumentScope.h"
#include "KXTestText.h"
#include "KXTruncToInt32.h"

namespace {

typedef KXObjectDeleteHandler<KXSpecification> Own;
typedef R<KXSpecificationBase> Ref;

class PropertyTest : public ::testing::Test {
 protected:
  void SetUp() override { KXTestRegisterModel(); }
  KXTestDocumentScope scope;
};


TEST(TruncToInt32, SaturatesAndMapsNaNToZero) {
  double const inf = std::numeric_limits<double>::infinity();
  struct Case {
    double in;
    int out;
  } const cases[] = {{2.7, 2},
                     {-2.7, -2},
                     {0.999, 0},
                     {-0.0, 0},
                     {2147483647.9, 2147483647},
                     {3e9, 2147483647},
                     {-2147483648.5, -2147483647 - 1},
                     {-3e9, -2147483647 - 1},
                     {inf, 2147483647},
                     {-inf, -2147483647 - 1},
                     {std::nan(""), 0}};
  for (Case const& c : cases) EXPECT_EQ(KXTruncToInt32(c.in), c.out) << c.in;
}

TEST_F(PropertyTest, StatesSavesAndInvalidation) {
  KXTestSaveCounter saves;
  auto* part = new KXTestPart;
  Own own(part);
  EXPECT_EQ(part->width.GetFlags(), 0);
  part->SaveToChangeLog();  // the first save also records the object as it exists
  int const created = saves.Saves(part);

  part->SetInvalid(0);
  (void)part->width.SetValue(*part, 3.0, 4);
  (void)part->width.SetValue(*part, 3.0, 4);  // the same value: saved and invalidated again
  EXPECT_EQ(part->width.GetFlags(), 1);
  EXPECT_EQ(saves.Saves(part), created + 4);
  EXPECT_EQ(part->GetInvalid(), 4);

  // Undefining an undefined property does nothing.
  int before = saves.Saves(part);
  EXPECT_EQ(part->count.Undefine(*part, 1), 0);
  EXPECT_EQ(saves.Saves(part), before);

  // Type -1 undefines without invalidating.
  part->SetInvalid(0);
  (void)part->width.Undefine(*part, -1);
  EXPECT_EQ(part->width.GetFlags(), 0);
  EXPECT_EQ(part->GetInvalid(), 0);
  EXPECT_EQ(saves.Saves(part), before + 2);
}

TEST_F(PropertyTest, DefiningSpecificationsAndTheirFathers) {
  KXTestSaveCounter saves;
  auto* part = new KXTestPart;
  auto* first = new KXTestValue(2.7);
  auto* second = new KXTestValue(-2.7, KXString(u"text"));
  Own a(part), b(first), c(second);

  (void)part->count.SetValueSpec(*part, Ref(first), 1);
  EXPECT_EQ(part->count.GetFlags(), 3);
  EXPECT_EQ(KXTestFatherPropagate(*first, *part), 1);
  int value = 0;
  ASSERT_EQ(part->count.GetValue(value), 0);
  EXPECT_EQ(value, 2);

  // The same definer again: no save, no invalidation, no father change.
  int before = saves.Saves(part);
  part->SetInvalid(0);
  (void)part->count.SetValueSpec(*part, Ref(first), 1);
  EXPECT_EQ(saves.Saves(part), before);
  EXPECT_EQ(part->GetInvalid(), 0);
  EXPECT_EQ(KXTestFatherCount(*first, *part), 1);

  // Another definer: the owner moves from the old one to the new one.
  (void)part->count.SetValueSpec(*part, Ref(second), 1);
  EXPECT_EQ(KXTestFatherCount(*first, *part), 0);
  EXPECT_EQ(KXTestFatherPropagate(*second, *part), 1);
  ASSERT_EQ(part->count.GetValue(value), 0);
  EXPECT_EQ(value, -2);
  (void)part->title.SetValueSpec(*part, Ref(second), -1);
  KXString text;
  ASSERT_EQ(part->title.GetValue(text), 0);
  EXPECT_EQ(text, KXString(u"text"));
  EXPECT_EQ(KXTestFatherCount(*second, *part), 2);

  // A stored value in place of the definer leaves it.
  (void)part->count.SetValue(*part, 5, 1);
  (void)part->title.Undefine(*part, 1);
  EXPECT_EQ(KXTestFatherCount(*second, *part), 0);
}

TEST_F(PropertyTest, ReadsThroughInactiveDeletedAndLinkedDefiners) {
  auto* part = new KXTestPart;
  auto* value = new KXTestValue(4);
  auto* shape = new KXTestOther;
  Own a(part), b(value), c(shape);

  (void)part->width.SetValueSpec(*part, Ref(value), 1);
  (void)part->shape.SetValueSpec(*part, Ref(value), 1);
  value->active = 0;
  double width = -1;
  EXPECT_EQ(part->width.GetValue(width), 1);
  EXPECT_EQ(width, -1);
  Ref out(shape);
  EXPECT_EQ(part->shape.GetSpecIFP_TargetIfNecessary_CheckIfActivated(out), 1);
  EXPECT_EQ(out.Get(), nullptr);
  value->active = 1;

  // Through a link: the target's value; a deleted target answers 1.
  auto* target = new KXTestValue(6.5);
  auto* link = new KXTestLink(R<KXSpecification>(target));
  Own d(link);
  (void)part->width.SetValueSpec(*part, Ref(link), 1);
  ASSERT_EQ(part->width.GetValue(width), 0);
  EXPECT_EQ(width, 6.5);
  (void)part->shape.SetValueSpec(*part, Ref(link), 1);
  ASSERT_EQ(part->shape.GetSpecIFP_TargetIfNecessary_CheckIfActivated(out), 0);
  EXPECT_EQ(out.Get(), target);
  ASSERT_EQ(part->shape.GetSpecIFP(out), 0);
  EXPECT_EQ(out.Get(), link);
  delete target;
  width = -1;
  EXPECT_EQ(part->width.GetValue(width), 1);
  EXPECT_EQ(width, -1);
  EXPECT_EQ(part->shape.GetSpecIFP_TargetIfNecessary_CheckIfActivated(out), 1);

  // A definer that is neither a value nor a holder delivers nothing.
  (void)part->width.SetValueSpec(*part, Ref(shape), 1);
  EXPECT_EQ(part->width.GetValue(width), 1);
}

TEST_F(PropertyTest, OwnerDestructionDeletesOnlyWhatItAggregates) {
  auto* shared = new KXTestValue(1);
  Own keep(shared);
  R<KXSpecification> owned;
  {
    auto* part = new KXTestPart;
    auto* mine = new KXTestValue(2);
    mine->SetIsAggregatedBy(R<KXObject>(part));
    owned = mine;
    (void)part->width.SetValueSpec(*part, Ref(mine), 1);
    (void)part->count.SetValueSpec(*part, Ref(shared), 1);
    delete part;
  }
  EXPECT_EQ(owned.Get(), nullptr);
  EXPECT_EQ(shared->GetFatherTable().GetCount(), 0);

  // While a rollback runs, neither happens: the records restore the state.
  auto* part = new KXTestPart;
  auto* mine = new KXTestValue(2);
  Own own(mine);
  mine->SetIsAggregatedBy(R<KXObject>(part));
  (void)part->width.SetValueSpec(*part, Ref(mine), 1);
  (void)part->count.SetValueSpec(*part, Ref(shared), 1);
  KXChangeLog::ChangeRollbackCounter(1);
  delete part;
  KXChangeLog::ChangeRollbackCounter(-1);
  EXPECT_NE(R<KXSpecification>(mine).Get(), nullptr);
  EXPECT_EQ(shared->GetFatherTable().GetCount(), 0);  // the dead father reads as gone
}

TEST_F(PropertyTest, ListIndexesAndFatherFlags) {
  auto* owner = new KXTestPart;
  auto* a = new KXTestPart;
  auto* b = new KXTestPart;
  Own o(owner), oa(a), ob(b);
  auto& parts = owner->Parts;
  auto& refs = owner->Refs;

  refs.AddValue(*owner, Ref(a), -1);  // propagate 0: a's changes do not reach the owner
  parts.AddValue(*owner, Ref(b), 1);
  EXPECT_EQ(KXTestFatherPropagate(*a, *owner), 0);
  EXPECT_EQ(KXTestFatherPropagate(*b, *owner), 1);
  owner->SetInvalid(0);
  a->SetInvalid(0);
  a->Invalidate(1);
  EXPECT_EQ(owner->GetInvalid(), 0);

  struct Case {
    char const* what;
    int result;
  };
  Case const cases[] = {
      {"insert at count appends", parts.InsertValue(*owner, 1, Ref(a), 1)},
      {"insert past count", parts.InsertValue(*owner, 3, Ref(a), 1)},
      {"insert negative", parts.InsertValue(*owner, -1, Ref(a), 1)},
      {"replace at count", parts.ReplaceValue(*owner, 2, Ref(a), 1)},
      {"remove at count", parts.RemoveValue(*owner, 2, 1)},
      {"delete at count", parts.DeleteSpecInList(*owner, 2, 1)},
      {"set a list that has elements", parts.SetList(*owner, KXTList<Ref>(), 1)},
  };
  int const expected[] = {0, 1, 1, 1, 1, 1, 1};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(cases[i].result, expected[i]) << cases[i].what;
  EXPECT_EQ(parts.GetCount(), 2);

  // Held twice by one list (and once by the other): one entry, counts add up.
  EXPECT_EQ(KXTestFatherCount(*a, *owner), 2);
  EXPECT_EQ(parts.RemoveValue(*owner, 1, 1), 0);
  EXPECT_EQ(KXTestFatherCount(*a, *owner), 1);

  // A null reference is held, counted and removable.
  parts.AddValue(*owner, Ref(), 1);
  EXPECT_EQ(parts.GetCount(), 2);
  EXPECT_EQ(parts.RemoveValue(*owner, 1, 1), 0);

  KXString tag;
  owner->Tags.AddValue(*owner, KXString(u"x"), 1);
  EXPECT_EQ(owner->Tags.GetElement(-1, tag), 1);
  EXPECT_EQ(owner->Tags.GetElement(1, tag), 1);
  EXPECT_EQ(owner->Tags.GetElement(0, tag), 0);
  EXPECT_EQ(tag, KXString(u"x"));
}

TEST_F(PropertyTest, RemovingDeletingAndDestroyingTheOwner) {
  KXTestSaveCounter saves;
  auto* owner = new KXTestPart;
  auto* kept = new KXTestPart;
  auto* aggregated = new KXTestPart;
  auto* doomed = new KXTestPart;
  auto* shared = new KXTestPart;
  Own o(owner), k(kept), s(shared);
  R<KXSpecification> aggregatedRef(aggregated), doomedRef(doomed);
  for (KXTestPart* p : {kept, aggregated, doomed, shared}) owner->Parts.AddValue(*owner, Ref(p), 1);
  kept->SetIsAggregatedBy(R<KXObject>(owner));
  aggregated->SetIsAggregatedBy(R<KXObject>(owner));

  // Removing an aggregated element leaves it alive and owned by nobody.
  int before = saves.Saves(owner);
  EXPECT_EQ(owner->Parts.RemoveValue(*owner, 0, 1), 0);
  EXPECT_EQ(saves.Saves(owner), before + 2);
  EXPECT_NE(R<KXSpecification>(kept).Get(), nullptr);
  EXPECT_EQ(kept->GetIsAggregatedBy().GetObject(), nullptr);
  EXPECT_EQ(KXTestFatherCount(*kept, *owner), 0);

  // Deleting destroys the element, aggregated or not.
  EXPECT_EQ(owner->Parts.DeleteSpecInList(*owner, 1, 1), 0);  // doomed
  EXPECT_EQ(doomedRef.Get(), nullptr);
  EXPECT_EQ(owner->Parts.GetCount(), 2);

  // Destroying the owner destroys only what it aggregates.
  delete owner;
  EXPECT_EQ(aggregatedRef.Get(), nullptr);
  EXPECT_NE(R<KXSpecification>(shared).Get(), nullptr);
  EXPECT_EQ(shared->GetFatherTable().GetCount(), 0);
}

TEST_F(PropertyTest, SetListAndDeleteAll) {
  auto* owner = new KXTestPart;
  Own o(owner);
  KXTList<Ref> list;
  R<KXSpecification> first(new KXTestPart), second(new KXTestPart);
  list.Add(Ref(first.Get()));
  list.Add(Ref(second.Get()));
  list.Add(Ref());
  EXPECT_EQ(owner->Parts.SetList(*owner, list, 1), 0);
  EXPECT_EQ(owner->Parts.GetCount(), 3);
  EXPECT_EQ(KXTestFatherPropagate(*first, *owner), 1);
  owner->Parts.DeleteAll(*owner, 1);
  EXPECT_EQ(first.Get(), nullptr);
  EXPECT_EQ(second.Get(), nullptr);
  EXPECT_EQ(owner->Parts.GetCount(), 0);

  KXTList<int> codes;
  codes.Add(4);
  EXPECT_EQ(owner->Codes.SetList(*owner, codes, 1), 0);
  EXPECT_EQ(owner->Codes.SetList(*owner, codes, 1), 1);
  EXPECT_EQ(owner->Codes.GetCount(), 1);
}

}  // namespace
