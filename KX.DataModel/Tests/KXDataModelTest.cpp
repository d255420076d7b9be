// The data-model schema: the registered class list and what its
// registration files in the introspector, the defaults of the generated
// classes, creation by class name, the schema resources and the parse
// helpers of the model-file reader.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KXDataModel.h"
#include "KXDataModelClasses.h"
#include "KXMathFactory.h"
#include "KXFactories.h"
#include "KXSpecificationIntrospector.h"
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

// An object of the class, deleted at the end of the scope.
struct Made {
  explicit Made(char16_t const* name) : spec(KXSpecificationFactory(KXString(name))) {}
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
  int made = 0;
  for (int i = 0; i < kKXDataModelClassCount; ++i) {
    KXDataModelClass const& c = kKXDataModelClasses[i];
    if (!c.create) continue;
    std::unique_ptr<KXSpecification, void (*)(KXSpecification*)> spec(KXSpecificationFactory(KXString(c.name)),
                                                                       [](KXSpecification* s) { delete s; });
    ASSERT_NE(spec, nullptr) << Utf8(KXString(c.name));
    EXPECT_EQ(&spec->GetType(), &c.type());
    ++made;
  }
  // All but the fourteen and the four abstract core classes (values,
  // links, external links, sets).
  EXPECT_EQ(made, 376 - 14 - 4);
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
