// Boxed values: the default value for null and deleted boxes, the type test
// that tells boxes of different value types apart, and the class type that
// every box shares.

#include <gtest/gtest.h>

#include "KXBoxing.h"
#include "KXXmlDom.h"

namespace {

class NotABox : public KXObject {};

TEST(KXBoxing, UnboxOfNullOrDeletedBoxGivesTheSameDefault) {
  R<KXObject> none;
  EXPECT_TRUE(KXBoxing<KXString>::Unbox(none).IsEmpty());
  EXPECT_EQ(KXBoxing<KXInteger>::Unbox(none), 0);
  EXPECT_EQ(KXBoxing<KXTList<KXString>>::Unbox(none).count, 0);
  EXPECT_EQ(&KXBoxing<KXInteger>::Unbox(none), &KXBoxing<KXInteger>::Unbox(none));

  R<KXObject> box = KXBoxing<KXInteger>::Box(42);
  EXPECT_EQ(KXBoxing<KXInteger>::Unbox(box), 42);
  delete box.GetObject();
  EXPECT_EQ(KXBoxing<KXInteger>::Unbox(box), 0);
  EXPECT_EQ(&KXBoxing<KXInteger>::Unbox(box), &KXBoxing<KXInteger>::Unbox(none));
}

TEST(KXBoxing, BoxHoldsACopy) {
  KXXmlDom dom;
  dom.name = u"a";
  dom.SetChildAttr(u"b", u"1");
  R<KXObject> box = KXBoxing<KXXmlDom>::Box(dom);
  dom.children[0].text = u"2";
  EXPECT_EQ(KXBoxing<KXXmlDom>::Unbox(box).GetChildAttr(u"b"), u"1");
  delete box.GetObject();
}

TEST(KXBoxing, TypeTestTellsTheValueTypeApart) {
  R<KXObject> integer = KXBoxing<KXInteger>::Box(7);
  R<KXObject> text = KXBoxing<KXString>::Box(KXString(u"seven"));
  KXObject* plain = new NotABox;

  R<KXBoxingBase> a, b, c;
  a.SafeSet(integer);
  b.SafeSet(text);
  c.SafeSet(plain);
  ASSERT_TRUE(a != nullptr);
  ASSERT_TRUE(b != nullptr);
  EXPECT_TRUE(c == nullptr);
  EXPECT_NE(a->GetBoxingType(), b->GetBoxingType());
  EXPECT_EQ(a->GetBoxingType(), KXBoxing<KXInteger>::Tag());

  ASSERT_NE(KXBoxing<KXInteger>::Check(integer), nullptr);
  EXPECT_EQ(*KXBoxing<KXInteger>::Check(integer), 7);
  EXPECT_EQ(KXBoxing<KXInteger>::Check(text), nullptr);
  EXPECT_EQ(KXBoxing<KXInteger>::Check(R<KXObject>(plain)), nullptr);
  EXPECT_EQ(KXBoxing<KXInteger>::Check(R<KXObject>()), nullptr);

  // Every box has the one class type of the base.
  EXPECT_EQ(&integer->GetType(), &KXBoxingBase::GetClassType());
  EXPECT_EQ(&text->GetType(), &KXBoxingBase::GetClassType());
  EXPECT_EQ(KXBoxingBase::GetClassType().GetName(), u"KXBoxingBase");
  EXPECT_EQ(&KXBoxingBase::GetClassType().GetParent(), &KXObject::GetClassType());

  delete integer.GetObject();
  delete text.GetObject();
  delete plain;
}

}  // namespace
