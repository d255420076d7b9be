// The script-visible point and transform: class types, the product order of
// Cross, the new point of CrossPoint and the null-reference errors.

#include <gtest/gtest.h>

#include <cmath>

#include "KXError.h"
#include "KXPoint3Script.h"
#include "KXTestErrors.h"
#include "KXTransform3Script.h"

namespace {

TEST(KXTransform3ScriptTest, ClassTypes) {
  EXPECT_EQ(KXPoint3Script::GetClassType().GetName(), u"KXPoint3Script");
  EXPECT_EQ(KXTransform3Script::GetClassType().GetName(), u"KXTransform3Script");
  EXPECT_EQ(&KXTransform3Script::GetClassType().GetParent(), &KXObject::GetClassType());
  EXPECT_EQ(&KXType::Get(u"KXPoint3Script"), &KXPoint3Script::GetClassType());
  KXObjectDeleteHandler<KXPoint3Script> p(new KXPoint3Script);
  EXPECT_EQ(&p->GetType(), &KXPoint3Script::GetClassType());
}

TEST(KXTransform3ScriptTest, PointAccessors) {
  KXObjectDeleteHandler<KXPoint3Script> p(new KXPoint3Script(KXPoint3(1, 2, 3)));
  float v = 0;
  EXPECT_EQ(p->GetY(v), 0);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(p->SetZ(9), 0);
  EXPECT_EQ(p->Set(4, 5, p->z + 1), 0);
  EXPECT_EQ(p->GetPoint(), KXPoint3(4, 5, 10));
  R<KXPoint3Script> weak(new KXPoint3Script);
  EXPECT_EQ(weak->Finalize(), 0);
  EXPECT_TRUE(weak == nullptr);  // deleted
}

TEST(KXTransform3ScriptTest, CrossAppliesTheHeldTransformFirst) {
  KXObjectDeleteHandler<KXTransform3Script> a(new KXTransform3Script), b(new KXTransform3Script);
  EXPECT_EQ(a->GetTranslation(1, 0, 0), 0);
  EXPECT_EQ(b->GetRotationZ(1.5707964f), 0);
  ASSERT_EQ(a->Cross(R<KXTransform3Script>(b.Get())), 0);

  KXObjectDeleteHandler<KXPoint3Script> origin(new KXPoint3Script);
  R<KXPoint3Script> out;
  ASSERT_EQ(a->CrossPoint(R<KXPoint3Script>(origin.Get()), out), 0);
  ASSERT_TRUE(out != nullptr);
  KXObjectDeleteHandler<KXPoint3Script> owned(out);
  EXPECT_NE(out.Get(), origin.Get());
  EXPECT_NEAR(out->x, 0, 1e-6f);
  EXPECT_NEAR(out->y, -1, 1e-6f);
  EXPECT_EQ(origin->GetPoint(), KXPoint3::Origin);  // the argument is not changed
}

TEST(KXTransform3ScriptTest, NullReferencesAreReported) {
  KXObjectDeleteHandler<KXTransform3Script> a(new KXTransform3Script);
  a->GetRotationX(0.5f);
  KXTransform3 const before = a->transform;
  EXPECT_FAILS_WITH(a->Cross(R<KXTransform3Script>()), "iTransfo.iTransfoNULL");
  EXPECT_EQ(a->transform, before);

  R<KXPoint3Script> out;
  EXPECT_FAILS_WITH(a->CrossPoint(R<KXPoint3Script>(), out), "iTransfo.iPointNULL");
  EXPECT_TRUE(out == nullptr);
}

}  // namespace
