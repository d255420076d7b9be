// Model objects: life cycle in a document, access by name along the
// "childSpec" chain, lists by name, defined-by codes, value holders,
// attributes, the introspector and the iterators.

#include <gtest/gtest.h>

#include "KXAttWithData.h"
#include "KXContainer.h"
#include "KXModelTestClasses.h"
#include "KXTestDocumentScope.h"
#include "KXTestErrors.h"
#include "KXTestText.h"

namespace {

typedef KXObjectDeleteHandler<KXSpecification> Own;
typedef R<KXSpecificationBase> Ref;
typedef R<KXSpecification> SRef;

class SpecificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KXTestRegisterModel();
    static bool const containerRegistered = [] {
      KXSpecificationIntrospector::Instance().RegisterSpecification(KXContainer::GetClassType());
      Register_KXSpecification_Callbacks(KXContainer::GetClassType());
      Register_KXContainer_Callbacks(KXContainer::GetClassType());
      return true;
    }();
    (void)containerRegistered;
  }
};

TEST_F(SpecificationTest, ResultsAndDesignObjects) {
  KXTestSaveCounter saves;
  // No document: a result, in no document, never saved.
  auto* loose = new KXTestPart;
  EXPECT_EQ(loose->IsResult(), 1);
  EXPECT_EQ(KXDocument::GetDocument(R<KXObject>(loose)).GetObject(), nullptr);
  (void)loose->_SetDouble(KXString(u"width"), 1.0, 0);
  EXPECT_EQ(saves.Saves(loose), 0);
  delete loose;

  KXTestDocumentScope scope;
  auto* design = new KXTestPart;
  Own own(design);
  EXPECT_EQ(design->IsResult(), 0);
  EXPECT_EQ(KXDocument::GetDocument(R<KXObject>(design)).Get(), &scope.Document());
  {
    KXResultCreationMode results(scope.Ref(), KXDocument::Result);
    auto* result = new KXTestPart;
    EXPECT_EQ(result->IsResult(), 1);
    // A value holder is user data even now.
    auto* holder = new KXAttWithDataDouble;
    EXPECT_EQ(holder->IsResult(), 0);
    delete holder;
    delete result;
  }
  EXPECT_EQ(scope.Document().GetCreationMode(), KXDocument::Normal);
}

TEST_F(SpecificationTest, ScalarsByNameAlongTheChildChain) {
  auto* part = new KXTestPart;
  auto* child = new KXTestOther;
  auto* grandchild = new KXTestPart;
  Own a(part), b(child), c(grandchild);

  double width = 0;
  int count = 0;
  KXString title;
  EXPECT_EQ(part->_SetDouble(KXString(u"width"), 3.5, 0), 0);
  EXPECT_EQ(part->_SetDouble(KXString(u"count"), 3.5, 0), 1);  // an integer, not a double
  EXPECT_EQ(part->_GetDoubleLocal(KXString(u"width"), width), 0);
  EXPECT_EQ(width, 3.5);
  EXPECT_EQ(part->_GetIntegerLocal(KXString(u"count"), count), 1);  // undefined
  EXPECT_EQ(part->_GetInteger(KXString(u"count"), count), 0);       // the class's default
  EXPECT_EQ(count, 7);
  EXPECT_EQ(part->_GetDouble(KXString(u"nothing"), width), 1);

  // Nobody holds "width" or "title": _GetDouble gives this class's default,
  // while _GetString asks the child whole, so the child's own default answers.
  EXPECT_EQ(part->_RemoveDouble(KXString(u"width"), 0), 0);
  (void)part->childSpec.SetValueSpec(*part, Ref(child), 1);
  EXPECT_EQ(part->_GetDouble(KXString(u"width"), width), 0);
  EXPECT_EQ(width, 2.5);
  EXPECT_EQ(part->_GetString(KXString(u"title"), title), 0);
  EXPECT_EQ(title, KXString(u"other"));

  // Along "childSpec": the first child that holds a value answers.
  (void)child->childSpec.SetValueSpec(*child, Ref(grandchild), 1);
  (void)grandchild->_SetInteger(KXString(u"count"), 11, 0);
  EXPECT_EQ(part->_GetInteger(KXString(u"count"), count), 0);
  EXPECT_EQ(count, 11);
  (void)grandchild->_SetDouble(KXString(u"width"), 8, 0);
  EXPECT_EQ(part->_GetDouble(KXString(u"width"), width), 0);
  EXPECT_EQ(width, 8);

  // Undefining the plain values of a kind leaves model object definitions.
  auto* value = new KXTestValue(1);
  Own d(value);
  (void)part->_SetDouble(KXString(u"width"), 1.0, 0);
  (void)part->_SetSpec(KXString(u"title"), SRef(value), 0);
  EXPECT_EQ(part->_RemoveAllDouble(), 0);
  EXPECT_EQ(part->_RemoveAllString(), 0);
  EXPECT_EQ(part->width.GetFlags(), 0);
  EXPECT_EQ(part->title.GetFlags(), 3);
  EXPECT_EQ(part->_RemoveAllSpecification(), 0);
  EXPECT_EQ(part->title.GetFlags(), 0);
  EXPECT_EQ(part->childSpec.GetFlags(), 0);
}

TEST_F(SpecificationTest, ChildChainsThatLoopAnswerAtOnce) {
  auto* a = new KXTestPart;
  auto* b = new KXTestPart;
  Own oa(a), ob(b);
  (void)a->childSpec.SetValueSpec(*a, Ref(b), 1);
  (void)b->childSpec.SetValueSpec(*b, Ref(a), 1);
  double width;
  int count;
  KXString title;
  SRef spec;
  EXPECT_EQ(a->_GetDouble(KXString(u"nothing"), width), 1);
  EXPECT_EQ(a->_GetInteger(KXString(u"nothing"), count), 1);
  EXPECT_EQ(a->_GetString(KXString(u"nothing"), title), 1);
  EXPECT_EQ(a->_GetDirectSpec(KXString(u"nothing"), spec), 1);
  EXPECT_EQ(a->_InsertSpec(KXString(u"nothing"), 0, SRef(b)), 1);

  // A long chain ends after 64 links.
  std::vector<KXTestOther*> chain;
  KXTestOther* first = new KXTestOther;
  chain.push_back(first);
  KXTestOther* last = first;
  for (int i = 0; i < 70; ++i) {
    auto* next = new KXTestOther;
    chain.push_back(next);
    (void)last->childSpec.SetValueSpec(*last, Ref(next), 1);
    last = next;
  }
  (void)last->_SetDouble(KXString(u"width"), 1, 0);  // KXTestOther's width, at the far end
  EXPECT_EQ(first->_GetDouble(KXString(u"width"), width), 1);
  (void)chain[10]->_SetDouble(KXString(u"width"), 2, 0);
  EXPECT_EQ(first->_GetDouble(KXString(u"width"), width), 0);
  EXPECT_EQ(width, 2);
  for (KXTestOther* spec : chain) delete spec;
}

TEST_F(SpecificationTest, SpecificationsByName) {
  auto* part = new KXTestPart;
  auto* child = new KXTestOther;
  auto* value = new KXTestValue(2);
  auto* target = new KXTestValue(5);
  auto* link = new KXTestLink(SRef(target));
  Own a(part), b(child), c(value), d(target), e(link);

  EXPECT_EQ(part->_SetSpec(KXString(u"width"), SRef(value), 0), 0);
  EXPECT_EQ(part->_SetSpecNeutral(KXString(u"width"), SRef(value)), 1);  // model object properties only
  EXPECT_EQ(part->_SetSpec(KXString(u"shape"), SRef(link), 0), 0);
  SRef spec;
  EXPECT_EQ(part->_GetDirectSpec(KXString(u"shape"), spec), 0);
  EXPECT_EQ(spec.Get(), link);
  EXPECT_EQ(part->_GetSpec(KXString(u"shape"), spec), 0);
  EXPECT_EQ(spec.Get(), target);
  target->active = 0;
  EXPECT_EQ(part->_GetSpec(KXString(u"shape"), spec), 1);
  target->active = 1;
  EXPECT_EQ(part->_GetDirectSpec(KXString(u"count"), spec), 1);  // not defined by a model object

  // A name the class lacks goes to the raw "childSpec".
  (void)child->_SetSpec(KXString(u"Parts"), SRef(value), 0);  // a list, not a property
  EXPECT_EQ(child->_GetDirectSpec(KXString(u"shape"), spec), 1);
  (void)child->childSpec.SetValueSpec(*child, Ref(part), 1);
  EXPECT_EQ(child->_GetDirectSpec(KXString(u"shape"), spec), 0);
  EXPECT_EQ(spec.Get(), link);
  EXPECT_EQ(part->_RemoveSpec(KXString(u"width"), 0), 0);
  EXPECT_EQ(part->width.GetFlags(), 0);
}

TEST_F(SpecificationTest, ListsByNameAndDelegation) {
  auto* part = new KXTestPart;
  auto* other = new KXTestOther;
  auto* member = new KXTestPart;
  auto* target = new KXTestPart;
  auto* link = new KXTestLink(SRef(target));
  Own a(part), b(other), c(member), d(target), e(link);
  (void)other->childSpec.SetValueSpec(*other, Ref(part), 1);

  // "Refs" is the part's: _AddSpec does not delegate, _InsertSpec does.
  EXPECT_EQ(other->_AddSpec(KXString(u"Refs"), SRef(member)), 1);
  EXPECT_EQ(other->_InsertSpec(KXString(u"Refs"), 0, SRef(member)), 0);
  EXPECT_EQ(part->Refs.GetCount(), 1);
  EXPECT_EQ(other->_AddSpec(KXString(u"Parts"), SRef(link)), 0);
  EXPECT_EQ(other->_AddSpec(KXString(u"Parts"), SRef()), 0);
  EXPECT_EQ(other->_AddSpec(KXString(u"Parts"), SRef(member)), 0);

  SRef spec;
  EXPECT_FAILS_WITH(other->_GetSpec(KXString(u"Parts"), 3, spec), "_GetSpec.IndexOutOfBound");
  EXPECT_EQ(other->_GetSpec(KXString(u"Parts"), 0, spec), 0);
  EXPECT_EQ(spec.Get(), link);
  KXTList<SRef> specs, direct, raw;
  EXPECT_EQ(other->_GetSpecs(KXString(u"Parts"), specs), 0);
  ASSERT_EQ(specs.count, 2);
  EXPECT_EQ(specs[0].Get(), target);
  EXPECT_EQ(other->_GetDirectSpecs(KXString(u"Parts"), direct), 0);
  EXPECT_EQ(direct[0].Get(), link);
  EXPECT_EQ(other->_GetSpecs_NoTest(KXString(u"Parts"), raw), 0);
  EXPECT_EQ(raw.count, 3);
  int count = 0;
  EXPECT_EQ(other->_GetSpecCount(KXString(u"Parts"), count), 0);
  EXPECT_EQ(count, 2);

  // Found through its link.
  int index = -1;
  EXPECT_EQ(other->ConvertSpecListContentToIndex(KXString(u"Parts"), SRef(target), index), 0);
  EXPECT_EQ(index, 0);
  SRef memberRef(member);
  EXPECT_EQ(other->_RemoveSpecInList(KXString(u"Parts"), memberRef), 0);
  EXPECT_EQ(other->_RemoveSpecInList(KXString(u"Parts"), memberRef), 1);
  EXPECT_NE(memberRef.Get(), nullptr);

  // Deleting one that the list does not hold deletes it all the same.
  auto* stranger = new KXTestPart;
  SRef strangerRef(stranger);
  EXPECT_EQ(other->_DeleteSpec(KXString(u"Parts"), strangerRef), 1);
  EXPECT_EQ(strangerRef.Get(), nullptr);

  KXTList<KXString> tags;
  tags.Add(KXString(u"a"));
  EXPECT_EQ(part->_SetStringList(KXString(u"Tags"), tags), 0);
  EXPECT_EQ(part->_AddString(KXString(u"Tags"), KXString(u"b")), 0);
  EXPECT_EQ(part->Tags.GetCount(), 2);
  EXPECT_EQ(other->_AddString(KXString(u"Tags"), KXString(u"b")), 1);  // no delegation
}

TEST_F(SpecificationTest, DyingSpecificationLeavesNoReference) {
  KXTestDocumentScope scope;
  auto* container = new KXContainer;
  auto* user = new KXTestPart;
  auto* lister = new KXTestPart;
  auto* dying = new KXTestValue(3);
  Own a(container), b(user), c(lister);
  dying->SetID(KXString(u"dying"));
  (void)container->_AddSpec(KXString(u"Specifications"), SRef(dying));
  (void)user->_SetSpec(KXString(u"width"), SRef(dying), 0);
  // A link to it comes first in the list: the link is another father, and its entry stays.
  auto* link = new KXTestLink(SRef(dying));
  Own d(link);
  (void)lister->_AddSpec(KXString(u"Parts"), SRef(link));
  (void)lister->_AddSpec(KXString(u"Parts"), SRef(dying));
  delete dying;
  EXPECT_EQ(container->Specifications.GetCount(), 0);
  EXPECT_EQ(user->width.GetFlags(), 0);
  ASSERT_EQ(lister->Parts.GetCount(), 1);
  EXPECT_EQ(lister->Parts.GetList()[0].Get(), link);
  EXPECT_EQ(scope.Document().GetObject(KXString(u"dying")).Get(), nullptr);
}

TEST_F(SpecificationTest, DefinedByCodes) {
  KXTestDocumentScope scope;
  auto* part = new KXTestPart;
  Own own(part);
  auto holders = [&] {
    int n = 0;
    for (KXInteger i = 0; i < scope.Document().GetObjects().GetCount(); ++i) {
      KXSpecification* spec = scope.Document().GetObjects().At(i).Get();
      if (spec && spec->GetType().Is(KXAttWithData::GetClassType())) ++n;
    }
    return n;
  };

  (void)part->_SetDataWithDefinedBy<double>(part->width, 4.0, 1, 0);
  EXPECT_EQ(part->width.GetFlags(), 1);
  EXPECT_EQ(holders(), 0);
  EXPECT_EQ(part->_IsDefinedBy<double>(part->width), 0);

  (void)part->_SetDataWithDefinedBy<double>(part->width, 6.0, 1, 2);
  EXPECT_EQ(part->width.GetFlags(), 3);
  EXPECT_EQ(holders(), 1);
  EXPECT_EQ(part->_IsDefinedBy<double>(part->width), 2);
  double width = 0;
  EXPECT_EQ(part->_GetDouble(KXString(u"width"), width), 0);
  EXPECT_EQ(width, 6.0);
  (void)part->_SetDataWithDefinedBy<int>(part->count, 9, 1, 1);
  EXPECT_EQ(part->_IsDefinedBy<int>(part->count), 1);
  (void)part->_SetDataWithDefinedBy<KXString>(part->title, KXString(u"t"), 1, 2);
  KXString title;
  EXPECT_EQ(part->_GetString(KXString(u"title"), title), 0);
  EXPECT_EQ(title, KXString(u"t"));

  // Model object properties go through _SetSpecManagingLink.
  auto* shape = new KXTestOther;
  Own s(shape);
  EXPECT_FAILS_WITH(part->_SetSpecManagingLink<R<KXSpecificationBase>>(part->shape, SRef(), 0, 0, 1, 0),
                    "_SetSpecManagingLink.valueNULL");
  EXPECT_EQ(part->_SetSpecManagingLink<R<KXSpecificationBase>>(part->shape, SRef(shape), 0, 1, 1, 2), 0u);
  EXPECT_EQ(shape->GetIsAggregatedBy().GetObject(), part);
  Ref definer;
  ASSERT_EQ(part->shape.GetSpecIFP(definer), 0);
  ASSERT_TRUE(definer->GetType().Is(KXAttWithDataSpec::GetClassType()));
  EXPECT_EQ(static_cast<KXAttWithDataSpec*>(definer.Get())->GetValue().Get(), shape);

  // The holders die with the owner's properties.
  EXPECT_EQ(holders(), 4);
  delete part;
  EXPECT_EQ(holders(), 0);
  // The shape was aggregated by the part, not by the holder that held it:
  // it lives on, used by nobody.
  EXPECT_NE(R<KXSpecification>(shape).Get(), nullptr);
  EXPECT_EQ(shape->GetFatherTable().GetCount(), 0);
}

TEST_F(SpecificationTest, DoublesSetThroughVariables) {
  auto* loose = new KXTestPart;  // no document, no math factory: nothing happens
  Own own0(loose);
  loose->_SetDoubleVar(KXString(u"width"), 3, 1);
  EXPECT_EQ(loose->width.GetFlags(), 0);

  KXTestDocumentScope scope;
  auto* factory = new KXTestMathFactory;
  Own own1(factory);
  scope.Document().SetMathFactory(R<KXMathFactory>(factory));
  auto* part = new KXTestPart;
  Own own2(part);
  (void)part->_SetDouble(KXString(u"width"), 1, 0);
  part->_SetDoubleVar(KXString(u"width"), 3, 1);  // the plain value becomes a new anonymous variable
  SRef variable;
  ASSERT_EQ(part->_GetSpec(KXString(u"width"), variable), 0);
  ASSERT_TRUE(variable->GetType().Is(KXVariable::GetClassType()));
  EXPECT_EQ(variable->GetIsAggregatedBy().GetObject(), part);
  double width = 0;
  EXPECT_EQ(part->_GetDouble(KXString(u"width"), width), 0);
  EXPECT_EQ(width, 3);
  part->_SetDoubleVar(KXString(u"width"), 5, 1);  // the same variable takes the value
  SRef again;
  ASSERT_EQ(part->_GetSpec(KXString(u"width"), again), 0);
  EXPECT_EQ(again.Get(), variable.Get());
  EXPECT_EQ(part->_GetDouble(KXString(u"width"), width), 0);
  EXPECT_EQ(width, 5);
  delete part;  // the aggregated variable goes with it, and leaves the factory
  EXPECT_EQ(variable.Get(), nullptr);
  EXPECT_EQ(factory->Specifications.GetCount(), 0);
}

TEST_F(SpecificationTest, ValueHoldersAndAttributes) {
  KXAttWithDataDouble d;
  KXAttWithDataInteger i;
  KXAttWithDataString s;
  KXAttWithDataSpec p;
  EXPECT_EQ(d.GetDefinedBy(), 0);
  EXPECT_EQ(d.GetValue(), 0.0);
  EXPECT_EQ(i.GetValue(), 0);
  EXPECT_EQ(s.GetValue(), KXString());
  EXPECT_EQ(p.GetValue().Get(), nullptr);
  // Defined, but by a value that delivers nothing: the class's default.
  KXTestValue off(4);
  off.active = 0;
  (void)d.value.SetValueSpec(d, Ref(&off), 1);
  EXPECT_EQ(d.GetValue(), 0.0);
  off.active = 1;
  EXPECT_EQ(d.GetValue(), 4.0);
  (void)d.value.Undefine(d, 1);

  struct Case {
    char16_t const* word;
    KXAttribute::Type type;
    KXAttribute::Unit unit;
  } const cases[] = {
      {u"Specification", KXAttribute::Specification, KXAttribute::Price},  // the unit set before stays
      {u"Double", KXAttribute::Double, KXAttribute::Price},
      {u"Integer", KXAttribute::Integer, KXAttribute::Price},
      {u"String", KXAttribute::String, KXAttribute::Price},
      {u"Triple", KXAttribute::Triple, KXAttribute::Price},
      {u"Length", KXAttribute::Double, KXAttribute::Length},
      {u"Angle", KXAttribute::Double, KXAttribute::AngleOrTime},
      {u"Time", KXAttribute::Double, KXAttribute::AngleOrTime},
      {u"Price", KXAttribute::Double, KXAttribute::Price},
      {u"Surface", KXAttribute::Double, KXAttribute::Surface},
  };
  for (Case const& c : cases) {
    KXAttribute attribute;
    attribute.unit = KXAttribute::Price;
    EXPECT_EQ(attribute.SetType(KXString(c.word)), 0) << KXTest::Utf8(KXString(c.word));
    EXPECT_EQ(attribute.type, c.type) << KXTest::Utf8(KXString(c.word));
    EXPECT_EQ(attribute.unit, c.unit) << KXTest::Utf8(KXString(c.word));
  }
  KXAttribute attribute;
  EXPECT_EQ(attribute.cardinality, 1);
  EXPECT_FAILS_WITH(attribute.SetType(KXString(u"double")), "SetType.iTypeWrong");
  EXPECT_EQ(attribute.type, KXAttribute::None);
}

TEST_F(SpecificationTest, IntrospectorQueriesAndCopyData) {
  KXSpecificationIntrospector& in = KXSpecificationIntrospector::Instance();
  KXTestValue value;  // registered, without double properties
  KXSpecificationProperty<double> const* d = nullptr;
  KXSpecificationIntrospector::Table<KXSpecificationProperty<double>> const* table = nullptr;
  EXPECT_EQ(in.GetProperty(value, KXString(u"width"), d), 1);
  ASSERT_EQ(in.GetAllProperty(value, table), 0);
  EXPECT_EQ(table->GetCount(), 0);
  KXContainer container;
  KXTestPart part;
  EXPECT_EQ(in.GetProperty(part, KXString(u"count"), d), 1);  // an integer property
  EXPECT_EQ(in.GetProperty(part, KXString(u"width"), d), 0);
  EXPECT_EQ(d, &KXTestPart::widthProperty);
  KXSpecificationPropertyList<R<KXSpecificationBase>> const* list = nullptr;
  EXPECT_EQ(in.GetPropertyList(part, KXString(u"Parts"), list), 0);
  EXPECT_EQ(in.GetPropertyList(part, KXString(u"Tags"), list), 1);

  // A class never registered has no tables.
  struct Unregistered : KXSpecification {
  } unregistered;
  EXPECT_EQ(in.GetAllProperty(unregistered, table), 1);

  // CopyData: undefined gives the source's default, a definer is shared.
  KXTestPart source, target;
  CopyData<double>(source, target, KXString(u"width"));
  EXPECT_EQ(target.width.GetFlags(), 1);
  EXPECT_EQ(target.width.GetStoredValue(), 2.5);
  CopyData<KXString>(source, target, KXString(u"title"));
  EXPECT_EQ(target.title.GetStoredValue(), KXString(u"part"));
  (void)source.count.SetValue(source, 3, 1);
  CopyData<int>(source, target, KXString(u"count"));
  EXPECT_EQ(target.count.GetStoredValue(), 3);
  KXTestValue shared(1.5);
  (void)source.width.SetValueSpec(source, Ref(&shared), 1);
  CopyData<double>(source, target, KXString(u"width"));
  Ref definer;
  ASSERT_EQ(target.width.GetSpecIFP(definer), 0);
  EXPECT_EQ(definer.Get(), &shared);
  KXTList<Ref> fathers;
  shared.GetDirectFathers(fathers);
  EXPECT_EQ(fathers.count, 2);
  (void)source.width.Undefine(source, 1);
  (void)target.width.Undefine(target, 1);
}

TEST_F(SpecificationTest, IteratorsAndTheirModes) {
  auto* part = new KXTestPart;
  auto* expression = new KXTestValue(1, KXString(u"e"));
  auto* target = new KXTestPart;
  auto* link = new KXTestLink(SRef(target));
  auto* member = new KXTestPart;
  Own a(part), b(expression), c(target), d(link), e(member);
  (void)part->_SetDouble(KXString(u"width"), 2.0, 0);
  (void)part->_SetSpec(KXString(u"title"), SRef(expression), 0);
  (void)part->_SetSpec(KXString(u"shape"), SRef(link), 0);
  (void)part->_AddSpec(KXString(u"Parts"), SRef(link));
  (void)part->_AddSpec(KXString(u"Parts"), SRef());
  (void)part->_AddSpec(KXString(u"Parts"), SRef(member));

  // Data: local values only; the expression-defined string is not one.
  KXString name;
  double width;
  KXSpecificationIteratorData<double> doubles = part->_GetAllDouble();
  ASSERT_TRUE(doubles.Next());
  EXPECT_EQ(doubles.Get(name, width), 0);
  EXPECT_EQ(name, KXString(u"width"));
  EXPECT_FALSE(doubles.Next());
  KXString text;
  KXSpecificationIteratorData<KXString> strings = part->_GetAllString();
  EXPECT_FALSE(strings.Next());
  EXPECT_EQ(strings.Get(name, text), 1);

  auto definers = [&](int mode) {
    std::vector<std::pair<KXString, KXSpecification*>> out;
    KXSpecificationIteratorSpec it = part->_GetAllSpecification(mode);
    while (it.Next()) {
      SRef spec;
      EXPECT_EQ(it.Get(name, spec), 0);
      out.emplace_back(name, spec.Get());
    }
    return out;
  };
  auto all = definers(0);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].first, KXString(u"title"));  // the string phase comes before the model object one
  EXPECT_EQ(all[1].second, link);               // a link stays a link
  EXPECT_EQ(definers(2).size(), 2u);            // undefined properties are never looked at

  auto lists = [&](int mode) {
    KXTList<SRef> parts;
    KXSpecificationIteratorSpecList it = part->_GetAllSpecList(mode);
    while (it.Next()) {
      KXTList<SRef> const& members = it.Get(name);
      if (name == u"Parts") parts = members;
    }
    return parts;
  };
  EXPECT_EQ(lists(0).count, 2);
  EXPECT_EQ(lists(2).count, 3);  // the null member too
  KXTList<SRef> followed = lists(1);
  ASSERT_EQ(followed.count, 2);
  EXPECT_EQ(followed[0].Get(), target);

  // Mode 4: deactivated ones disappear from both.
  expression->active = 0;
  EXPECT_EQ(definers(4).size(), 1u);
  expression->active = 1;
  (void)target;
  target->_invalid = 0;

  // Every list property is visited, empty or not; a data list hands out the stored list.
  KXSpecificationIteratorDataList<KXString> tagLists = part->_GetAllStringList();
  ASSERT_TRUE(tagLists.Next());
  EXPECT_EQ(tagLists.Get(name).count, 0);
  EXPECT_EQ(&tagLists.Get(name), &part->Tags.GetList());
  EXPECT_FALSE(tagLists.Next());
  KXString unchanged(u"kept");
  EXPECT_EQ(tagLists.Get(unchanged).count, 0);
  EXPECT_EQ(unchanged, KXString(u"kept"));
}

}  // namespace
