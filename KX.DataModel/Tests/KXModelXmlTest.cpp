// The XML form of the model objects with the schema's classes: golden
// elements, the round trip of every class that can be made, the references
// a read defers and resolves, and what the model file may not do to the
// reader (kxprobe model-roundtrip with xmllint and the element grammar).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "KXAttWithData.h"
#include "KXConstant.h"
#include "KXDataModel.h"
#include "KXDataModelClasses.h"
#include "KXError.h"
#include "KXFactories.h"
#include "KXMathFactory.h"
#include "KXModelObjectIntrospector.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXTestDocumentScope.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestText.h"
#include "KXVariable.h"
#include "KXVocabulary.h"
#include "KXXmlParser.h"

namespace {

typedef KXTDictionary<KXString, R<KXSpecification>> IDs;

class ModelXml : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(KXSpecification::ReadDataModel(), 0) << KXTest::ErrorKeys();
    KXMathFactory::Initialize();
  }
  void SetUp() override { KXError::GetLastError().Clear(); }
};

// The element as the project's XML writer writes it, on one line.
std::string Text(KXXmlDom const& element) {
  KXStreamBufferMemory bytes;
  EXPECT_EQ(KXXmlParser::StreamR(element, bytes, 0), 0);
  return std::string(reinterpret_cast<char const*>(bytes.GetBuffer()), static_cast<size_t>(bytes.GetSize64()));
}

// The one element the model object writes.
std::string Written(KXSpecification const& spec) {
  KXXmlDom parent;
  EXPECT_EQ(spec.Stream(parent), 0) << KXTest::ErrorKeys();
  EXPECT_EQ(parent.children.count, 1);
  return parent.children.count ? Text(parent.children[0]) : std::string();
}

// A new object for an element: by its name as the model file's reader makes
// it, or, for a class the model-object registry does not make by name, by
// the class's own creator (the element's form is what these tests read).
R<KXSpecification> MadeForElement(KXString const& element) {
  R<KXSpecification> spec = KXSpecification::Instanciate(element);
  if (spec) return spec;
  for (int i = 0; i < kKXDataModelClassCount; ++i) {
    KXDataModelClass const& c = kKXDataModelClasses[i];
    KXString const name(c.name);
    if (c.create && (name == element || name == KXString(u"KX") + element)) return R<KXSpecification>(c.create());
  }
  return spec;
}

KXXmlDom Parsed(std::string const& xml) {
  KXStreamBufferConst input(xml.data(), static_cast<unsigned>(xml.size()));
  KXXmlDom dom;
  EXPECT_EQ(KXXmlParser::Parse(input, dom), 0) << KXTest::ErrorKeys();
  return dom;
}

// Deletes every model object of the document.
void DeleteAll(KXDocument& document) {
  KXTList<R<KXSpecification>> made;
  for (KXInteger i = 0; i < document.GetObjects().GetCount(); ++i) made.Add(document.GetObjects().At(i));
  for (R<KXSpecification> const& spec : made) delete spec.Get();
  KXSpecification::_missingSpecs.Remove(R<KXDocument>(&document));
}

KXString S(char16_t const* text) { return KXString(text); }

}  // namespace

TEST_F(ModelXml, GoldenElements) {
  KXTestDocumentScope scope;
  auto* constant = new KXConstantD;
  constant->SetID(S(u"c1"));
  ASSERT_EQ(constant->_SetDouble(S(u"value"), 0.5, 0), 0);
  EXPECT_EQ(Written(*constant), "<ConstantD ID='c1' value='0.5'></ConstantD>");

  // A position whose y is defined by a value: "@" and the value's ID.
  auto* len = new KXConstantD;
  len->SetID(S(u"len"));
  auto* position = new KXPosition;
  position->SetID(S(u"pos"));
  position->SetLabel(S(u"Corner"));
  ASSERT_EQ(position->_SetDouble(S(u"x"), 1.5, 0), 0);
  ASSERT_EQ(position->_SetSpec(S(u"y"), R<KXSpecification>(len), 0), 0);
  EXPECT_EQ(Written(*position), "<Position ID='pos' label='Corner' x='1.5' y='@len'></Position>");
  // 0.1 with every digit of its single-precision value.
  ASSERT_EQ(position->_SetDouble(S(u"x"), 0.1, 0), 0);
  EXPECT_EQ(Written(*position),
            "<Position ID='pos' label='Corner' x='0.1000000014901161193847661' y='@len'></Position>");
  // Listed in a set (a list the schema does not aggregate): by ID.
  auto* set = new KXSpecSet;
  set->SetID(S(u"set"));
  ASSERT_EQ(set->_AddSpec(KX_Specifications, R<KXSpecification>(position)), 0);
  EXPECT_EQ(Written(*set), "<SpecSet ID='set'><Specifications><Specification ID='pos'></Specification>"
                           "</Specifications></SpecSet>");

  // From a modification of a double, and through "_activated_": the plain ID.
  auto* modif = new KXModifDouble;
  modif->SetID(S(u"m"));
  ASSERT_EQ(modif->_SetSpec(S(u"value"), R<KXSpecification>(constant), 0), 0);
  ASSERT_EQ(position->_SetSpec(KX_activated_, R<KXSpecification>(constant), 0), 0);
  EXPECT_EQ(Written(*modif), "<ModifDouble ID='m' value='c1'></ModifDouble>");
  EXPECT_EQ(Written(*position), "<Position ID='pos' label='Corner' x='0.1000000014901161193847661' y='@len' "
                                "_activated_='c1'></Position>");
  DeleteAll(scope.Document());
}

TEST_F(ModelXml, IntegersAreWrittenExactlyAndTheNonNumbersReadBack) {
  KXTestDocumentScope scope;
  auto* annotation = new KXAnnotation;
  annotation->SetID(S(u"a"));
  int const integers[][2] = {{16777217, 0}, {2147483647, 0}, {-16777215, 0}, {-2147483647 - 1, 0}};
  double const doubles[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
  char const* const texts[] = {"NaN", "+infini", "-infini"};
  for (auto const& row : integers) {
    ASSERT_EQ(annotation->_SetInteger(S(u"color"), row[0], 0), 0);
    KXXmlDom parent;
    ASSERT_EQ(annotation->Stream(parent), 0);
    EXPECT_EQ(KXTest::Utf8(parent.children[0].GetAttribute(S(u"color"))), std::to_string(row[0]));
    KXAnnotation back;
    IDs ids;
    ASSERT_EQ(back.Unstream(parent.children[0], ids), 0) << KXTest::ErrorKeys();
    int value = 0;
    ASSERT_EQ(back._GetIntegerLocal(S(u"color"), value), 0);
    EXPECT_EQ(value, row[0]);
  }
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(annotation->_SetDouble(S(u"angle"), doubles[i], 0), 0);
    KXXmlDom parent;
    ASSERT_EQ(annotation->Stream(parent), 0);
    EXPECT_EQ(KXTest::Utf8(parent.children[0].GetAttribute(S(u"angle"))), texts[i]);
    KXAnnotation back;
    IDs ids;
    ASSERT_EQ(back.Unstream(parent.children[0], ids), 0) << KXTest::ErrorKeys();
    double value = 0;
    ASSERT_EQ(back._GetDoubleLocal(S(u"angle"), value), 0);
    if (std::isnan(doubles[i]))
      EXPECT_TRUE(std::isnan(value));
    else
      EXPECT_EQ(value, doubles[i]);
  }
  DeleteAll(scope.Document());
}

namespace {

bool OwnWriter(KXString const& name) {
  return name == u"KXVariable" || name == u"KXExpression";
}

// Sample values for every integer, double (exact in single precision) and
// string property of the model object; returns how many were set.
int FillSamples(KXSpecification& spec, int seed) {
  KXSpecificationIntrospector& in = KXSpecificationIntrospector::Instance();
  int set = 0;
  KXSpecificationIntrospector::Table<KXSpecificationProperty<int>> const* integers = nullptr;
  if (in.GetAllProperty(spec, integers) == 0)
    for (KXInteger i = 0; i < integers->GetCount(); ++i)
      set += spec._SetInteger(integers->KeyAt(i), i % 2 ? 16777217 + seed + static_cast<int>(i) : -2147483647, 0) == 0;
  KXSpecificationIntrospector::Table<KXSpecificationProperty<double>> const* doubles = nullptr;
  if (in.GetAllProperty(spec, doubles) == 0)
    for (KXInteger i = 0; i < doubles->GetCount(); ++i)
      set += spec._SetDouble(doubles->KeyAt(i), 0.25 * static_cast<double>(seed + i) - 1000.5, 0) == 0;
  KXSpecificationIntrospector::Table<KXSpecificationProperty<KXString>> const* strings = nullptr;
  if (in.GetAllProperty(spec, strings) == 0)
    for (KXInteger i = 0; i < strings->GetCount(); ++i)
      set += spec._SetString(strings->KeyAt(i), S(u"<é & 'q' \"") + strings->KeyAt(i) + u"\"\t", 0) == 0;
  return set;
}

}  // namespace

TEST_F(ModelXml, EveryClassRoundTrips) {
  KX_REQUIRE_PROGRAM("xmllint", "libxml2-utils");
  KXXmlDom model;
  model.name = S(u"Model");
  int classes = 0;
  {
    KXTestDocumentScope source;
    KXTestDocumentScope target;
    KXDocument::SetCurrentDocument(source.Ref());
    for (int i = 0; i < kKXDataModelClassCount; ++i) {
      KXDataModelClass const& c = kKXDataModelClasses[i];
      if (!c.create || OwnWriter(KXString(c.name)) || c.type().Is(KXContainer::GetClassType())) continue;
      KXDocument::SetCurrentDocument(source.Ref());
      R<KXSpecification> original(c.create());
      original->SetID(KXString(c.name) + u"-1");
      original->SetLabel(S(u"label of ") + KXString(c.name));
      FillSamples(*original, i);
      KXXmlDom parent;
      ASSERT_EQ(original->Stream(parent), 0) << KXTest::Utf8(KXString(c.name));
      ASSERT_EQ(parent.children.count, 1);
      std::string const first = Text(parent.children[0]);

      // Read into a new object of another document: equal, and written again
      // to the same bytes.
      KXDocument::SetCurrentDocument(target.Ref());
      R<KXSpecification> copy = MadeForElement(parent.children[0].name);
      ASSERT_TRUE(copy) << first;
      ASSERT_EQ(copy->Unstream(parent.children[0], target.Document().GetIDTable()), 0)
          << first << " " << KXTest::ErrorKeys();
      EXPECT_EQ(&copy->GetType(), &c.type());
      EXPECT_EQ(original->Compare(copy), 0) << first;
      EXPECT_EQ(copy->Compare(original), 0) << first;
      KXXmlDom again;
      ASSERT_EQ(copy->Stream(again), 0);
      EXPECT_EQ(Text(again.children[0]), first);
      model.children.Add(parent.children[0]);
      ++classes;
    }
    DeleteAll(target.Document());
    DeleteAll(source.Document());
  }
  EXPECT_GT(classes, 300);

  // The file passes xmllint and the element grammar.
  KXStreamBufferMemory bytes;
  ASSERT_EQ(KXXmlParser::Stream(model, bytes, 1, 1), 0);
  KXTest::TempDir dir;
  KXTest::WriteFile(dir.File("model.xml"),
                    std::string(reinterpret_cast<char const*>(bytes.GetBuffer()),
                                static_cast<size_t>(bytes.GetSize64())));
  KXTest::RunResult lint = KXTest::Run({"xmllint", "--noout", dir.File("model.xml")});
  EXPECT_EQ(lint.status, 0) << lint.err;
  lint = KXTest::Run({"xmllint", "--noout", "--relaxng", KX_MODEL_GRAMMAR, dir.File("model.xml")});
  EXPECT_EQ(lint.status, 0) << lint.err.substr(0, 2000);
}

TEST_F(ModelXml, ValueHoldersAndSemanticTypesReadBack) {
  KXTestDocumentScope scope;
  // A string given with a defined-by code is held by a value holder, which
  // the element nests; it reads back as such a holder with its code.
  auto* annotation = new KXAnnotation;
  annotation->SetID(S(u"a"));
  ASSERT_EQ(annotation->_SetDataWithDefinedBy<KXString>(annotation->text, S(u"held"), 1, 2), 0u);
  KXXmlDom parent;
  ASSERT_EQ(annotation->Stream(parent), 0);
  ASSERT_EQ(parent.children[0].children.count, 1);
  EXPECT_EQ(parent.children[0].children[0].name, u"text");
  auto* back = new KXAnnotation;
  ASSERT_EQ(back->Unstream(parent.children[0], scope.Document().GetIDTable()), 0) << KXTest::ErrorKeys();
  KXString text;
  ASSERT_EQ(back->_GetString(S(u"text"), text), 0);
  EXPECT_EQ(text, u"held");
  R<KXSpecification> holder;
  ASSERT_EQ(back->_GetDirectSpec(S(u"text"), holder), 0);
  ASSERT_TRUE(holder && holder->GetType().Is(KXAttWithData::GetClassType()));
  EXPECT_EQ(static_cast<KXAttWithData*>(holder.Get())->GetDefinedBy(), 2);
  EXPECT_EQ(holder->GetIsAggregatedBy().GetObject(), back);

  // A generic component is semantic and has a "type" property of its own:
  // the property's value is written, and "type" reads back as the property.
  auto* component = new KXGenericComponent;
  component->SetID(S(u"g"));
  ASSERT_EQ(component->AddType(S(u"Door")), 1);
  parent.children.RemoveAll();
  ASSERT_EQ(component->Stream(parent), 0);
  EXPECT_EQ(parent.children[0].GetAttribute(KX_type), u"Door");
  ASSERT_EQ(component->_SetString(KX_type, S(u"Custom"), 0), 0);
  parent.children.RemoveAll();
  ASSERT_EQ(component->Stream(parent), 0);
  EXPECT_EQ(parent.children[0].GetAttribute(KX_type), u"Custom");
  auto* read = new KXGenericComponent;
  ASSERT_EQ(read->Unstream(parent.children[0], scope.Document().GetIDTable()), 0);
  ASSERT_EQ(read->_GetStringLocal(KX_type, text), 0);
  EXPECT_EQ(text, u"Custom");
  EXPECT_EQ(read->GetFirstType(), KXString());
  DeleteAll(scope.Document());
}

TEST_F(ModelXml, DeferredReferencesBecomeMissingAndAreResolved) {
  KXTestDocumentScope scope;
  KXDocument& document = scope.Document();
  // "material" names an object read later: deferred, recorded as missing,
  // and resolved once the object is known.
  KXXmlDom element = Parsed("<Pavement ID='p' material='later' duplicatedFrom='gone' _activated_='nobody'/>");
  auto* pavement = new KXPavement;
  ASSERT_EQ(pavement->Unstream(element, document.GetIDTable()), 0) << KXTest::ErrorKeys();
  EXPECT_TRUE(KXTest::HasErrorKey("Unstream.ChildSpecNotFound"));  // reported, the read goes on
  int found;
  KXTList<KXSpecification::MissingSpec> const& missing = *KXSpecification::_missingSpecs.Get(scope.Ref(), found);
  ASSERT_TRUE(found);
  ASSERT_EQ(missing.count, 2);
  EXPECT_EQ(missing[0].property, u"material");
  EXPECT_EQ(missing[0].id, u"later");
  EXPECT_EQ(missing[0].spec.Get(), pavement);
  EXPECT_EQ(missing[1].property, KX_activated_);
  auto* material = new KXConstantS;
  material->SetID(S(u"later"));
  ASSERT_EQ(KXSpecification::ResolveMissingSpec(scope.Ref()), 0) << KXTest::ErrorKeys();
  R<KXSpecification> defined;
  ASSERT_EQ(pavement->_GetDirectSpec(S(u"material"), defined), 0);
  EXPECT_EQ(defined.Get(), material);
  KXSpecification::_missingSpecs.Get(scope.Ref(), found);
  EXPECT_FALSE(found);

  // An ID nobody has: the read succeeds, the resolution fails with the
  // property and the ID, and the entries are dropped.
  auto* other = new KXPavement;
  ASSERT_EQ(other->Unstream(Parsed("<Pavement material='none'/>"), document.GetIDTable()), 0);
  EXPECT_FAILS_WITH(KXSpecification::ResolveMissingSpec(scope.Ref()), "ResolveMissingSpec.specNotFound");
  EXPECT_EQ(KXTest::Utf8(KXError::GetLastError()[0].arguments[0]), "material none");
  KXSpecification::_missingSpecs.Get(scope.Ref(), found);
  EXPECT_FALSE(found);
  EXPECT_FAILS_WITH(KXSpecification::ResolveMissingSpec(R<KXDocument>()), "ResolveMissingSpec.DocNull");

  // An element with more deferred references than the thirty of old keeps
  // them all.
  KXTDictionary<KXString, KXAttribute> attributes;
  std::string many;
  for (int i = 0; i < 45; ++i) {
    KXAttribute attribute;
    attribute.type = KXAttribute::Specification;
    attributes.Set(KXString(u"ref") + KXString::Format(i), attribute);
    many += " ref" + std::to_string(i) + "='id" + std::to_string(i) + "'";
  }
  auto* crowded = new KXPavement;
  ASSERT_EQ(crowded->Unstream(Parsed("<X" + many + "/>"), attributes, document.GetIDTable()), 0);
  EXPECT_EQ(KXSpecification::_missingSpecs.Get(scope.Ref(), found)->count, 45);
  KXSpecification::_missingSpecs.Remove(scope.Ref());
  DeleteAll(document);
}

TEST_F(ModelXml, ReadingFailures) {
  KXTestDocumentScope scope;
  IDs& ids = scope.Document().GetIDTable();
  struct Case {
    char const* xml;
    char const* key;
  } const cases[] = {
      {"<Wall childSpec='absent'/>", "Unstream.ChildSpecNotFound"},
      {"<Annotation x='@absent'/>", "ParseSpecDouble.VariableDoesntExist"},
      {"<Annotation size='@absent'/>", "Unstream.VariableDoesntExist"},
      {"<Annotation text='@absent'/>", "Unstream.VariableDoesntExist"},
      {"<SpecSet><Specifications><Specification ID='absent'/></Specifications></SpecSet>", "Unstream.SpecNull"},
      {"<Annotation><x><ConstantD/><ConstantD/></x></Annotation>", "Unstream.NotImplemented"},
      {"<Annotation><x><Nothing ID='n'/></x></Annotation>", "Unstream.SpecNull"},
      {"<SurfaceType normal='1,2'/>", "KXModelParser::ParseTriple.TripleBadFormat"},
  };
  for (Case const& c : cases) {
    KXXmlDom element = Parsed(c.xml);
    R<KXSpecification> spec = MadeForElement(element.name);
    ASSERT_TRUE(spec) << c.xml;
    SCOPED_TRACE(c.xml);
    EXPECT_FAILS_WITH(spec->Unstream(element, ids), c.key);
  }
  // A value given by a nested element, and unknown attributes and elements
  // ignored.
  auto* annotation = new KXAnnotation;
  ASSERT_EQ(annotation->Unstream(Parsed("<Annotation odd='1' x=''><x><ConstantD ID='k' value='2'/></x><odd/></Annotation>"),
                                 ids),
            0)
      << KXTest::ErrorKeys();
  double x = 0;
  ASSERT_EQ(annotation->_GetDouble(S(u"x"), x), 0);
  EXPECT_EQ(x, 2);
  DeleteAll(scope.Document());
}

TEST_F(ModelXml, ProbeRoundTripsAFileAndRefusesDeepNesting) {
  KX_REQUIRE_PROGRAM("xmllint", "libxml2-utils");
  KXTest::TempDir dir;
  KXTest::WriteFile(dir.File("in.xml"),
                    "<Root><Position ID='pos' label='Corner' x='1.5' y='@len'/>"
                    "<ConstantD ID='len' value='0.5'/><Unheard ID='u'/>"
                    "<SpecSet ID='s'><Specifications><Specification ID='pos'/></Specifications></SpecSet>"
                    "<KX2DView ID='v' position='pos'/><Pavement ID='p' material='s'/></Root>");
  KXTest::RunResult run = KXTest::Probe({"model-roundtrip", dir.File("in.xml")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("skip Unheard"), std::string::npos);
  EXPECT_NE(run.out.find("<Position ID='pos' label='Corner' x='1.5' y='@len'>"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("<KX2DView ID='v' position='pos'>"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("<Pavement ID='p' material='s'>"), std::string::npos) << run.out;
  KXTest::WriteFile(dir.File("out.xml"), run.out);
  KXTest::RunResult lint = KXTest::Run({"xmllint", "--noout", "--relaxng", KX_MODEL_GRAMMAR, dir.File("out.xml")});
  EXPECT_EQ(lint.status, 0) << lint.err;

  // Values nested ten thousand deep: the XML reader's depth limit stops the
  // file before the recursive read could exhaust the stack.
  std::string deep = "<Root>";
  for (int i = 0; i < 10000; ++i) deep += "<Annotation><x>";
  for (int i = 0; i < 10000; ++i) deep += "</x></Annotation>";
  deep += "</Root>";
  KXTest::WriteFile(dir.File("deep.xml"), deep);
  run = KXTest::Probe({"model-roundtrip", dir.File("deep.xml")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("error ParseSAX.", 0), 0u) << run.err;

  // An unknown ID is an error of the resolution, printed with its arguments.
  KXTest::WriteFile(dir.File("missing.xml"), "<Root><Pavement ID='p' material='nobody'/></Root>");
  run = KXTest::Probe({"model-roundtrip", dir.File("missing.xml")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("error ResolveMissingSpec.specNotFound material nobody", 0), 0u) << run.err;
}

TEST_F(ModelXml, CatalogueQueryLinksWithoutTargetLeaveTheModel) {
  KXTestDocumentScope scope;
  IDs& ids = scope.Document().GetIDTable();
  auto* container = new KXContainer;
  auto* held = new KXLinkCatalogQuery(0);
  auto* loose = new KXLinkCatalogQuery(0);
  auto* shared = new KXLinkCatalogQuery(0);
  ASSERT_EQ(container->_AddSpec(KX_Specifications, R<KXSpecification>(held)), 0);
  ASSERT_EQ(held->Unstream(Parsed("<LinkCatalogQuery query='gone'/>"), ids), 0);
  ASSERT_EQ(loose->Unstream(Parsed("<LinkCatalogQuery query='gone'/>"), ids), 0);
  ASSERT_EQ(KXSpecification::ResolveMissingSpec(scope.Ref()), 0) << KXTest::ErrorKeys();
  EXPECT_EQ(container->Specifications.GetCount(), 0);
  EXPECT_EQ(scope.Document().GetObjectCount(), 2);  // the container and the shared one

  // Held by something else than one container: an error.
  auto* set = new KXSpecSet;
  ASSERT_EQ(set->_AddSpec(KX_Specifications, R<KXSpecification>(shared)), 0);
  ASSERT_EQ(shared->Unstream(Parsed("<LinkCatalogQuery query='gone'/>"), ids), 0);
  EXPECT_FAILS_WITH(KXSpecification::ResolveMissingSpec(scope.Ref()), "ResolveMissingSpec.specNotFound");
  DeleteAll(scope.Document());
}
