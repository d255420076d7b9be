// Rectangles of the painted widgets: attachment flags, child placement,
// aspect sizes and interpolation.

#include <gtest/gtest.h>

#include "KXRect.h"

namespace {

TEST(KXRectTest, ParseAttachment) {
  struct Case {
    char16_t const* text;
    int flags;
  } const cases[] = {
      {u"LR", 3}, {u"TB", 12}, {u"LRTB", 15}, {u"xLx", 1}, {u"lrtb", 0}, {u"BR", 10},
  };
  for (Case const& c : cases) EXPECT_EQ(KXRect::ParseAttachment(KXString(c.text)), c.flags);
  EXPECT_EQ(KXRect::ParseAttachment(KXString::Null), 7);
}

TEST(KXRectTest, LayoutPlacesTheChildByItsFlags) {
  KXRect const parent(10, 20, 110, 220);  // 100 × 200
  KXVector2 const size(40, 60);
  struct Case {
    int flags;
    KXRect expected;
  } const cases[] = {
      {0, {40, 90, 80, 150}},                                        // centred both ways
      {KXRect::kLeft, {10, 90, 50, 150}},                            //
      {KXRect::kRight, {70, 90, 110, 150}},                          //
      {KXRect::kLeft | KXRect::kRight, {10, 90, 110, 150}},          // stretched
      {KXRect::kTop, {40, 20, 80, 80}},                              //
      {KXRect::kBottom, {40, 160, 80, 220}},                         //
      {KXRect::kTop | KXRect::kBottom | KXRect::kRight, {70, 20, 110, 220}},
  };
  for (Case const& c : cases) EXPECT_EQ(parent.Layout(size, c.flags), c.expected) << c.flags;
}

TEST(KXRectTest, AspectSizes) {
  KXRect const r(0, 0, 200, 100);
  EXPECT_EQ(r.GetMaxSize(KXVector2(1, 1)), KXVector2(100, 100));  // fits the height
  EXPECT_EQ(r.GetMinSize(KXVector2(1, 1)), KXVector2(200, 200));  // covers the width
  EXPECT_EQ(r.GetMaxSize(KXVector2(4, 1)), KXVector2(200, 50));
  EXPECT_EQ(r.GetMinSize(KXVector2(4, 1)), KXVector2(400, 100));
  EXPECT_EQ(KXRect(5, 0, 5, 100).GetMaxSize(KXVector2(1, 1)), KXVector2(0, 0));
  EXPECT_EQ(KXRect(5, 0, 5, 100).GetMinSize(KXVector2(1, 1)), KXVector2(0, 0));
}

TEST(KXRectTest, InterpolateAndEmpty) {
  EXPECT_EQ(KXRect::Interpolate(KXRect(0, 0, 10, 10), KXRect(10, 20, 30, 40), 0.5f), KXRect(5, 10, 20, 25));
  EXPECT_TRUE(KXRect().IsEmpty());
  EXPECT_EQ(KXRect(), KXRect(1, 1, -1, -1));
}

}  // namespace
