// Options providers by class, option objects and their smart duplication,
// messages, sets of model objects (fixed and filtered by query formulas,
// nested in a cycle), semantic type names, topological references (by
// point and normal, and from a kernel face) and the default surface kinds.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "KXCatalogSeam.h"
#include "KXExpression.h"
#include "KXFaceSeam.h"
#include "KXFactories.h"
#include "KXIOptions.h"
#include "KXMessage.h"
#include "KXModelTestClasses.h"
#include "KXOption.h"
#include "KXSpecSemantic.h"
#include "KXSpecSet.h"
#include "KXSpecTopo.h"
#include "KXSurfaceType.h"
#include "KXTestDocumentScope.h"
#include "KXTestErrors.h"
#include "KXTestTopology.h"
#include "KXTriple.h"
#include "KXVocabulary.h"

namespace {

typedef KXObjectDeleteHandler<KXSpecification> Own;
typedef R<KXSpecification> SRef;

/// A part of a class derived from the test part, for providers found
/// through the parent class.
class KXTestSubPart : public KXTestPart {
  KX_DECLARE_TYPE()
};
KX_DEFINE_TYPE(KXTestSubPart, KXTestPart)

int gProvidersMade = 0;

/// The options of test parts: "finish" is the part's shape.
class KXTestPartOptions : public KXIOptions {
 public:
  int GetCatalogElement(R<KXSpecification>&) const override { return 1; }
  int GetOptionSpecification(KXString const& name, R<KXSpecification>& spec) const override {
    auto* part = static_cast<KXTestPart*>(_object.Get());
    if (name != u"finish" || !part) return 1;
    return part->_GetSpec(KXString(u"shape"), spec);
  }
  int SetOptionSpecification(KXString const&, R<KXSpecification> const&) override { return 1; }
  int GetOptionDouble(KXString const& name, double& value) const override {
    auto* part = static_cast<KXTestPart*>(_object.Get());
    if (name != u"width" || !part) return 1;
    return part->_GetDouble(KXString(u"width"), value);
  }
  int SetOptionDouble(KXString const&, double const&) override { return 1; }
};

int const gRegistered = KXRegisterIOptions(KXString(u"KXTestPartOptions"), [] {
  ++gProvidersMade;
  return static_cast<KXObject*>(new KXTestPartOptions);
});

/// Every test part is a catalogue element coded "C-" and its ID; queries
/// are test parts whose "title" is their formula.
class TestCatalog : public KXCatalogSeam {
 public:
  R<KXSpecification> GetCatalogElement(R<KXSpecification> const& spec) override {
    return spec && spec->GetType().Is(KXTestPart::GetClassType()) ? spec : R<KXSpecification>();
  }
  KXString GetCodification(R<KXSpecification> const& element) override { return KXString(u"C-") + element->_id; }
  KXTDictionary<KXString, KXAttribute> const* GetElementAttributes(R<KXSpecification> const&) override {
    return nullptr;
  }
  R<KXExpression> GetQueryExpression(R<KXSpecification> const& query) override {
    KXString title;
    if (!query || query->_GetStringLocal(KXString(u"title"), title)) return R<KXExpression>();
    auto* expression = new KXExpression(KXAttribute::Double, title);
    expressions.push_back(expression);
    return R<KXExpression>(expression);
  }
  ~TestCatalog() override {
    for (KXExpression* expression : expressions) delete expression;
  }
  std::vector<KXExpression*> expressions;
};

class SetsAndOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KXTestRegisterModel();
    static bool const registered = [] {
      KXSpecificationIntrospector& in = KXSpecificationIntrospector::Instance();
      KXType const& sub = KXTestSubPart::GetClassType();
      in.RegisterSpecification(sub);
      Register_KXSpecification_Callbacks(sub);
      in.AddProperty(sub, KXString(u"width"), KXTestPart::widthProperty);
      in.AddProperty(sub, KXString(u"shape"), KXTestPart::shapeProperty);
      return true;
    }();
    (void)registered;
    (void)gRegistered;
  }
};

TEST_F(SetsAndOptionsTest, ProvidersServeEveryObjectOfTheirClassInTurn) {
  KXTestDocumentScope scope;
  TestCatalog catalog;
  KXCatalogSeam::Install(&catalog);
  auto* first = new KXTestPart;
  auto* second = new KXTestSubPart;  // through the parent class
  auto* shape = new KXTestPart;
  auto* other = new KXTestOther;
  Own o1(first), o2(second), o3(other), o4(shape);
  shape->SetID(u"oak");
  ASSERT_EQ(first->_SetDouble(KXString(u"width"), 3, 0), 0);
  ASSERT_EQ(second->_SetSpec(KXString(u"shape"), SRef(shape), 0), 0);

  R<KXIOptions> a = KXIOptions::GetOptions(R<KXObject>(first));
  ASSERT_TRUE(a);
  double width = 0;
  ASSERT_EQ(a->GetOptionDouble(KXString(u"width"), width), 0);
  EXPECT_EQ(width, 3);
  R<KXIOptions> b = KXIOptions::GetOptions(R<KXObject>(second));
  ASSERT_TRUE(b);
  int const made = gProvidersMade;
  EXPECT_EQ(KXIOptions::GetOptions(R<KXObject>(second)).Get(), b.Get());
  EXPECT_EQ(KXIOptions::GetOptions(R<KXObject>(first)).Get(), a.Get());  // one per class, made once
  EXPECT_EQ(gProvidersMade, made);
  EXPECT_EQ(a->GetObject().Get(), first);
  EXPECT_EQ(b->GetOptionCodification(KXString(u"finish")), u"C-oak");

  // No provider for a class, also on later calls; none for no object.
  EXPECT_FALSE(KXIOptions::GetOptions(R<KXObject>(other)));
  EXPECT_FALSE(KXIOptions::GetOptions(R<KXObject>(other)));
  EXPECT_FALSE(KXIOptions::GetOptions(R<KXObject>()));

  // Without a model object the codification is null with the reason; a
  // model object outside the catalogue gives null without error.
  KXError::GetLastError().Clear();
  EXPECT_TRUE(!a->GetOptionCodification(KXString(u"finish")));
  EXPECT_TRUE(KXTest::HasErrorKey("GetOptionCodification.valueNULL"));
  KXCatalogSeam::Install(nullptr);
  KXError::GetLastError().Clear();
  EXPECT_TRUE(!b->GetOptionCodification(KXString(u"finish")));
  EXPECT_EQ(KXError::GetLastError().GetCount(), 0);
}

TEST_F(SetsAndOptionsTest, OptionsAreCopiedWholeAndMessagesAccumulate) {
  KXTestDocumentScope scope;
  auto* number = new KXOptionDouble;
  auto* choice = new KXOptionSpec;
  auto* target = new KXTestPart;
  Own o1(number), o2(choice), o3(target);
  ASSERT_EQ(number->_SetString(KXString(u"attribute"), KXString(u"depth"), 0), 0);
  ASSERT_EQ(number->_SetDouble(KXString(u"value"), 0.6, 0), 0);
  ASSERT_EQ(choice->_SetSpec(KXString(u"value"), SRef(target), 0), 0);
  KXSpecification::DuplicationTable table;
  SRef copy;
  ASSERT_EQ(number->RecSmartDuplicate(table, copy), 0);
  ASSERT_TRUE(copy);
  Own o4(copy.Get());
  ASSERT_EQ(&copy->GetType(), &KXOptionDouble::GetClassType());
  auto* twin = static_cast<KXOptionDouble*>(copy.Get());
  EXPECT_EQ(twin->GetAttribute(), u"depth");
  EXPECT_EQ(twin->GetValue(), 0.6);
  int found;
  EXPECT_EQ(table.Get(SRef(number), found)->Get(), copy.Get());
  ASSERT_EQ(number->_SetDouble(KXString(u"value"), 1, 0), 0);  // independent
  EXPECT_EQ(twin->GetValue(), 0.6);
  SRef choiceCopy;
  ASSERT_EQ(choice->RecSmartDuplicate(table, choiceCopy), 0);
  Own o5(choiceCopy.Get());
  EXPECT_EQ(static_cast<KXOptionSpec*>(choiceCopy.Get())->GetValue().Get(), target);

  KXMessage::Reset();
  *KXMessage::AddMessage(1, "ElementMissing") << KXString(u"wall") << KXString(u"door");
  KXMessage::AddMessage(1, "NoCatalogEntry");
  ASSERT_EQ(KXMessage::_messages.GetCount(), 2);
  EXPECT_EQ(KXMessage::_messages[0].GetKey(), u"ElementMissing");
  EXPECT_EQ(KXMessage::_messages[0].GetMessageType(), 1);
  ASSERT_EQ(KXMessage::_messages[0].GetCount(), 2);
  EXPECT_EQ(KXMessage::_messages[0][0], u"wall");
  EXPECT_EQ(KXMessage::_messages[0][1], u"door");
  KXMessage::Reset();
  EXPECT_EQ(KXMessage::_messages.GetCount(), 0);
  KXMessage::AddMessage(1, "ElementObsolete");
  EXPECT_EQ(KXMessage::_messages.GetCount(), 1);
  KXMessage::Reset();
}

/// Members of the set as IDs in order.
std::u16string Members(KXSpecSetBase const& set, SRef const& context) {
  KXTList<SRef> list;
  set.GetSet(context, list);
  std::u16string out;
  for (SRef const& member : list) out += member->_id.Get() + std::u16string(u";");
  return out;
}

TEST_F(SetsAndOptionsTest, FilteredSetsChooseByTheQueryOnTheContext) {
  KXTestDocumentScope scope;
  TestCatalog catalog;
  KXCatalogSeam::Install(&catalog);
  auto make = [](char16_t const* id) {
    auto* part = new KXTestPart;
    part->SetID(id);
    return part;
  };
  KXTestPart* a = make(u"a");
  KXTestPart* b = make(u"b");
  KXTestPart* c = make(u"c");
  KXTestPart* context = make(u"ctx");
  auto* first = new KXSpecSet;
  auto* second = new KXSpecSet;
  auto* fallback = new KXSpecSet;
  auto* refusing = new KXSpecSetFilter;
  auto* open = new KXSpecSetFilter;
  auto* filtered = new KXSpecSetFiltered;
  KXTestPart* zero = make(u"q0");
  KXTestPart* notANumber = make(u"qnan");
  Own o1(a), o2(b), o3(c), o4(context), o5(first), o6(second), o7(fallback), o8(refusing), o9(open),
      o10(filtered), o11(zero), o12(notANumber);
  ASSERT_EQ(zero->_SetString(KXString(u"title"), KXString(u"[(spec:ce)->ID]==\"ctx\"?0:1"), 0), 0);
  ASSERT_EQ(notANumber->_SetString(KXString(u"title"), KXString(u"sqrt(0-1)"), 0), 0);
  ASSERT_EQ(first->_AddSpec(KX_Specifications, SRef(a)), 0);
  ASSERT_EQ(second->_AddSpec(KX_Specifications, SRef(b)), 0);
  ASSERT_EQ(second->_AddSpec(KX_Specifications, SRef(c)), 0);
  ASSERT_EQ(fallback->_AddSpec(KX_Specifications, SRef(c)), 0);
  ASSERT_EQ(refusing->_SetSpec(KXString(u"query"), SRef(zero), 0), 0);
  ASSERT_EQ(refusing->_SetSpec(KXString(u"set"), SRef(first), 0), 0);
  ASSERT_EQ(open->_SetSpec(KXString(u"set"), SRef(second), 0), 0);
  ASSERT_EQ(filtered->_AddSpec(KXString(u"Filters"), SRef(refusing)), 0);
  ASSERT_EQ(filtered->_AddSpec(KXString(u"Filters"), SRef(open)), 0);
  ASSERT_EQ(filtered->_SetSpec(KXString(u"set"), SRef(fallback), 0), 0);

  // The first filter's formula is 0 on this context: the second one's set.
  EXPECT_EQ(Members(*filtered, SRef(context)), u"b;c;");
  // On another context the first filter accepts.
  EXPECT_EQ(Members(*filtered, SRef(a)), u"a;");
  EXPECT_EQ(filtered->Contains(SRef(context), SRef(c)), 1);
  EXPECT_EQ(filtered->Contains(SRef(context), SRef(a)), 0);
  EXPECT_EQ(filtered->Contains(SRef(context), SRef()), 0);

  // No filter accepts: the default set; without it nothing.
  ASSERT_EQ(filtered->_RemoveSpecInList(KXString(u"Filters"), 1), 0);
  EXPECT_EQ(Members(*filtered, SRef(context)), u"c;");
  ASSERT_EQ(filtered->_RemoveSpec(KXString(u"set"), 0), 0);
  EXPECT_EQ(Members(*filtered, SRef(context)), u"");

  // A formula giving NaN accepts.
  ASSERT_EQ(refusing->_SetSpec(KXString(u"query"), SRef(notANumber), 0), 0);
  EXPECT_EQ(Members(*filtered, SRef(context)), u"a;");

  // Filtered sets nested in a cycle stop and give nothing.
  ASSERT_EQ(refusing->_SetSpec(KXString(u"set"), SRef(filtered), 0), 0);
  EXPECT_EQ(Members(*filtered, SRef(context)), u"");
  ASSERT_EQ(refusing->_RemoveSpec(KXString(u"set"), 0), 0);
  KXCatalogSeam::Install(nullptr);
}

TEST_F(SetsAndOptionsTest, SemanticTypesKeepTheirOrder) {
  auto* semantic = new KXSpecSemantic;
  auto* other = new KXSpecSemantic;
  Own o1(semantic), o2(other);
  EXPECT_EQ(semantic->GetTypesAsString(), u"");
  EXPECT_TRUE(!semantic->GetFirstType());
  EXPECT_EQ(semantic->AddType(KXString(u"Wall")), 1);
  EXPECT_EQ(semantic->AddType(KXString(u"Room")), 1);
  EXPECT_EQ(semantic->AddType(KXString(u"Wall")), 0);
  EXPECT_EQ(semantic->GetTypesAsString(), u"Wall, Room");
  EXPECT_EQ(semantic->GetFirstType(), u"Wall");
  EXPECT_EQ(semantic->HasType(KXString(u"Room")), 1);
  KXTList<KXString> names;
  names.Add(KXString(u"Door"));
  EXPECT_EQ(semantic->HasType(names), 0);
  names.Add(KXString(u"Room"));
  EXPECT_EQ(semantic->HasType(names), 1);
  (void)other->AddType(KXString(u"Door"));
  semantic->ApplyTypes(R<KXSpecSemantic>(other));
  semantic->ApplyTypes(R<KXSpecSemantic>());
  EXPECT_EQ(other->GetTypesAsString(), u"Door, Wall, Room");
  semantic->RemoveAllTypes();
  EXPECT_EQ(semantic->GetTypesAsString(), u"");
}

TEST_F(SetsAndOptionsTest, TopologicalReferencesCompareAndAnalyze) {
  auto* topo = new KXSpecTopo;
  Own own(topo);
  topo->SetSpecTopo(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 1));
  struct Case {
    KXDPoint3 point;
    KXDVector3 normal;
    int order;
  };
  Case const cases[] = {
      {{0.05, 0, 0}, {0, 0, 1}, 0},       {{0.1, 0, 0}, {0, 0, 1}, -1},  {{-0.1, 0, 0}, {0, 0, 1}, 1},
      {{0, 0, 0}, {0, 0.00002, 1}, -1},   {{0, 0, 0}, {0, 0.000005, 1}, 0}, {{0, 5, 0}, {9, 9, 9}, -1},
  };
  for (Case const& c : cases) {
    KXDPoint3 point = c.point;
    KXDVector3 normal = c.normal;
    EXPECT_EQ(topo->Compare(point, normal), c.order) << c.point.x << " " << c.normal.y;
  }
  auto* other = new KXSpecTopo;
  Own ownOther(other);
  other->SetSpecTopo(KXDPoint3(0, 0, 0.2), KXDVector3(0, 0, 1));
  EXPECT_EQ(topo->Compare(R<KXSpecTopo>(other)), -1);

  double best = 100;
  EXPECT_EQ(topo->Analyze(KXDPoint3(3, 0, 0), KXDVector3(0, std::sqrt(0.5), std::sqrt(0.5)), best), 1);  // 45 degrees
  EXPECT_EQ(best, 9);
  EXPECT_EQ(topo->Analyze(KXDPoint3(3, 0, 0), KXDVector3(0, 0, 1), best), 0);  // as near: no
  EXPECT_EQ(best, 9);
  EXPECT_EQ(topo->Analyze(KXDPoint3(1, 0, 0), KXDVector3(0, 2 / std::sqrt(5.0), 1 / std::sqrt(5.0)), best), 0);  // 63 degrees
  EXPECT_EQ(topo->Analyze(KXDPoint3(1, 0, 0), KXDVector3(0, 0, -1), best), 0);
  EXPECT_EQ(topo->Analyze(KXDPoint3(1, 0, 0), KXDVector3(0, 0, 1), best), 1);
  EXPECT_EQ(best, 1);
}

/// The kernel factory's measure of a face: a fixed centre.
class TestFaces : public KXFaceSeam {
 public:
  KXDPoint3 GetFaceCenter(R<KXTop1Face> const&, double& area) override {
    area = 4;
    return KXDPoint3(1, 1, 2);
  }
};

TEST_F(SetsAndOptionsTest, TopologicalReferenceOfAKernelFace) {
  KXTestTopology builder;
  KXGeomPlane* plane = builder.Plane(KXDPoint3(0, 0, 2), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0));
  KXTList<KXTestTopology::Loop> loops;
  KXTestTopology::Loop square;
  for (KXDPoint2 p : {KXDPoint2(0, 0), KXDPoint2(2, 0), KXDPoint2(2, 2), KXDPoint2(0, 2)}) square.Add(p);
  loops.Add(square);
  KXTop1Face* face = builder.PlanarFace(plane, loops);
  auto* topo = new KXSpecTopo;
  Own own(topo);
  KXDPoint3 point;
  KXDVector3 normal;

  // Without the kernel factory's measures the centre is unknown.
  ASSERT_EQ(topo->SetSpecTopo(R<KXTop1Face>(face)), 0);
  topo->GetSpecTopo(point, normal);
  EXPECT_EQ(point.x, -999);
  EXPECT_EQ(normal.z, 1);
  TestFaces faces;
  KXFaceSeam::Install(&faces);
  ASSERT_EQ(topo->SetSpecTopo(R<KXTop1Face>(face)), 0);
  topo->GetSpecTopo(point, normal);
  EXPECT_EQ(point.z, 2);
  EXPECT_EQ(normal.x, 0);
  EXPECT_EQ(normal.z, 1);
  EXPECT_EQ(topo->GetFace().Get(), face);
  KXFaceSeam::Install(nullptr);

  EXPECT_FAILS_WITH(topo->SetSpecTopo(R<KXTop1Face>()), "SetSpecTopo.iFaceNULL");
  topo->GetSpecTopo(point, normal);
  EXPECT_EQ(point.z, 2);  // unchanged
  EXPECT_FALSE(topo->GetFace());
}

TEST_F(SetsAndOptionsTest, DefaultSurfaceKinds) {
  KXTestDocumentScope scope;  // made outside it all the same
  KXSurfaceType::Initialize();
  R<KXSpecification> horizontal = KXSurfaceType::GetSurface(KXString(u"Horizontal"));
  R<KXSpecification> vertical = KXSurfaceType::GetSurface(KXString(u"Vertical"));
  ASSERT_TRUE(horizontal && vertical);
  KXSurfaceType::Initialize();
  EXPECT_EQ(KXSurfaceType::GetSurface(KXString(u"Horizontal")).Get(), horizontal.Get());
  EXPECT_EQ(KXSurfaceType::_defaultSurfaces.GetCount(), 2);
  EXPECT_FALSE(KXSurfaceType::GetSurface(KXString(u"Slanted")));
  auto* h = static_cast<KXSurfaceType*>(horizontal.Get());
  auto* v = static_cast<KXSurfaceType*>(vertical.Get());
  EXPECT_EQ(h->GetPrecision(), 0.05);
  EXPECT_EQ(v->GetPrecision(), 0.05);
  R<KXSpecification> up = h->GetNormal();
  ASSERT_TRUE(up);
  EXPECT_EQ(v->GetPerpendicular().Get(), up.Get());
  EXPECT_FALSE(h->GetPerpendicular());
  EXPECT_FALSE(v->GetNormal());
  EXPECT_EQ(static_cast<KXTriple*>(up.Get())->GetAsDVector().z, 1);
  EXPECT_TRUE(h->IsResult());
  EXPECT_FALSE(scope.Document().GetObject(KXString(u"Horizontal")));
  auto* plain = new KXSurfaceType;
  Own own(plain);
  EXPECT_EQ(plain->GetPrecision(), 0.1);
}

}  // namespace
