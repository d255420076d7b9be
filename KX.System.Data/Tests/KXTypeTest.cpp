// Class types: the parent chain, Is, and the registry by name.

#include <gtest/gtest.h>

#include "KXObject.h"
#include "KXStringIndex.h"
#include "KXType.h"

namespace {

class KXTypeTestShape : public KXObject {
  KX_DECLARE_TYPE()
};
KX_DEFINE_TYPE(KXTypeTestShape, KXObject)

class KXTypeTestCircle : public KXTypeTestShape {
  KX_DECLARE_TYPE()
};
KX_DEFINE_TYPE(KXTypeTestCircle, KXTypeTestShape)

class KXTypeTestDisc : public KXTypeTestCircle {
  KX_DECLARE_TYPE()
};
KX_DEFINE_TYPE(KXTypeTestDisc, KXTypeTestCircle)

class KXTypeTestSquare : public KXTypeTestShape {
  KX_DECLARE_TYPE()
};
KX_DEFINE_TYPE(KXTypeTestSquare, KXTypeTestShape)

// Nothing asks for this class's type before the registry test does.
class KXTypeTestLazy : public KXTypeTestShape {
  KX_DECLARE_TYPE()
};
KX_DEFINE_TYPE(KXTypeTestLazy, KXTypeTestShape)

TEST(KXTypeTest, IsFollowsTheParentChain) {
  KXType const& object = KXObject::GetClassType();
  KXType const& shape = KXTypeTestShape::GetClassType();
  KXType const& circle = KXTypeTestCircle::GetClassType();
  KXType const& disc = KXTypeTestDisc::GetClassType();
  KXType const& square = KXTypeTestSquare::GetClassType();
  struct Case {
    KXType const& type;
    KXType const& other;
    bool is;
  } const cases[] = {
      {object, object, true},         {disc, disc, true},          {disc, circle, true},
      {disc, shape, true},            {disc, object, true},        {circle, disc, false},
      {square, circle, false},        {circle, square, false},     {disc, square, false},
      {object, shape, false},         {object, KXType::Null, false}, {disc, KXType::Null, false},
      {KXType::Null, KXType::Null, true}, {KXType::Null, object, false},
  };
  for (Case const& c : cases)
    EXPECT_EQ(c.type.Is(c.other), c.is) << KXString::UTF8(c.type.GetName()).Get() << " Is "
                                        << KXString::UTF8(c.other.GetName()).Get();
}

TEST(KXTypeTest, ClassTypesCarryNameAndParent) {
  EXPECT_EQ(KXObject::GetClassType().GetName(), u"KXObject");
  EXPECT_EQ(&KXObject::GetClassType().GetParent(), &KXType::Null);
  EXPECT_EQ(&KXType::Null.GetParent(), &KXType::Null);
  EXPECT_TRUE(!KXType::Null.GetName());
  EXPECT_EQ(KXTypeTestDisc::GetClassType().GetName(), u"KXTypeTestDisc");
  EXPECT_EQ(&KXTypeTestDisc::GetClassType().GetParent(), &KXTypeTestCircle::GetClassType());
  EXPECT_EQ(&KXType::Get(KXString(u"KXTypeTestDisc")), &KXTypeTestDisc::GetClassType()) << "one record, found by name";
  EXPECT_EQ(KXStringIndex::GetClassType().GetName(), u"KXStringIndex");
  EXPECT_EQ(&KXStringIndex::GetClassType().GetParent(), &KXObject::GetClassType());

  KXTypeTestDisc disc;
  KXObject const& asObject = disc;
  EXPECT_EQ(&asObject.GetType(), &KXTypeTestDisc::GetClassType());
  KXObject plain;
  EXPECT_EQ(&plain.GetType(), &KXObject::GetClassType());
  KXTypeTestSquare square;
  EXPECT_EQ(&square.GetType().GetParent(), &KXTypeTestShape::GetClassType());
}

TEST(KXTypeTest, RegistryFindsTypesOnceTheyWereAskedFor) {
  EXPECT_EQ(&KXType::Get(KXString(u"KXTypeTestLazy")), &KXType::Null);
  EXPECT_EQ(&KXType::Get(KXString(u"NoSuchClass")), &KXType::Null);
  EXPECT_EQ(&KXType::Get(KXString()), &KXType::Null);

  KXTypeTestLazy lazy;
  KXType const& made = lazy.GetType();
  EXPECT_EQ(&KXType::Get(KXString(u"KXTypeTestLazy")), &made);
  EXPECT_EQ(&KXType::Get(KXString(u"KXTypeTestShape")), &KXTypeTestShape::GetClassType())
      << "a child's type makes its parent's first";
  EXPECT_EQ(&KXType::Get(KXString(u"KXObject")), &KXObject::GetClassType());
}

TEST(KXTypeTest, ALaterTypeOfTheSameNameReplacesTheEntry) {
  static KXType const first(KXString(u"KXTypeTestTwice"), KXObject::GetClassType());
  EXPECT_EQ(&KXType::Get(KXString(u"KXTypeTestTwice")), &first);
  static KXType const second(KXString(u"KXTypeTestTwice"), KXTypeTestShape::GetClassType());
  EXPECT_EQ(&KXType::Get(KXString(u"KXTypeTestTwice")), &second);
}

}  // namespace
