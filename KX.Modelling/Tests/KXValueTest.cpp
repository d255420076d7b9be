// Values of the model: constants, variables (setting by kind, equal values
// that change nothing, the XML element), values read along a path, triples,
// generated labels, the math factory and its named constants, and the undo
// records of values (golden bytes, the kind, refused inner records).

#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "KXConstant.h"
#include "KXModelTestClasses.h"
#include "KXModelTestRecords.h"
#include "KXStreamBufferMemory.h"
#include "KXTestDocumentScope.h"
#include "KXTestErrors.h"
#include "KXTestText.h"
#include "KXTestUtf8.h"
#include "KXTriple.h"
#include "KXValuePath.h"
#include "KXValue_CL.h"
#include "KXXmlDom.h"

namespace {

typedef KXObjectDeleteHandler<KXSpecification> Own;
typedef R<KXSpecification> SRef;

class ValueTest : public ::testing::Test {
 protected:
  void SetUp() override { KXTestRegisterModel(); }
};

TEST_F(ValueTest, ConstantsEvaluateTheirValueOrTheDefault) {
  auto* i = new KXConstantI;
  auto* d = new KXConstantD;
  auto* s = new KXConstantS;
  Own o1(i), o2(d), o3(s);
  EXPECT_EQ(i->GetAttributeType(), KXAttribute::Integer);
  EXPECT_EQ(d->GetAttributeType(), KXAttribute::Double);
  EXPECT_EQ(s->GetAttributeType(), KXAttribute::String);
  EXPECT_EQ(s->EvalString(), u"");
  EXPECT_EQ(s->EvalDouble(), 0);
  EXPECT_EQ(i->EvalString(), u"0");
  ASSERT_EQ(i->_SetInteger(KXString(u"value"), -7, 0), 0);
  ASSERT_EQ(d->_SetDouble(KXString(u"value"), 0.25, 0), 0);
  ASSERT_EQ(s->_SetString(KXString(u"value"), KXString(u"2.5"), 0), 0);
  EXPECT_EQ(i->EvalDouble(), -7);
  EXPECT_EQ(i->EvalString(), u"-7");
  EXPECT_EQ(d->EvalDouble(), 0.25);
  EXPECT_EQ(d->EvalString(), KXString::Format(0.25));
  EXPECT_EQ(s->EvalDouble(), 2.5);
  EXPECT_EQ(s->EvalString(), u"2.5");
}

TEST_F(ValueTest, VariablesStoreByKindAndIgnoreEqualValues) {
  struct Case {
    KXAttribute::Type kind;
    double set;
    double number;
    KXString text;
  };
  Case const cases[] = {
      {KXAttribute::Double, 1.25, 1.25, KXString::Format(1.25)},
      {KXAttribute::Integer, 2.9, 2, KXString::Format(2.0)},
      {KXAttribute::Integer, -2.9, -2, KXString::Format(-2.0)},
      {KXAttribute::Integer, 1e12, 2147483647, KXString::Format(2147483647.0)},  // saturates
      {KXAttribute::String, 1.5, 1.5, KXString::Format(1.5)},
      {KXAttribute::None, 3, 0, KXString()},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.set);
    auto* variable = new KXVariable(c.kind);
    Own own(variable);
    variable->SetInvalid(0);
    variable->SetValue(c.set, 0);
    EXPECT_EQ(variable->EvalDouble(), c.number);
    EXPECT_EQ(variable->EvalString(), c.text);
    EXPECT_EQ(variable->GetInvalid() != 0, c.kind != KXAttribute::None);
  }

  // 2.9 then 2.0 in an integer variable: the second changes nothing.
  auto* integer = new KXVariable(KXAttribute::Integer);
  auto* user = new KXTestPart;
  Own o1(integer), o2(user);
  integer->SetValue(2.9, 0);
  EXPECT_EQ(integer->GetVarI(), 2);
  ASSERT_EQ(user->_SetSpec(KXString(u"count"), SRef(integer), 0), 0);
  integer->SetInvalid(0);
  user->SetInvalid(0);
  integer->SetValue(2.0, 0);
  EXPECT_EQ(integer->GetInvalid(), 0);
  EXPECT_EQ(user->GetInvalid(), 0);
  integer->SetValueString(KXString(u"2"));  // equal as text too
  EXPECT_EQ(integer->GetInvalid(), 0);
  integer->SetValue(4, 0);  // a change reaches the user
  EXPECT_NE(user->GetInvalid(), 0);
  int count = 0;
  ASSERT_EQ(user->_GetInteger(KXString(u"count"), count), 0);
  EXPECT_EQ(count, 4);

  // Texts by kind.
  auto* number = new KXVariable(KXAttribute::Double);
  auto* text = new KXVariable(KXAttribute::String);
  Own o3(number), o4(text);
  number->SetValueString(KXString(u"0.5"));
  text->SetValueString(KXString(u"abc"));
  integer->SetValueString(KXString(u"12"));
  EXPECT_EQ(number->GetVarD(), 0.5);
  EXPECT_EQ(text->GetVarStr(), u"abc");
  EXPECT_EQ(integer->GetVarI(), 12);
  text->SetInvalid(0);
  text->SetValueString(KXString(u"abc"));
  EXPECT_EQ(text->GetInvalid(), 0);
}

TEST_F(ValueTest, VariableElementKeepsDoublesWholeAndLeavesTheBoundsOut) {
  struct Case {
    KXAttribute::Type kind;
    double value;
    char16_t const* type;
    char16_t const* text;
  };
  Case const cases[] = {
      {KXAttribute::Double, 0.1, u"length", u"0.1"},
      {KXAttribute::Double, 1.0 / 3, u"length", u"0.3333333333333333"},
      {KXAttribute::Double, 123456.789, u"length", u"123456.789"},
      {KXAttribute::Integer, -42, u"integer", u"-42"},
      {KXAttribute::String, 2, u"string", nullptr},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(KXTest::Utf8(c.type));
    KXTestDocumentScope scope;  // a design object, not a result
    auto* variable = new KXVariable(c.kind);
    Own own(variable);
    variable->SetID(u"v");
    variable->SetValue(c.value, 0);
    ASSERT_EQ(variable->_SetDouble(KXString(u"lower"), 5, 0), 0);  // the value lies outside: kept
    ASSERT_EQ(variable->_SetDouble(KXString(u"upper"), 6, 0), 0);
    KXXmlDom parent;
    ASSERT_EQ(variable->Stream(parent), 0);
    ASSERT_EQ(parent.children.GetCount(), 1);
    KXXmlDom const& element = parent.children[0];
    EXPECT_EQ(element.name, u"Variable");
    EXPECT_EQ(element.attributes.GetCount(), 3);
    EXPECT_EQ(element.GetAttribute(KXString(u"ID")), u"v");
    EXPECT_EQ(element.GetAttribute(KXString(u"type")), c.type);
    KXString expected = c.text ? KXString(c.text) : KXString::Format(c.value);
    EXPECT_EQ(element.GetAttribute(KXString(u"value")), expected);
    if (c.kind == KXAttribute::Double) {
      EXPECT_EQ(element.GetAttribute(KXString(u"value")).ToDouble(), c.value);
    }
    EXPECT_EQ(variable->EvalDouble(), c.kind == KXAttribute::String ? c.value : c.value);
  }
  auto* result = new KXVariable(KXAttribute::Double);  // no document: a result, not written
  Own own(result);
  KXXmlDom parent;
  ASSERT_EQ(result->Stream(parent), 0);
  EXPECT_EQ(parent.children.GetCount(), 0);
}

TEST_F(ValueTest, ValuePathsReadAlongThePath) {
  KXTestDocumentScope scope;
  auto* root = new KXTestPart;
  auto* child = new KXTestPart;
  auto* link = new KXTestLink(SRef(root));
  Own o1(root), o2(link);
  root->SetID(u"root");
  link->SetID(u"lnk");
  ASSERT_EQ(root->_SetSpec(KXString(u"shape"), SRef(child), 0), 0);
  ASSERT_EQ(child->_SetInteger(KXString(u"count"), 7, 0), 0);
  ASSERT_EQ(child->_SetDouble(KXString(u"width"), 1.5, 0), 0);
  ASSERT_EQ(child->_SetString(KXString(u"title"), KXString(u"3.25"), 0), 0);

  struct Case {
    char16_t const* path;
    KXAttribute::Type kind;
    double number;
    char16_t const* text;
    int members;
  };
  Case const cases[] = {
      {u"root->shape->count", KXAttribute::Integer, 7, u"7", 2},
      {u"lnk->shape->width", KXAttribute::Double, 1.5, nullptr, 2},  // the link, then the child
      {u"root->shape->title", KXAttribute::String, 3.25, u"3.25", 2},
      {u"root->width", KXAttribute::Double, 2.5, nullptr, 1},  // the class default
      {u"root->shape->nothing", KXAttribute::None, 0, u"", 2},  // any other kind reads nothing
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(KXTest::Utf8(c.path));
    auto* value = new KXValuePath(c.kind);
    Own own(value);
    ASSERT_EQ(value->_SetString(KXString(u"path"), KXString(c.path), 0), 0);
    ASSERT_EQ(value->Update(), 0) << KXTest::ErrorKeys();
    EXPECT_EQ(value->EvalDouble(), c.number);
    EXPECT_EQ(value->EvalString(), c.text ? KXString(c.text) : KXString::Format(c.number));
    KXTList<R<KXSpecification>> met;
    ASSERT_EQ(value->_GetSpecs_NoTest(KXString(u"Specifications"), met), 0);
    ASSERT_EQ(met.GetCount(), c.members);
    EXPECT_EQ(met[0].Get(), KXString(c.path).Get()[0] == u'l' ? static_cast<KXSpecification*>(link) : root);
  }

  // Failures keep the results of the last build.
  struct Failure {
    char16_t const* path;
    KXAttribute::Type kind;
    char const* key;
  };
  Failure const failures[] = {
      {u"root", KXAttribute::Integer, "Build.ListEmpty"},
      {u"nobody->count", KXAttribute::Integer, "Build.specNULL"},
      {u"root->missing->count", KXAttribute::Integer, "Build.specNULL"},
      {u"root->shape->missing", KXAttribute::Double, "Build.DoubleNotFound"},
      {u"root->shape->missing", KXAttribute::Integer, "Build.IntegerNotFound"},
      {u"root->shape->missing", KXAttribute::String, "Build.StringNotFound"},
  };
  for (Failure const& f : failures) {
    SCOPED_TRACE(KXTest::Utf8(f.path));
    auto* value = new KXValuePath(f.kind);
    Own own(value);
    char16_t const* good = f.kind == KXAttribute::Integer  ? u"root->shape->count"
                           : f.kind == KXAttribute::Double ? u"root->shape->width"
                                                           : u"root->shape->title";
    ASSERT_EQ(value->_SetString(KXString(u"path"), KXString(good), 0), 0);
    ASSERT_EQ(value->Update(), 0);
    double const before = value->EvalDouble();
    ASSERT_EQ(value->_SetString(KXString(u"path"), KXString(f.path), 0), 0);
    EXPECT_FAILS_WITH(value->Build(), f.key);
    EXPECT_EQ(value->EvalDouble(), before);
  }

  // A change along the path invalidates the value.
  auto* value = new KXValuePath(KXAttribute::Integer);
  Own own2(value);
  ASSERT_EQ(value->_SetString(KXString(u"path"), KXString(u"root->shape->count"), 0), 0);
  ASSERT_EQ(value->Update(), 0);
  EXPECT_EQ(value->GetInvalid(), 0);
  ASSERT_EQ(child->_SetInteger(KXString(u"count"), 8, 0), 0);
  EXPECT_NE(value->GetInvalid(), 0);
  ASSERT_EQ(value->Update(), 0);
  EXPECT_EQ(value->EvalDouble(), 8);
}

TEST_F(ValueTest, ValuePathOutsideADocumentFails) {
  auto* loose = new KXValuePath(KXAttribute::Double);
  Own own(loose);
  ASSERT_EQ(loose->_SetString(KXString(u"path"), KXString(u"root->count"), 0), 0);
  EXPECT_FAILS_WITH(loose->Build(), "Build.docNULL");
}

TEST_F(ValueTest, TriplesNarrowAndWidenTheirComponents) {
  auto* triple = new KXTriple;
  Own own(triple);
  ASSERT_EQ(triple->_SetDouble(KXString(u"x"), 0.1, 0), 0);
  ASSERT_EQ(triple->_SetDouble(KXString(u"y"), -2, 0), 0);
  EXPECT_EQ(triple->GetAsDPoint().x, 0.1);
  EXPECT_EQ(triple->GetAsDVector().y, -2);
  EXPECT_EQ(triple->GetAsDPoint().z, 0);
  EXPECT_EQ(triple->GetAsPoint().x, 0.1f);
  EXPECT_EQ(triple->GetAsVector().y, -2.0f);
  triple->SetAsPoint(KXPoint3(0.3f, 1, 2));
  EXPECT_EQ(triple->Getx(), static_cast<double>(0.3f));
  EXPECT_EQ(triple->Getz(), 2);
  triple->SetAsVector(KXVector3(4, 5, 6));
  EXPECT_EQ(triple->GetAsDVector().y, 5);
  EXPECT_EQ(triple->Build(), 0);
}

TEST_F(ValueTest, GeneratedLabelsSkipTakenIdentifiers) {
  KXTestDocumentScope scope;
  KXString base = KXString::GetNLS(KXString(u"Specification"), KXString(u"KXConstantD"));
  EXPECT_NE(base, u"KXConstantD");  // the locale has a text
  int const start = KXConstantD::_KXConstantDCounter_;
  // An object already holds the next candidate as its ID.
  auto* holder = new KXTestPart;
  Own own(holder);
  holder->SetID(base + u"." + KXString::Format(start + 1));
  KXString labels[3];
  for (KXString& label : labels) {
    auto* constant = new KXConstantD;
    Own ownConstant(constant);
    label = constant->GetLabel(1);
  }
  EXPECT_EQ(labels[0], base + u"." + KXString::Format(start + 2));
  EXPECT_EQ(labels[1], base + u"." + KXString::Format(start + 3));
  EXPECT_EQ(labels[2], base + u"." + KXString::Format(start + 4));
  // Each class counts on its own; a set label stays.
  auto* variable = new KXVariable(KXAttribute::Double);
  Own ownVariable(variable);
  int const variables = KXVariable::_KXVariableCounter_;
  EXPECT_EQ(variable->GetLabel(1),
            KXString::GetNLS(KXString(u"Specification"), KXString(u"KXVariable")) + u"." +
                KXString::Format(variables + 1));
  EXPECT_EQ(variable->GetLabel(1), variable->GetLabel(1));
}

TEST_F(ValueTest, MathFactoryMakesVariablesAndNamedConstants) {
  KXTestDocumentScope scope;
  auto* factory = new KXMathFactory;
  Own own(factory);
  R<KXVariable> named = factory->CreateVariable(KXString(u"w"), KXAttribute::Double);
  R<KXVariable> anonymous = factory->CreateVariable(KXString(), KXAttribute::String);
  ASSERT_TRUE(named && anonymous);
  EXPECT_EQ(named->_id, u"w");
  EXPECT_TRUE(anonymous->_id.IsEmpty());
  EXPECT_EQ(anonymous->GetAttributeType(), KXAttribute::String);
  EXPECT_EQ(factory->Specifications.GetCount(), 2);
  EXPECT_EQ(scope.Document().GetObject(KXString(u"w")).Get(), named.Get());

  KXMathFactory::Initialize();
  KXMathFactory::Initialize();  // once
  constexpr double pi = std::numbers::pi;
  struct Case {
    char16_t const* name;
    double value;
  } const cases[] = {{u"2Pi", 2 * pi}, {u"Pi", pi},       {u"mPi", -pi},
                     {u"Pi_2", pi / 2}, {u"mPi_2", -pi / 2}, {u"Pi_4", pi / 4}};
  for (Case const& c : cases) {
    R<KXValue> constant = KXMathFactory::GetConstant(KXString(c.name));
    ASSERT_TRUE(constant) << KXTest::Utf8(c.name);
    EXPECT_EQ(constant->EvalDouble(), c.value);
    EXPECT_EQ(constant->GetLabel(), c.name);
    EXPECT_TRUE(constant->IsResult());  // no document or log holds them
    EXPECT_FALSE(scope.Document().GetObject(KXString(c.name)));
  }
  EXPECT_FALSE(KXMathFactory::GetConstant(KXString(u"pi")));
}

TEST_F(ValueTest, ValueRecordsAppendTheKind) {
  KXTestDocumentScope scope;
  KXValue_CL item{KXString(u"KXConstantD")};
  auto* constant = new KXConstantD;
  Own own(constant);
  constant->SetID(u"c1");
  ASSERT_EQ(constant->_SetDouble(KXString(u"value"), 0.5, 0), 0);
  std::string const golden = KXTest::FromHex(
      "81031800 02000000 00000000 0000 02006300 3100 00000000 ffffffff 00000000 01000000 0500 76006100 "
      "6c007500 6500 000000000000e03f 00000000 00000000 00000000 00000000 00000000 ffffffff ffffffff "
      "00000000 02000000");
  ASSERT_EQ(golden.size(), 92u);
  std::string const saved = KXTestRecord(item, constant);
  EXPECT_EQ(KXTest::BytesHex(saved), KXTest::BytesHex(golden));

  // The kind travels in the record.
  constant->_type = KXAttribute::String;
  ASSERT_EQ(constant->_SetDouble(KXString(u"value"), 3, 0), 0);
  ASSERT_EQ(KXTestRollback(item, saved, constant), 0) << KXTest::ErrorKeys();
  EXPECT_EQ(constant->GetAttributeType(), KXAttribute::Double);
  EXPECT_EQ(constant->EvalDouble(), 0.5);

  // A record that ends after the model object's record fails and keeps the
  // kind; a refused inner record fails with its own reason.
  constant->_type = KXAttribute::String;
  EXPECT_FAILS_WITH(KXTestRollback(item, saved.substr(0, saved.size() - 4), constant), "Read.OutOfBound");
  EXPECT_EQ(constant->GetAttributeType(), KXAttribute::String);
  std::string badMagic = saved;
  badMagic[0] = 0;
  EXPECT_FAILS_WITH(KXTestRollback(item, badMagic, constant), "KXSpecification_CL.RollbackWithBadMagic");
  EXPECT_EQ(constant->GetAttributeType(), KXAttribute::String);
  for (size_t size = 0; size < saved.size(); ++size)
    EXPECT_EQ(KXTestRollback(item, saved.substr(0, size), constant), 1);

  // No object, or an object that is not a value.
  KXVariable_CL variableItem{KXString(u"KXVariable")};
  auto* part = new KXTestPart;
  Own ownPart(part);
  KXStreamBufferMemory memory;
  EXPECT_FAILS_WITH(item.Save(R<KXObject>(), memory), "KXValue_CL.NoObjectToSave");
  EXPECT_FAILS_WITH(variableItem.Save(R<KXObject>(part), memory), "KXVariable_CL.NoObjectToSave");
  EXPECT_FAILS_WITH(KXTestRollback(item, saved, nullptr), "KXValue_CL.NoObjectAtRollBack");
  EXPECT_FAILS_WITH(KXTestRollback(variableItem, saved, part), "KXVariable_CL.NoObjectAtRollBack");
}

TEST_F(ValueTest, TheChangeLogUsesTheValueItemsAndUndoesChanges) {
  KXTestDocumentScope scope;
  auto* variable = new KXVariable(KXAttribute::Integer);
  auto* user = new KXTestPart;
  Own o1(variable), o2(user);
  variable->SetID(u"v");
  variable->SetValue(3, 0);
  ASSERT_EQ(user->_SetSpec(KXString(u"count"), SRef(variable), 0), 0);
  R<KXChangeLogItem> found = KXChangeLog::FindItem(variable);
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->GetType().Is(KXVariable_CL::GetClassType()));
  auto* constant = new KXConstantS;
  Own o3(constant);
  found = KXChangeLog::FindItem(constant);
  ASSERT_TRUE(found);
  EXPECT_EQ(&found->GetType(), &KXValue_CL::GetClassType());

  KXChangeLog edits;
  KXChangeLog::SetCurrentLog(R<KXChangeLog>(&edits));
  variable->SetValue(9, 0);
  variable->_type = KXAttribute::Double;  // only a record brings a kind back
  ASSERT_EQ(edits.Rollback(), 0) << KXTest::ErrorKeys();
  KXChangeLog::SetCurrentLog(R<KXChangeLog>(&scope.Log()));
  EXPECT_EQ(variable->GetVarI(), 3);
  int count = 0;
  ASSERT_EQ(user->_GetInteger(KXString(u"count"), count), 0);
  EXPECT_EQ(count, 3);
}

}  // namespace
