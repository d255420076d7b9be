// The data-model schema: the registered class list and what its
// registration files in the introspector, the defaults of the generated
// classes, creation by class name, the schema resources and the parse
// helpers of the model-file reader.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "KXChangeLog.h"
#include "KXDataModel.h"
#include "KXDataModelClasses.h"
#include "KXMathFactory.h"
#include "KXFactories.h"
#include "KXModelObject_CL.h"
#include "KXModelObjectIntrospector.h"
#include "KXTestDocumentScope.h"
#include "KXTestErrors.h"
#include "KXTriple.h"
#include "KXValuePath.h"
#include "KXVocabulary.h"
#include "KXXmlDom.h"

namespace {

std::string Utf8(KXString const& s) {
  std::string out;
  for (char16_t const* p = s.Get(); p && *p; ++p) out += static_cast<char>(*p);
  return out;
}

KXSpecificationIntrospector& In() { return KXSpecificationIntrospector::Instance(); }

// The schema is read once for the whole suite, as the start-up does.
class DataModel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(KXSpecification::ReadDataModel(), 0) << KXTest::ErrorKeys(); }
};

// Per kind, the number of names the type holds (0 when it has no table).
template <class D>
KXInteger TableSize(KXSpecificationIntrospector::TypeTables<D> const& tables, KXType const& type) {
  int found;
  auto const* table = tables.Get(KXPointer(&type), found);
  return found ? table->GetCount() : -1;
}

struct KindCounts {
  KXInteger n[8] = {};
  KXInteger Total() const {
    KXInteger t = 0;
    for (KXInteger v : n) t += v;
    return t;
  }
};

KindCounts Counts(KXType const& type) {
  KindCounts c;
  c.n[0] = TableSize(In()._Tables<int>(), type);
  c.n[1] = TableSize(In()._Tables<double>(), type);
  c.n[2] = TableSize(In()._Tables<KXString>(), type);
  c.n[3] = TableSize(In()._Tables<R<KXSpecificationBase>>(), type);
  c.n[4] = TableSize(In()._ListTables<int>(), type);
  c.n[5] = TableSize(In()._ListTables<double>(), type);
  c.n[6] = TableSize(In()._ListTables<KXString>(), type);
  c.n[7] = TableSize(In()._ListTables<R<KXSpecificationBase>>(), type);
  return c;
}

// What one class's registration function files, per kind, measured on a
// type of its own that nothing else registers under.
KindCounts OwnCounts(KXDataModelClass const& c) {
  static std::map<std::u16string, KindCounts> cache;
  auto it = cache.find(c.name);
  if (it != cache.end()) return it->second;
  auto* scratch = new KXType(KXString(u"KXScratchOf") + KXString(c.name), KXType::Null);
  In().RegisterSpecification(*scratch);
  c.registerProperties(*scratch);
  return cache[c.name] = Counts(*scratch);
}

int Depth(KXType const& type) {
  int depth = 0;
  for (KXType const* t = &type; t->GetName() != u"KXSpecificationBase"; t = &t->GetParent()) ++depth;
  return depth;
}

KXDataModelClass const& Class(char16_t const* name) {
  KXDataModelClass const* c = KXDataModelFind(KXString(name));
  EXPECT_NE(c, nullptr) << Utf8(KXString(name));
  return c ? *c : kKXDataModelClasses[0];
}

template <class T>
KXSpecificationProperty<T> const* Descriptor(KXType const& type, char16_t const* name) {
  int found;
  auto const* table = In()._Tables<T>().Get(KXPointer(&type), found);
  if (!found) return nullptr;
  return table->Get(KXString(name));
}

// A new object of the class by its creator (the model-object registry makes
// only some classes by name).
KXSpecification* New(char16_t const* name) {
  KXDataModelClass const* c = KXDataModelFind(KXString(name));
  return c && c->create ? c->create() : nullptr;
}

// An object of the class, deleted at the end of the scope.
struct Made {
  explicit Made(char16_t const* name) : spec(New(name)) {}
  ~Made() { delete spec; }
  KXSpecification* spec;
};

// A class the schema does not describe.
class KXUnlistedThing : public KXSpecification {
  KX_DECLARE_TYPE()
};
KX_DEFINE_TYPE(KXUnlistedThing, KXSpecification)

}  // namespace

TEST_F(DataModel, TheListAndWhatItsRegistrationFiles) {
  ASSERT_EQ(kKXDataModelClassCount, 376);
  EXPECT_EQ(std::u16string(kKXDataModelClasses[0].name), u"KX2DView");
  EXPECT_EQ(std::u16string(kKXDataModelClasses[375].name), u"ThemeKeeper");
  KindCounts own;
  int calls = 0, withBody = 0, empty = 0, insertions = 0, filed = 0, most = 0;
  std::u16string mostName;
  for (int i = 0; i < kKXDataModelClassCount; ++i) {
    KXDataModelClass const& c = kKXDataModelClasses[i];
    if (i > 0) {
      EXPECT_LT(std::u16string(kKXDataModelClasses[i - 1].name), std::u16string(c.name));
    }
    KXType const& type = c.type();
    EXPECT_EQ(type.GetName(), KXString(c.name));
    KindCounts const mine = OwnCounts(c);
    for (int k = 0; k < 8; ++k) own.n[k] += mine.n[k];
    if (mine.Total() == 0) ++empty;
    // Every type has a table of each kind, the integer-list and double-list
    // ones empty.
    KindCounts const held = Counts(type);
    for (int k = 0; k < 8; ++k) EXPECT_GE(held.n[k], 0) << Utf8(type.GetName()) << " kind " << k;
    EXPECT_EQ(held.n[4], 0);
    EXPECT_EQ(held.n[5], 0);
    filed += held.Total();
    if (held.Total() > most) most = held.Total(), mostName = c.name;
    for (KXType const* t = &type; t->GetName() != u"KXSpecificationBase"; t = &t->GetParent()) {
      KXDataModelClass const* level = KXDataModelFind(t->GetName());
      ASSERT_NE(level, nullptr) << Utf8(t->GetName());
      ++calls;
      KindCounts const levelOwn = OwnCounts(*level);
      if (levelOwn.Total()) ++withBody;
      insertions += levelOwn.Total();
    }
  }
  EXPECT_EQ(own.n[0], 145);
  EXPECT_EQ(own.n[1], 299);
  EXPECT_EQ(own.n[2], 78);
  EXPECT_EQ(own.n[3], 390);
  EXPECT_EQ(own.n[4] + own.n[5], 0);
  EXPECT_EQ(own.n[6], 7);
  EXPECT_EQ(own.n[7], 110);
  EXPECT_EQ(own.Total(), 1029);
  EXPECT_EQ(empty, 77);
  EXPECT_EQ(calls, 1290);
  EXPECT_EQ(withBody, 947);
  EXPECT_EQ(insertions, 2959);
  EXPECT_EQ(filed, 2946);
  EXPECT_EQ(insertions - filed, 13);
  EXPECT_EQ(most, 38);
  EXPECT_EQ(mostName, u"KXStorageSpaceCellDeco");
  EXPECT_EQ(OwnCounts(Class(u"KXStorageSpaceCell")).Total(), 34);
  EXPECT_EQ(Depth(KXDefaultDoor::GetClassType()), 8);
  EXPECT_EQ(Depth(KXDefaultSlidingDoor::GetClassType()), 8);
  // Neither the base nor an unlisted class has tables.
  EXPECT_EQ(Counts(KXSpecificationBase::GetClassType()).n[0], -1);
}

TEST_F(DataModel, EveryTypeHoldsItsChainAndTheHighestAncestorWins) {
  // KXSpecification alone holds its three; an empty class holds its chain's.
  EXPECT_EQ(Counts(KXSpecification::GetClassType()).Total(), 3);
  EXPECT_EQ(Descriptor<R<KXSpecificationBase>>(KXSpecification::GetClassType(), u"_activated_"),
            &KXSpecification::_activated_Property);
  EXPECT_EQ(Counts(KXExpression::GetClassType()).Total(), 3);
  EXPECT_EQ(Counts(KXLinkManager::GetClassType()).n[7], 1);
  EXPECT_EQ(Descriptor<R<KXSpecificationBase>>(KXBathroom::GetClassType(), u"room"), &KXStorageSpace::roomProperty);
  EXPECT_EQ(Counts(KXBathroom::GetClassType()).Total(), Counts(KXStorageSpace::GetClassType()).Total());
  for (int i = 0; i < kKXDataModelClassCount; ++i)
    EXPECT_EQ(Descriptor<R<KXSpecificationBase>>(kKXDataModelClasses[i].type(), u"childSpec"),
              &KXSpecification::childSpecProperty);
  // Names a class and an ancestor both register keep the ancestor's descriptor.
  EXPECT_EQ(Descriptor<double>(KXPolCircle::GetClassType(), u"startAngle"), &KXPolyline2DBase::startAngleProperty);
  EXPECT_EQ(Descriptor<double>(KXPositionOnPolyline::GetClassType(), u"height"),
            &KXPositionOnPolylineBase::heightProperty);
  EXPECT_EQ(Descriptor<R<KXSpecificationBase>>(KXLightPart::GetClassType(), u"path"),
            &KXPlanningPartBase::pathProperty);
  // The type records that name another parent than the class's base.
  Made modif(u"KXModifString");
  ASSERT_NE(modif.spec, nullptr);
  auto const* spec = Descriptor<R<KXSpecificationBase>>(KXModifString::GetClassType(), u"spec");
  ASSERT_NE(spec, nullptr);
  EXPECT_EQ(&spec->GetInstance(*modif.spec), &static_cast<KXModifString*>(modif.spec)->spec);
  EXPECT_EQ(Descriptor<R<KXSpecificationBase>>(KXModifStringAttribute::GetClassType(), u"spec"), nullptr);
  EXPECT_EQ(Counts(KXModifStringAttribute::GetClassType()).Total(), 5);
  EXPECT_EQ(Counts(KXVariationTestType::GetClassType()).Total(),
            OwnCounts(Class(u"KXVariationTestType")).Total() + 3);
}

TEST_F(DataModel, ASecondRegistrationChangesNothing) {
  auto snapshot = [] {
    std::vector<std::pair<std::string, void const*>> out;
    for (int i = 0; i < kKXDataModelClassCount; ++i) {
      KXType const& type = kKXDataModelClasses[i].type();
      int found;
      auto const& d = *In()._Tables<double>().Get(KXPointer(&type), found);
      for (KXInteger j = 0; j < d.GetCount(); ++j) out.emplace_back(Utf8(d.KeyAt(j)), d.ValueAt(j));
      auto const& s = *In()._Tables<R<KXSpecificationBase>>().Get(KXPointer(&type), found);
      for (KXInteger j = 0; j < s.GetCount(); ++j) out.emplace_back(Utf8(s.KeyAt(j)), s.ValueAt(j));
      auto const& l = *In()._ListTables<R<KXSpecificationBase>>().Get(KXPointer(&type), found);
      for (KXInteger j = 0; j < l.GetCount(); ++j) out.emplace_back(Utf8(l.KeyAt(j)), l.ValueAt(j));
    }
    return out;
  };
  auto const before = snapshot();
  auto const schemaBefore = KXSpecification::_dataModel.GetCount();
  KXInteger const valuesBefore = KXSpecification::_dataModel.Get(KXString(u"KXBuilding")).GetCount();
  ASSERT_EQ(KXSpecification::ReadDataModel(), 0);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(KXSpecification::_dataModel.GetCount(), schemaBefore);
  EXPECT_EQ(KXSpecification::_dataModel.Get(KXString(u"KXBuilding")).GetCount(), valuesBefore);
}

TEST_F(DataModel, DefaultsWithTheirOverrides) {
  struct Row {
    char16_t const* cls;
    char16_t const* name;
    double expected;
  };
  Row const doubles[] = {
      {u"KXDefaultDoor", u"height", 2000},         {u"KXDefaultDoor", u"width", 800},
      {u"KXDefaultSlidingDoor", u"height", 2000},  {u"KXDefaultSlidingDoor", u"width", 2000},
      {u"KXDefaultWindow", u"width", 1000},        {u"KXDefaultComponentWithBay", u"height", 1000},
      {u"KXScalingFunction", u"start", -1e-20},    {u"KXScalingFunction", u"end", 1e-20},
      {u"KXKitOptCooktop", u"width", 600},         {u"KXKitOptHood", u"width", 0},
      {u"KXKitOptOven", u"width", -1},             {u"KXCamera", u"fov", 1.0995574287564276},
      {u"KXTree", u"childAngle", 0.9424777960769379}, {u"KXSceneLocation", u"Latitude", 48.858299},
      {u"KXWall", u"height", 2500},                {u"KXWallCircle", u"height", 2500},
      {u"KXSurfaceType", u"precision", 0.1},       {u"KXStairHelical", u"endAngle", 4.71238898038469},
      {u"KXModularStorageCountertop", u"thickness", 10}, {u"KXModularStorageCountertop", u"length", 1000},
      {u"KXModularStorageCountertop", u"depth", 600}, {u"KXModularStorageCountertop", u"edgeThickness", 0},
      {u"KXKitchenCounter", u"thickness", 30},     {u"KXKitchenCounter", u"depth", 500},
      {u"KXAttachmentTextBox", u"w", 100},         {u"KXAttachmentTextBox", u"h", 100},
      {u"KXAttachmentTextBox", u"angle", 0},       {u"KXAttachmentTextBox", u"textsize", 20},
      {u"KXAttachmentTextBox", u"x", 0},           {u"KXModularStorageHandle", u"height", 50},
      {u"KXReservedSpace", u"length", 1000},
  };
  for (Row const& row : doubles) {
    Made made(row.cls);
    ASSERT_NE(made.spec, nullptr) << Utf8(KXString(row.cls));
    double value = -12345;
    EXPECT_EQ(made.spec->_GetDouble(KXString(row.name), value), 0) << Utf8(KXString(row.cls));
    EXPECT_EQ(value, row.expected) << Utf8(KXString(row.cls)) << "." << Utf8(KXString(row.name));
  }
  Row const integers[] = {
      {u"KXAnnotation", u"color", -16777216}, {u"KXAnnotation", u"size", 12},
      {u"KXGeometrySet", u"oneGeometry", 0},  {u"KXExtrusion", u"oneGeometry", 1},
      {u"KXKitchenWallPart", u"addCounterTop", 0}, {u"KXKitchenFloorPart", u"addCounterTop", 1},
      {u"KXKitOptBaseUnit", u"add", 1},       {u"KXKitOptSink", u"add", 0},
      {u"KXMSOptDoor", u"add", 1},            {u"KXStorageSpaceCell", u"align", 74},
      {u"KXModularStorageCountertop", u"assembly", 0}, {u"KXDecorationShape", u"materialIndice", -1},
      {u"KXModularStorageRange", u"modifyFrontMaterial", 1},
      {u"KXModularStorageRange", u"sideMaterialAsRangeMaterial", 0},
      {u"KXModularStorageRange", u"stripMaterialAsRangeMaterial", 0},
  };
  for (Row const& row : integers) {
    Made made(row.cls);
    ASSERT_NE(made.spec, nullptr) << Utf8(KXString(row.cls));
    int value = -12345;
    EXPECT_EQ(made.spec->_GetInteger(KXString(row.name), value), 0) << Utf8(KXString(row.cls));
    EXPECT_EQ(value, static_cast<int>(row.expected)) << Utf8(KXString(row.cls)) << "." << Utf8(KXString(row.name));
  }
  // The typed getters agree, and a stored value wins over the default.
  KXDefaultDoor door;
  EXPECT_EQ(door.Getwidth(), 800);
  EXPECT_EQ(door.GetheightDefault(), 2000);
  door.Setwidth(910);
  EXPECT_EQ(door.Getwidth(), 910);
  // Unset strings and references read empty.
  KXWall wall;
  EXPECT_FALSE(wall.Getmaterial());
  KXMaterial material;
  EXPECT_TRUE(material.Gettexture().IsEmpty());
}

TEST_F(DataModel, TypedSettersKeepTheDefinedByCode) {
  KXDefaultWindow window;
  EXPECT_EQ(window.Setheight(1200, 2), 0u);
  EXPECT_EQ(window.Getheight(), 1200);
  EXPECT_EQ(window._IsDefinedBy<double>(window.height), 2);
  R<KXSpecification> holder;
  ASSERT_EQ(window._GetDirectSpec(KXString(u"height"), holder), 0);
  EXPECT_EQ(&holder->GetType(), &KXAttWithDataDouble::GetClassType());
  EXPECT_EQ(window.Setheight(1300), 0u);  // code 0: a plain value again
  EXPECT_EQ(window._IsDefinedBy<double>(window.height), 0);
  EXPECT_EQ(window.Getheight(), 1300);

  KXWall wall;
  auto* material = new KXMaterial;
  EXPECT_EQ(wall.Setmaterial(R<KXSpecification>(material)), 0u);
  EXPECT_EQ(wall.Getmaterial().Get(), material);
  KXError::GetLastError().Clear();
  EXPECT_EQ(wall.Setmaterial(R<KXSpecification>()), 1u);
  EXPECT_TRUE(KXTest::HasErrorKey("_SetSpecManagingLink.valueNULL"));
  delete material;
  EXPECT_FALSE(wall.Getmaterial());
}

TEST_F(DataModel, EveryClassThatCanBeMadeIsMadeByName) {
  char16_t const* const withoutConstructor[] = {
      u"KXBuildingDressingAngle", u"KXBuildingDressingSet", u"KXCatalogElementSet",       u"KXDressingBox",
      u"KXDressingCredence",      u"KXDressingFront",       u"KXFurniturePlanning",       u"KXKitchenDiningTable",
      u"KXKitchenPlanningClassic", u"KXPlanningConfElementSet", u"KXPolCircle",           u"KXPolRectangle",
      u"KXRevolute",              u"KXStorageSpacePartition"};
  for (char16_t const* name : withoutConstructor) {
    EXPECT_EQ(Class(name).create, nullptr) << Utf8(KXString(name));
    EXPECT_EQ(KXSpecificationFactory(KXString(name)), nullptr);
  }
  // Every class that can be made is made by its creator; by name, only the
  // model-object registry's classes.
  int made = 0, byName = 0;
  for (int i = 0; i < kKXDataModelClassCount; ++i) {
    KXDataModelClass const& c = kKXDataModelClasses[i];
    if (!c.create) continue;
    std::unique_ptr<KXSpecification> spec(c.create());
    ASSERT_NE(spec, nullptr) << Utf8(KXString(c.name));
    EXPECT_EQ(&spec->GetType(), &c.type());
    ++made;
    std::unique_ptr<KXSpecification> named(KXSpecificationFactory(KXString(c.name)));
    if (!named) continue;
    EXPECT_EQ(&named->GetType(), &c.type());
    ++byName;
  }
  // All but the fourteen and the four abstract core classes (values,
  // links, external links, sets).
  EXPECT_EQ(made, 376 - 14 - 4);
  // The 206 names of the registry's table and the core's five.
  EXPECT_EQ(byName, 206 + 5);
  EXPECT_EQ(GetFactoriesKXSpecification().GetCount(), 211);
  EXPECT_EQ(KXSpecificationFactory(KXString(u"KXBuildingDressingBand")), nullptr);  // made, not by name
  EXPECT_EQ(KXSpecificationFactory(KXString()), nullptr);
  EXPECT_EQ(KXSpecificationFactory(KXString(u"KXNoSuchClass")), nullptr);
  EXPECT_EQ(KXIOptionsFactory(KXString(u"KXNoSuchOptions")), nullptr);
}

TEST_F(DataModel, InstantiationByElementNameAndMigration) {
  R<KXSpecification> front = KXSpecification::Instanciate(KXString(u"KitchenFront"));
  ASSERT_TRUE(front);
  EXPECT_EQ(front->GetType().GetName(), u"KXModularStorageFront");
  delete front.Get();
  R<KXSpecification> table = KXSpecification::InstanciateFromClassName(KXString(u"KXKitOptDT"));
  ASSERT_TRUE(table);
  EXPECT_EQ(&table->GetType(), &KXKitOptDiningTable::GetClassType());
  delete table.Get();
  R<KXSpecification> holder = KXSpecification::Instanciate(KXString(u"AttDefinedByDouble"));
  ASSERT_TRUE(holder);
  EXPECT_EQ(&holder->GetType(), &KXAttWithDataDouble::GetClassType());
  delete holder.Get();
  R<KXSpecification> level = KXSpecification::Instanciate(KXString(u"Level"), KXString(u"L1"));
  ASSERT_TRUE(level);
  EXPECT_EQ(level->GetID(), u"L1");
  delete level.Get();
  EXPECT_FALSE(KXSpecification::Instanciate(KXString(u"NoSuchElement")));
  EXPECT_FALSE(KXSpecification::InstanciateFromClassName(KXString(u"KXNoSuchClass")));
}

TEST_F(DataModel, TheSchemaResourcesAsRead) {
  auto const& model = KXSpecification::_dataModel;
  EXPECT_EQ(model.GetCount(), 376);
  KXAttribute const& levels = model.Get(KXString(u"KXBuilding")).Get(KXString(u"Levels"));
  EXPECT_EQ(levels.cardinality, -1);
  EXPECT_EQ(levels.type, KXAttribute::Specification);
  EXPECT_EQ(model.Get(KXString(u"KXSurfaceType")).Get(KXString(u"normal")).type, KXAttribute::Triple);
  EXPECT_EQ(model.Get(KXString(u"KXContainer")).Get(KXString(u"Specifications")).aggregated, 1);
  // Inherited attributes: a class has its ancestors' too.
  auto const& door = model.Get(KXString(u"KXDefaultDoor"));
  EXPECT_EQ(door.Get(KXString(u"height")).type, KXAttribute::Double);
  EXPECT_EQ(door.Get(KXString(u"childSpec")).type, KXAttribute::Specification);
  EXPECT_EQ(model.Get(KXString(u"KXPolyline2D")).Get(KXString(u"startAngle")).defaultText,
            u"1.5707963267948966");
  int found;
  KXSpecificationBase::_typeContainer.Get(KXString(u"KXVariable"), found);
  EXPECT_TRUE(found);
}

TEST_F(DataModel, ReadingAnElementNeedsTheClassInTheSchema) {
  KXXmlDom element;
  KXTDictionary<KXString, R<KXSpecification>> objects;
  KXUnlistedThing thing;
  EXPECT_FAILS_WITH(thing.Unstream(element, objects), "Unstream.dicoEmpty");
  KXLevel level;  // described: an empty element reads as nothing
  EXPECT_EQ(level.Unstream(element, objects), 0) << KXTest::ErrorKeys();
}

TEST_F(DataModel, ParseSpecDoubleReadsNumbersAnglesAndReferences) {
  KXTDictionary<KXString, R<KXSpecification>> objects;
  KXTriple triple;
  R<KXSpecification> spec(&triple);
  ASSERT_EQ(KXSpecification::ParseSpecDouble(spec, objects, KXString(u"90"), KX_x, 1), 0);
  EXPECT_EQ(triple.Getx(), 1.5707963267948966);
  ASSERT_EQ(KXSpecification::ParseSpecDouble(spec, objects, KXString(u"  2.5mm"), KX_y, 0), 0);
  EXPECT_EQ(triple.Gety(), 2.5);
  ASSERT_EQ(KXSpecification::ParseSpecDouble(spec, objects, KXString(u"@Room1->Width"), KX_z, 0), 0);
  int found;
  R<KXSpecification> path = *objects.Get(KXString(u"Room1->Width"), found);
  ASSERT_TRUE(found);
  ASSERT_TRUE(path);
  EXPECT_EQ(&path->GetType(), &KXValuePath::GetClassType());
  EXPECT_EQ(static_cast<KXValuePath*>(path.Get())->Getpath(), u"Room1->Width");
  R<KXSpecification> definer;
  ASSERT_EQ(triple._GetDirectSpec(KX_z, definer), 0);
  EXPECT_EQ(definer, path);
  // A second reference uses the same path.
  KXTriple other;
  ASSERT_EQ(KXSpecification::ParseSpecDouble(R<KXSpecification>(&other), objects, KXString(u"@Room1->Width"), KX_x, 0), 0);
  EXPECT_EQ(objects.GetCount(), 1);
  EXPECT_FAILS_WITH(KXSpecification::ParseSpecDouble(spec, objects, KXString(), KX_x, 0),
                    "ParseSpecDouble.iValue_Length_0");
  EXPECT_FAILS_WITH(KXSpecification::ParseSpecDouble(spec, objects, KXString(u"@nothing"), KX_x, 0),
                    "ParseSpecDouble.VariableDoesntExist");
  EXPECT_EQ(triple.Getx(), 1.5707963267948966);
  // A named constant comes before the objects by ID.
  KXMathFactory::Initialize();
  KXTriple byConstant;
  objects.Set(KXString(u"Pi_2"), R<KXSpecification>(&other));
  ASSERT_EQ(KXSpecification::ParseSpecDouble(R<KXSpecification>(&byConstant), objects, KXString(u"@Pi_2"), KX_y, 0), 0);
  EXPECT_EQ(byConstant.Gety(), 1.5707963267948966);
  ASSERT_EQ(byConstant._GetDirectSpec(KX_y, definer), 0);
  EXPECT_EQ(definer.Get(), KXMathFactory::GetConstant(KXString(u"Pi_2")).Get());
  (void)byConstant._RemoveSpec(KX_y, 0);
  (void)other._RemoveSpec(KX_x, 0);
  (void)triple._RemoveSpec(KX_z, 0);
  delete path.Get();
}

TEST_F(DataModel, ParseTripleNeedsTwoCommas) {
  KXTDictionary<KXString, R<KXSpecification>> objects;
  struct Row {
    char16_t const* text;
    int result;
    double x, y, z;
  } const rows[] = {
      {u"1,2,3", 0, 1, 2, 3},
      {u"1,2,3,4", 0, 1, 2, 3},  // the third part is "3,4", read as far as it is a number
      {u"-1.5, 0 ,1e3", 0, -1.5, 0, 1000},
  };
  for (Row const& row : rows) {
    R<KXTriple> triple;
    ASSERT_EQ(KXSpecification::ParseTriple(KXString(row.text), objects, triple), row.result);
    ASSERT_TRUE(triple);
    EXPECT_EQ(triple->Getx(), row.x);
    EXPECT_EQ(triple->Gety(), row.y);
    EXPECT_EQ(triple->Getz(), row.z);
    delete triple.Get();
  }
  R<KXTriple> triple;
  EXPECT_FAILS_WITH(KXSpecification::ParseTriple(KXString(u"1,2"), objects, triple),
                    "KXModelParser::ParseTriple.TripleBadFormat");
  EXPECT_TRUE(triple);  // kept for the caller
  delete triple.Get();
  EXPECT_FAILS_WITH(KXSpecification::ParseTriple(KXString(u"1,,3"), objects, triple),
                    "KXModelParser::ParseTriple.TripleBadFormat");
  EXPECT_FALSE(triple);  // a bad part deletes it
}

TEST_F(DataModel, FindNameAndParseSpecificationAndLabel) {
  KXTestDocumentScope scope;
  R<KXSpecification> a(new KXLevel), b(new KXLevel);
  a->SetID(KXString(u"Wall"));
  b->SetID(KXString(u"Wall.1"));
  int counter = 0;
  KXString base(u"Wall"), name(u"Wall");
  KXFindName(R<KXSpecification>(), counter, base, name);
  EXPECT_EQ(name, u"Wall.2");
  EXPECT_EQ(counter, 2);
  KXString free(u"Slab");
  KXFindName(R<KXSpecification>(), counter, base, free);
  EXPECT_EQ(free, u"Slab");
  EXPECT_EQ(counter, 2);

  KXTDictionary<KXString, R<KXSpecification>> objects;
  objects.Set(KXString(u"Wall"), a);
  EXPECT_EQ(KXSpecification::ParseSpecification(objects, KXString(u"Wall")), a);
  EXPECT_FALSE(KXSpecification::ParseSpecification(objects, KXString(u"Slab")));
  R<KXSpecification> path = KXSpecification::ParseSpecification(objects, KXString(u"Wall->height"));
  ASSERT_TRUE(path);
  EXPECT_EQ(&path->GetType(), &KXSpecPath::GetClassType());
  EXPECT_EQ(path->GetID(), u"Wall->height");
  EXPECT_EQ(objects.Get(KXString(u"Wall->height")), path);

  KXXmlDom element;
  element.attributes.Set(KXString(u"label"), KXString(u"Ground floor"));
  EXPECT_EQ(KXSpecification::ParseLabel(element, a), 0);
  EXPECT_EQ(a->GetLabel(), u"Ground floor");
  delete path.Get();
  delete a.Get();
  delete b.Get();
}

TEST_F(DataModel, Vocabulary) {
  ASSERT_EQ(kKXVocabularyCount, 539);
  EXPECT_EQ(*kKXVocabulary[0], u".");
  EXPECT_EQ(*kKXVocabulary[33], u"VGObjects");
  EXPECT_EQ(*kKXVocabulary[34], u"Length");
  EXPECT_EQ(*kKXVocabulary[538], u"catalogElement");
  EXPECT_EQ(KX_ReservedSpaces, KX_ReservedSpaceRooms);
  EXPECT_EQ(KX_activated_, u"_activated_");
  EXPECT_EQ(KX_arrow, u"->");
  EXPECT_NE(KX_Building, KX_building);
}

TEST_F(DataModel, ReadingSchemaFiles) {
  auto element = [](char16_t const* name, std::initializer_list<std::pair<char16_t const*, char16_t const*>> attrs) {
    KXXmlDom e;
    e.name = KXString(name);
    for (auto const& a : attrs) e.attributes.Set(KXString(a.first), KXString(a.second));
    return e;
  };
  KXXmlDom main = element(u"DataModel", {});
  KXXmlDom wall = element(u"Specification", {{u"ID", u"KXWall"}, {u"autoDefinition", u"false"}, {u"container", u"Walls"}});
  KXXmlDom side = element(u"Attribute", {{u"ID", u"side"}, {u"type", u"String"}, {u"default", u"left"}});
  KXXmlDom values = element(u"Values", {});
  for (char16_t const* v : {u"left", u"right"}) {
    KXXmlDom value = element(u"Value", {});
    value.text = KXString(v);
    values.children.Add(value);
  }
  side.children.Add(values);
  wall.children.Add(side);
  wall.children.Add(element(u"Attribute", {{u"ID", u"Level"}, {u"cardinality", u"*"}, {u"type", u"Specification"},
                                            {u"aggregated", u"true"}, {u"behavior", u"Out"}}));
  wall.children.Add(element(u"Attribute", {{u"ID", u"odd"}, {u"type", u"Colour"}, {u"default", u"7"}}));
  wall.children.Add(element(u"Attribute", {{u"ID", u"height"}, {u"type", u"DoubleSpec"}, {u"default", u"2500"}}));
  main.children.Add(wall);
  main.children.Add(element(u"Comment", {{u"ID", u"KXLevel"}}));
  main.children.Add(element(u"Specification", {{u"ID", u"KXSlab"}, {u"autoDefinition", u""}}));
  main.children.Add(element(u"Specification", {{u"ID", u"KXWallCircle"}, {u"autoDefinition", u"true"}}));
  KXXmlDom automatic = element(u"Auto", {});
  KXXmlDom circle = element(u"Whatever", {{u"ID", u"KXWallCircle"}});
  circle.children.Add(element(u"Attribute", {{u"ID", u"height"}, {u"type", u"Double"}, {u"default", u"3000"}}));
  circle.children.Add(element(u"Attribute", {{u"ID", u"radius"}, {u"type", u"Length"}}));
  automatic.children.Add(circle);

  auto const& model = KXSpecification::_dataModel;
  for (int run = 0; run < 2; ++run) {  // a second run gives the same tables
    ASSERT_EQ(KXSpecification::ReadDataModel(main, automatic), 0);
    EXPECT_EQ(model.GetCount(), 3);
    auto const& w = model.Get(KXString(u"KXWall"));
    KXAttribute const& s = w.Get(KXString(u"side"));
    EXPECT_EQ(s.type, KXAttribute::String);
    EXPECT_EQ(s.defaultText, u"left");
    ASSERT_EQ(s.values.GetCount(), 2);
    EXPECT_EQ(s.values[1], u"right");
    KXAttribute const& levels = w.Get(KXString(u"Levels"));
    EXPECT_EQ(levels.cardinality, -1);
    EXPECT_EQ(levels.aggregated, 1);
    EXPECT_EQ(levels.behavior, 2);
    int found;
    KXAttribute const& odd = *w.Get(KXString(u"odd"), found);
    EXPECT_TRUE(found);
    EXPECT_EQ(odd.type, KXAttribute::None);
    EXPECT_TRUE(odd.defaultText.IsEmpty());
    EXPECT_EQ(w.Get(KXString(u"height")).doubleByVariable, 1);
    EXPECT_EQ(KXSpecificationBase::_typeContainer.Get(KXString(u"KXWall")), u"Walls");
    EXPECT_EQ(model.Get(KXString(u"KXSlab")).GetCount(), 0);
    // The auto definition, then the parent's attributes over the class's own.
    auto const& c = model.Get(KXString(u"KXWallCircle"));
    EXPECT_EQ(c.Get(KXString(u"radius")).type, KXAttribute::None);  // the schema file knows six kind words
    EXPECT_EQ(c.Get(KXString(u"height")).defaultText, u"2500");
    EXPECT_EQ(c.Get(KXString(u"side")).values.GetCount(), 2);
  }
  automatic.children.RemoveAll();
  EXPECT_FAILS_WITH(KXSpecification::ReadDataModel(main, automatic),
                    "KXSpecification.ReadDataModel.SpecificationNotFound");
  EXPECT_EQ(model.GetCount(), 2);  // the classes before it stay
  ASSERT_EQ(KXSpecification::ReadDataModel(), 0);  // the built-in schema again for the other tests
}

// The change log asks for the item of a class name with "_CL" and gives it
// the logged object's own class name; a wall has no item of its own.
TEST_F(DataModel, ChangeLogItemsAreMadeByNameWithTheLoggedClass) {
  std::unique_ptr<KXChangeLogItem> item(
      KXChangeLogItemFactory(KXString(u"KXSpecification_CL"), KXString(u"KXWall")));
  ASSERT_NE(dynamic_cast<KXSpecification_CL*>(item.get()), nullptr);
  EXPECT_EQ(item->GetName(), u"KXWall");
  EXPECT_EQ(KXChangeLogItemFactory(KXString(u"KXWall_CL"), KXString(u"KXWall")), nullptr);
  EXPECT_EQ(KXChangeLogItemFactory(KXString(u"KXSpecification"), KXString(u"KXWall")), nullptr);
}

// What a change of a property marks on its object: its descriptor's mask,
// with 0 as the general kind 1, except on a wall, whose invalidation adds
// 0x1000 to the mask; -1 marks nothing.
TEST_F(DataModel, ChangesMarkTheirObjectWithTheirMask) {
  KXTestDocumentScope scope;
  struct Case {
    char16_t const* cls;
    char16_t const* property;
    char kind;  // 'd' double, 's' reference, 'l' reference list
    int marked;
  } const cases[] = {
      {u"KXLevel", u"floorPlan", 's', 0},                  // no invalidation
      {u"KXModularStorageHandle", u"length", 'd', 0},      // no invalidation
      {u"KXRoom", u"Cameras", 'l', 0},                     // no invalidation
      {u"KXWall", u"Walls", 'l', 0},                       // no invalidation
      {u"KXSlab", u"thickness", 's', 1},                   // mask 0
      {u"KXWall", u"thickness", 's', 0x1000},              // mask 0 on a wall
      {u"KXWall", u"sketch", 's', 0x1001},                 // mask 1 on a wall
      {u"KXWall", u"material", 's', 0x81000},
      {u"KXLevel", u"Walls", 'l', 0x1000},
      {u"KXPosition", u"x", 'd', 8},
      {u"KXRoom", u"floorOffset", 'd', 0x2000},
      {u"KXModularStorage", u"ExtraElements", 'l', 0x200000},
      {u"KXKitchenHandle", u"length", 'd', 0},             // an ancestor's property
      {u"KXKitchenHandle", u"interaxial", 'd', 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(Utf8(KXString(c.cls)) + "." + Utf8(KXString(c.property)));
    R<KXSpecification> object(New(c.cls));
    R<KXSpecification> other(New(u"KXTriple"));
    ASSERT_TRUE(object);
    object->SetInvalid(0);
    other->SetInvalid(0);
    KXString const name(c.property);
    if (c.kind == 'd') {
      ASSERT_EQ(object->_SetDouble(name, 7, 0), 0);
    } else if (c.kind == 's') {
      ASSERT_EQ(object->_SetSpec(name, other, 0), 0);
    } else {
      ASSERT_EQ(object->_AddSpec(name, other), 0);
      // A later change of the element reaches the owner only through a
      // list that invalidates.
      object->SetInvalid(0);
      other->Invalidate(1);
      EXPECT_EQ(object->GetInvalid() != 0, c.marked != 0);
      continue;
    }
    EXPECT_EQ(object->GetInvalid(), c.marked);
  }
}

// The repeated names: a class that files a property its ancestor files with
// the same name and kind keeps one value, reached by name and by its getter.
TEST_F(DataModel, RepeatedPropertiesHoldOneValue) {
  KXTestDocumentScope scope;
  R<KXSpecification> target(New(u"KXTriple"));
  struct Case {
    char16_t const* cls;
    char16_t const* property;
  } const references[] = {{u"KXPlanningPart", u"path"}, {u"KXStairWindingU", u"narrowEnd"},
                          {u"KXStairWindingU", u"outerEnd"}, {u"KXStorageSpaceGroup", u"layout"},
                          {u"KXInterruptorPart", u"path"}};
  for (Case const& c : references) {
    SCOPED_TRACE(Utf8(KXString(c.cls)) + "." + Utf8(KXString(c.property)));
    R<KXSpecification> object(New(c.cls));
    ASSERT_TRUE(object);
    ASSERT_EQ(object->_SetSpec(KXString(c.property), target, 0), 0);
    R<KXSpecification> read;
    ASSERT_EQ(object->_GetSpec(KXString(c.property), read), 0);
    EXPECT_EQ(read, target);
  }
  R<KXSpecification> polyline(New(u"KXPositionOnPolyline"));
  ASSERT_EQ(polyline->_SetDouble(KXString(u"height"), 12.5, 0), 0);
  EXPECT_EQ(static_cast<KXPositionOnPolyline*>(polyline.Get())->Getheight(), 12.5);
  R<KXSpecification> group(New(u"KXStorageSpaceGroup"));
  ASSERT_EQ(group->_AddSpec(KXString(u"Components"), target), 0);
  KXTList<R<KXSpecification>> members;
  ASSERT_EQ(group->_GetSpecs(KXString(u"Components"), members), 0);
  EXPECT_EQ(members.GetCount(), 1);
}

// Element names become class names with the prefix, through the registry
// and then the table of old class names.
TEST_F(DataModel, ElementNamesMakeTheirClassesByName) {
  KXTestDocumentScope scope;
  struct Case {
    char16_t const* element;
    KXType const* type;  // null: nothing is made
  } const cases[] = {
      {u"Wall", &KXWall::GetClassType()},
      {u"KXWall", nullptr},  // the prefix twice
      {u"KitchenFront", &KXModularStorageFront::GetClassType()},  // an old class name
      {u"MSOptUnit", &KXMSOptUnit::GetClassType()},  // registered three times
      {u"Specification", nullptr},  // the base is not registered
      {u"BuildingDressingBand", nullptr},  // a class of the schema outside the registry
      {u"Expression", &KXExpression::GetClassType()},
      {u"wall", nullptr},
      {u"", nullptr},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(Utf8(KXString(c.element)));
    R<KXSpecification> made = KXSpecification::Instanciate(KXString(c.element));
    if (!c.type) {
      EXPECT_FALSE(made);
      continue;
    }
    ASSERT_TRUE(made);
    EXPECT_EQ(&made->GetType(), c.type);
  }
  // A creation by name is recorded in the current change log.
  KXChangeLog log;
  KXChangeLog::SetCurrentLog(R<KXChangeLog>(&log));
  std::unique_ptr<KXSpecification> wall(KXSpecificationFactory(KXString(u"KXWall")));
  EXPECT_FALSE(log.IsEmpty());
  KXChangeLog::SetCurrentLog(R<KXChangeLog>(&scope.Log()));
}

// New objects of the naming classes get the class's text, "." and the
// class's counter, skipping a label the document holds already.
TEST_F(DataModel, NewObjectsAreNamedAfterTheirClassWithACounter) {
  KXTestDocumentScope scope;
  R<KXSpecification> first(New(u"KXKitchenHandle")), second(New(u"KXKitchenHandle")), third(New(u"KXKitchenHandle"));
  first->GetNewName();
  KXString const label = first->GetLabel();
  size_t const dot = std::u16string(label.Get()).rfind(u'.');
  ASSERT_NE(dot, std::u16string::npos);
  std::u16string const base = std::u16string(label.Get()).substr(0, dot);
  int const n = std::stoi(Utf8(KXString(label.Get() + dot + 1)));
  auto Label = [&](int k) { return KXString(base.c_str()) + u"." + KXString::Format(k); };
  second->GetNewName();
  EXPECT_EQ(second->GetLabel(), Label(n + 1));
  // An object of the document answers to n + 2: the next one skips it.
  R<KXSpecification> holder(New(u"KXLevel"));
  holder->SetID(Label(n + 2));
  third->GetNewName();
  EXPECT_EQ(third->GetLabel(), Label(n + 3));
  // A constraint component is named with the constraint's text and counter.
  R<KXSpecification> constraint(New(u"KXConstraint")), component(New(u"KXConstraintCompWidth"));
  constraint->GetNewName();
  component->GetNewName();
  std::u16string const a(constraint->GetLabel().Get()), b(component->GetLabel().Get());
  EXPECT_EQ(a.substr(0, a.rfind(u'.')), b.substr(0, b.rfind(u'.')));
  EXPECT_EQ(std::stoi(Utf8(KXString(b.c_str() + b.rfind(u'.') + 1))),
            std::stoi(Utf8(KXString(a.c_str() + a.rfind(u'.') + 1))) + 1);
}

TEST_F(DataModel, BuildingMaterialsAndConstraintComponentsAnswer) {
  KXTestDocumentScope scope;
  R<KXSpecification> thick(New(u"KXBuildingMaterialThickness"));
  auto* thickness = static_cast<KXBuildingMaterialThickness*>(thick.Get());
  EXPECT_EQ(thickness->GetThickness(), 50.0);
  ASSERT_EQ(thick->_SetDouble(KXString(u"thickness"), 120, 0), 0);
  EXPECT_EQ(thickness->GetThickness(), 120.0);
  KXTList<R<KXSpecification>> materials;
  thickness->GetMaterials(materials);
  ASSERT_EQ(materials.GetCount(), 1);
  EXPECT_EQ(materials[0], thick);
  R<KXSpecification> beam(New(u"KXBuildingMaterialBeam")), extrusion(New(u"KXBuildingMaterialExtrusion")),
      geometry(New(u"KXBuildingMaterialGeometry"));
  EXPECT_EQ(static_cast<KXBuildingMaterialBeam*>(beam.Get())->GetThickness(), 0.0);
  EXPECT_EQ(static_cast<KXBuildingMaterialExtrusion*>(extrusion.Get())->GetThickness(), 0.0);
  EXPECT_EQ(static_cast<KXBuildingMaterialGeometry*>(geometry.Get())->GetThickness(), 0.0);

  // The material's own reference, not its default; null while unset.
  KXBuildingMaterialBase const& material = *thickness;
  EXPECT_FALSE(material.GetMaterial2D());
  R<KXSpecification> look(New(u"KXMaterial"));
  ASSERT_EQ(thick->_SetSpec(KXString(u"material2D"), look, 0), 0);
  EXPECT_EQ(material.GetMaterial2D(), look);
  EXPECT_FALSE(material.GetMaterial3D());
  R<KXSpecification> composite(New(u"KXBuildingMaterialComposite"));
  EXPECT_FALSE(static_cast<KXBuildingMaterialBase*>(composite.Get())->GetMaterial2D());

  for (char16_t const* name : {u"KXConstraintCompWidth", u"KXConstraintCompComp", u"KXConstraintCompEdge"}) {
    R<KXSpecification> component(New(name));
    auto const* base = static_cast<KXConstraintComponent const*>(component.Get());
    for (int index : {0, 1, -1, 7}) {
      EXPECT_FALSE(base->GetLinkedConstraint(index));
      EXPECT_FALSE(base->GetComponent(index));
    }
  }
}

namespace {

// Whether the descriptor can be asked for a default.
template <class D>
concept HasDefaultGetter = requires(D const& d) { d.HasDefault(); };

// The descriptor the by-name operations find for the name on the type.
template <class T>
KXSpecificationProperty<T> const* ByName(KXType const& type, char16_t const* name, KXSpecificationProperty<T> const*) {
  return Descriptor<T>(type, name);
}
template <class T>
KXSpecificationPropertyList<T> const* ByName(KXType const& type, char16_t const* name,
                                             KXSpecificationPropertyList<T> const*) {
  int found;
  auto const* table = In()._ListTables<T>().Get(KXPointer(&type), found);
  return found ? table->Get(KXString(name)) : nullptr;
}

// The class's own descriptor and its ancestor's are two descriptors that
// reach one instance in the object, and the by-name lookup finds one of them.
template <class D>
void ReachesOneInstance(KXSpecification& object, char16_t const* name, D const& own, D const& ancestor) {
  SCOPED_TRACE(Utf8(object.GetType().GetName()) + "." + Utf8(KXString(name)));
  EXPECT_NE(&own, &ancestor);
  EXPECT_EQ(&own.GetInstance(object), &ancestor.GetInstance(object));
  D const* found = ByName(object.GetType(), name, &own);
  EXPECT_TRUE(found == &own || found == &ancestor);
}

}  // namespace

// The repeated names over the whole table: the class declares no second
// member, so its own descriptor, its ancestor's and the by-name operations
// all reach one value, and the class's typed getter reads what was set by
// name.
TEST_F(DataModel, RepeatedNamesReachTheInheritedMember) {
  static_assert(std::is_same_v<decltype(&KXPolCircle::startAngle), decltype(&KXPolyline2DBase::startAngle)>);
  static_assert(std::is_same_v<decltype(&KXPolCircle::endAngle), decltype(&KXPolyline2DBase::endAngle)>);
  static_assert(std::is_same_v<decltype(&KXElecSystemPart::path), decltype(&KXPlanningPartBase::path)>);
  static_assert(std::is_same_v<decltype(&KXPlanningPart::path), decltype(&KXPlanningPartBase::path)>);
  static_assert(std::is_same_v<decltype(&KXPositionOnPolyline::height), decltype(&KXPositionOnPolylineBase::height)>);
  static_assert(std::is_same_v<decltype(&KXStairWindingU::narrowEnd), decltype(&KXStair::narrowEnd)>);
  static_assert(std::is_same_v<decltype(&KXStairWindingU::outerEnd), decltype(&KXStair::outerEnd)>);
  static_assert(std::is_same_v<decltype(&KXStorageSpaceGroup::Components),
                               decltype(&KXStorageSpaceComponentBase::Components)>);
  static_assert(std::is_same_v<decltype(&KXStorageSpaceGroup::layout), decltype(&KXStorageSpaceComponentBase::layout)>);

  KXTestDocumentScope scope;
  R<KXSpecification> target(New(u"KXTriple"));

  KXPolCircle circle;
  ReachesOneInstance(circle, u"startAngle", KXPolCircle::startAngleProperty, KXPolyline2DBase::startAngleProperty);
  ReachesOneInstance(circle, u"endAngle", KXPolCircle::endAngleProperty, KXPolyline2DBase::endAngleProperty);
  ASSERT_EQ(circle._SetDouble(KXString(u"startAngle"), 0.25, 0), 0);
  ASSERT_EQ(circle._SetDouble(KXString(u"endAngle"), 0.75, 0), 0);
  EXPECT_EQ(circle.GetstartAngle(), 0.25);
  EXPECT_EQ(circle.GetendAngle(), 0.75);

  for (char16_t const* cls : {u"KXInterruptorPart", u"KXLightPart", u"KXOutletPart", u"KXPlanningPart"}) {
    R<KXSpecification> object(New(cls));
    ASSERT_TRUE(object) << Utf8(KXString(cls));
    auto const& own = dynamic_cast<KXElecSystemPart*>(object.Get()) ? KXElecSystemPart::pathProperty
                                                                      : KXPlanningPart::pathProperty;
    ReachesOneInstance(*object, u"path", own, KXPlanningPartBase::pathProperty);
    ASSERT_EQ(object->_SetSpec(KXString(u"path"), target, 0), 0);
    EXPECT_EQ(static_cast<KXPlanningPartBase*>(object.Get())->Getpath(), target);
  }

  R<KXSpecification> position(New(u"KXPositionOnPolyline"));
  ReachesOneInstance(*position, u"height", KXPositionOnPolyline::heightProperty,
                     KXPositionOnPolylineBase::heightProperty);
  // Unset, both descriptors answer the class's own default.
  double own = 0, inherited = 1;
  ASSERT_EQ(KXPositionOnPolyline::heightProperty.GetDefault(*position, own), 0);
  ASSERT_EQ(KXPositionOnPolylineBase::heightProperty.GetDefault(*position, inherited), 0);
  EXPECT_EQ(own, inherited);

  R<KXSpecification> stair(New(u"KXStairWindingU"));
  ReachesOneInstance(*stair, u"narrowEnd", KXStairWindingU::narrowEndProperty, KXStair::narrowEndProperty);
  ReachesOneInstance(*stair, u"outerEnd", KXStairWindingU::outerEndProperty, KXStair::outerEndProperty);
  ASSERT_EQ(stair->_SetSpec(KXString(u"outerEnd"), target, 0), 0);
  EXPECT_EQ(static_cast<KXStairWindingU*>(stair.Get())->GetouterEnd(), target);
  EXPECT_FALSE(static_cast<KXStairWindingU*>(stair.Get())->GetnarrowEnd());

  R<KXSpecification> group(New(u"KXStorageSpaceGroup"));
  ReachesOneInstance(*group, u"Components", KXStorageSpaceGroup::ComponentsProperty,
                     KXStorageSpaceComponentBase::ComponentsProperty);
  ReachesOneInstance(*group, u"layout", KXStorageSpaceGroup::layoutProperty,
                     KXStorageSpaceComponentBase::layoutProperty);
  ASSERT_EQ(group->_SetSpec(KXString(u"layout"), target, 0), 0);
  EXPECT_EQ(static_cast<KXStorageSpaceGroup*>(group.Get())->Getlayout(), target);
}

// A list that was never set is empty and has no default to fall back on; a
// type without properties of its own answers its ancestor's.
TEST_F(DataModel, UnsetListsAndInheritedProperties) {
  KXTestDocumentScope scope;
  R<KXSpecification> room(New(u"KXRoom"));
  KXTList<R<KXSpecification>> cameras;
  ASSERT_EQ(room->_GetSpecs(KXString(u"Cameras"), cameras), 0);
  EXPECT_EQ(cameras.GetCount(), 0);
  R<KXSpecification> single;
  EXPECT_NE(room->_GetSpec(KXString(u"Cameras"), single), 0);  // no single property, so no default
  EXPECT_FALSE(single);
  static_assert(HasDefaultGetter<KXSpecificationProperty<KXString>>);
  static_assert(!HasDefaultGetter<KXSpecificationPropertyList<KXString>>);
  static_assert(!HasDefaultGetter<KXSpecificationPropertyList<R<KXSpecificationBase>>>);

  KXType const& handle = KXKitchenHandle::GetClassType();
  EXPECT_EQ(OwnCounts(Class(u"KXKitchenHandle")).Total(), 0);
  for (char16_t const* name : {u"height", u"length", u"interaxial"}) {
    auto const* mine = Descriptor<double>(handle, name);
    ASSERT_NE(mine, nullptr) << Utf8(KXString(name));
    EXPECT_EQ(mine, Descriptor<double>(KXModularStorageHandle::GetClassType(), name));
  }
  R<KXSpecification> object(New(u"KXKitchenHandle"));
  double height = 0;
  ASSERT_EQ(object->_GetDouble(KXString(u"height"), height), 0);
  EXPECT_EQ(height, 50);
}

// The registry's refusals and repeats, the integer-made catalogue links, and
// the change log's record of every creation by name.
TEST_F(DataModel, TheModelObjectRegistry) {
  EXPECT_EQ(KXSpecificationFactory(KXString(u"KXSpecification")), nullptr);
  std::unique_ptr<KXSpecification> unit(KXSpecificationFactory(KXString(u"KXMSOptUnit")));
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(&unit->GetType(), &KXMSOptUnit::GetClassType());

  // The links are made from an integer only, so their creators must give one.
  static_assert(!std::is_default_constructible_v<KXLinkCatalog> && std::is_constructible_v<KXLinkCatalog, int>);
  static_assert(!std::is_default_constructible_v<KXLinkCatalogQuery> &&
                std::is_constructible_v<KXLinkCatalogQuery, int>);
  for (char16_t const* name : {u"KXLinkCatalog", u"KXLinkCatalogQuery"}) {
    std::unique_ptr<KXSpecification> link(KXSpecificationFactory(KXString(name)));
    ASSERT_NE(link, nullptr) << Utf8(KXString(name));
    EXPECT_EQ(link->GetType().GetName(), name);
  }

  // Each name makes the class of that very name, and the creation is
  // recorded in the current change log.
  KXTestDocumentScope scope;
  auto const& registry = GetFactoriesKXSpecification();
  ASSERT_EQ(registry.GetCount(), 206 + 5);
  for (KXInteger i = 0; i < registry.GetCount(); ++i) {
    SCOPED_TRACE(Utf8(registry.KeyAt(i)));
    KXChangeLog log;
    KXChangeLog::SetCurrentLog(R<KXChangeLog>(&log));
    std::unique_ptr<KXSpecification> made(KXSpecificationFactory(registry.KeyAt(i)));
    KXChangeLog::SetCurrentLog(R<KXChangeLog>(&scope.Log()));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetType().GetName(), registry.KeyAt(i));
    EXPECT_FALSE(log.IsEmpty());
  }
}
