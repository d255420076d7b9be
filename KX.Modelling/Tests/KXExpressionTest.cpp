// Formulas: the worked values of the grammar in one table, names and
// references in and outside a document, catalogue attributes and component
// options through test seams, father relations across a change of text,
// undo of a change and of a deletion, cycles, the caps on outside text, and
// the XML element.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "KXCatalogSeam.h"
#include "KXComponentSeam.h"
#include "KXConstant.h"
#include "KXExpression.h"
#include "KXIOptions.h"
#include "KXMathFactory.h"
#include "KXModelTestClasses.h"
#include "KXTestDocumentScope.h"
#include "KXTestErrors.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXTestText.h"
#include "KXValuePath.h"
#include "KXValue_CL.h"
#include "KXXmlDom.h"

namespace {

typedef KXObjectDeleteHandler<KXSpecification> Own;
typedef R<KXSpecification> SRef;

struct Result {
  double number;
  KXString text;
};

Result Evaluate(KXString const& text, KXAttribute::Type kind = KXAttribute::Double) {
  auto* expression = new KXExpression(kind, text);
  Own own(expression);
  return {expression->EvalDouble(), expression->EvalString()};
}

class ExpressionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KXTestRegisterModel();
    KXMathFactory::Initialize();
  }
};

TEST_F(ExpressionTest, WorkedValues) {
  KXTestDocumentScope scope;
  struct Case {
    char16_t const* text;
    double number;
    char16_t const* string;  // null: the number formatted
  };
  Case const cases[] = {
      {u"2+3*4", 14, nullptr},
      {u"2*3+4", 10, nullptr},
      {u"10-4-3", 3, nullptr},
      {u"8/2/2", 2, nullptr},
      {u"7%3*2", 2, nullptr},
      {u"7*3%2", 7, nullptr},
      {u"pow(2,3)", 9, nullptr},
      {u"sqrt(16)", 4, nullptr},
      {u"abs(-(5))", 5, nullptr},
      {u"-(2+3)", -5, nullptr},
      {u"-5", -5, nullptr},
      {u"3*(-2)", -6, nullptr},
      {u"3*-2", -2, nullptr},
      {u"1 + 2", 1, u"1  2"},
      {u"\"ab\"+\"cd\"", 0, u"abcd"},
      {u"\"ab\"+2", 0, nullptr},
      {u"2+\"3\"", 5, nullptr},
      {u"1<2", 1, nullptr},
      {u"2<=2", 1, nullptr},
      {u"1=1", 1, nullptr},
      {u"1==1", 1, nullptr},
      {u"1!=1", 0, nullptr},
      {u"\"a\"==\"a\"", 1, nullptr},
      {u"1&0", 0, nullptr},
      {u"0|2", 1, nullptr},
      {u"1?2:3", 2, nullptr},
      {u"0?2:3", 3, nullptr},
      {u"1?2", 0, u"Args!"},
      {u"5/0", 0, nullptr},
      {u"5%0", 0, nullptr},
      {u"7%(0-1)", 0, nullptr},
      {u"-7%3", -1, nullptr},
      {u"Pi*2", 6.283185307179586, nullptr},
      {u"0.1", 0.10000000149011612, nullptr},
      {u"+5", 5, nullptr},
      {u"+(2)", 2, u"2"},
      {u"sin(0)+cos(0)+tan(0)", 1, nullptr},
      {u"max(1,2)", 0, u"max(1,2)"},                  // no such function: a string of its own text
      {u"abs(1,2,3,-(4))", 4, nullptr},               // four arguments: slot 0 is the last
      {u"abs(1,2,3,4,5)", 0, u"abs(1,2,3,4,5)"},      // five: not a call
      {u"(1+2", 0, u"(12"},                           // unbalanced: no group, "(1" is text
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(KXTest::Utf8(c.text));
    Result r = Evaluate(KXString(c.text));
    if (std::isnan(c.number)) {
      EXPECT_TRUE(std::isnan(r.number));
    } else {
      EXPECT_EQ(r.number, c.number);
    }
    KXString expected = c.string ? KXString(c.string) : KXString::Format(c.number);
    if (KXString(c.text) == u"\"ab\"+2") expected = KXString(u"ab") + KXString::Format(2.0);
    EXPECT_EQ(r.text, expected);
  }
}

TEST_F(ExpressionTest, NamesOutsideADocumentAreText) {
  // No document: "Pi" is a string constant of its own text, and a bracket
  // is no reference.
  EXPECT_EQ(Evaluate(KXString(u"Pi*2")).number, 0);
  EXPECT_EQ(Evaluate(KXString(u"Pi")).text, u"Pi");
  EXPECT_EQ(Evaluate(KXString(u"[a]")).text, u"[a]");
}

TEST_F(ExpressionTest, NamesAndBracketsReachValues) {
  KXTestDocumentScope scope;
  auto* width = new KXConstantD;
  auto* label = new KXConstantS;
  auto* link = new KXTestLink(SRef(width));
  auto* part = new KXTestPart;
  Own o1(width), o2(label), o3(link), o4(part);
  width->SetID(u"w");
  label->SetID(u"t");
  link->SetID(u"l");
  part->SetID(u"p");
  ASSERT_EQ(width->_SetDouble(KXString(u"value"), 2.5, 0), 0);
  ASSERT_EQ(label->_SetString(KXString(u"value"), KXString(u"x"), 0), 0);
  EXPECT_EQ(Evaluate(KXString(u"w*2")).number, 5);
  EXPECT_EQ(Evaluate(KXString(u"[w]*2")).number, 5);
  EXPECT_EQ(Evaluate(KXString(u"l+1")).number, 3.5);  // a link's target
  EXPECT_EQ(Evaluate(KXString(u"t+\"y\"")).text, u"xy");
  EXPECT_EQ(Evaluate(KXString(u"p")).text, u"p");      // no value: text
  EXPECT_EQ(Evaluate(KXString(u"[p]+1")).number, 0);   // a bracket on no value: nothing

  // A bracket naming nothing makes a path value of the document, reused.
  auto* first = new KXExpression(KXAttribute::Double, KXString(u"[p->width]"));
  auto* second = new KXExpression(KXAttribute::Double, KXString(u"[p->width]+1"));
  Own o5(first), o6(second);
  EXPECT_EQ(first->EvalDouble(), 2.5);  // the part's default width
  EXPECT_EQ(second->EvalDouble(), 3.5);
  SRef path = scope.Document().GetObject(KXString(u"p->width"));
  ASSERT_TRUE(path);
  EXPECT_TRUE(path->GetType().Is(KXValuePath::GetClassType()));
  EXPECT_EQ(KXTestFatherCount(*path, *first), 1);
  EXPECT_EQ(KXTestFatherCount(*path, *second), 1);
  ASSERT_EQ(part->_SetDouble(KXString(u"width"), 9, 0), 0);  // along the path: both out of date
  EXPECT_NE(first->GetInvalid(), 0);
  EXPECT_EQ(second->EvalDouble(), 10);
  delete first;
  delete second;
  EXPECT_TRUE(SRef(path.Get()));  // the path value stays in the document
  delete path.Get();
}

TEST_F(ExpressionTest, ChangedTextKeepsTheFatherRelationsAndUndoes) {
  KXTestDocumentScope scope;
  auto* a = new KXConstantD;
  Own o1(a);
  a->SetID(u"a");
  ASSERT_EQ(a->_SetDouble(KXString(u"value"), 1, 0), 0);
  auto* expression = new KXExpression(KXAttribute::Double, KXString(u"[a]+1"));
  Own o2(expression);
  expression->SetID(u"e");
  EXPECT_EQ(expression->EvalDouble(), 2);
  EXPECT_EQ(KXTestFatherCount(*a, *expression), 1);

  KXChangeLog edits;
  KXChangeLog::SetCurrentLog(R<KXChangeLog>(&edits));
  expression->SetExpression(KXString(u"[a]+2"));
  EXPECT_EQ(KXTestFatherCount(*a, *expression), 0);  // cleaned
  EXPECT_EQ(expression->EvalDouble(), 3);
  EXPECT_EQ(KXTestFatherCount(*a, *expression), 1);  // a father again
  ASSERT_EQ(a->_SetDouble(KXString(u"value"), 5, 0), 0);
  EXPECT_NE(expression->GetInvalid(), 0);
  EXPECT_EQ(expression->EvalDouble(), 7);
  ASSERT_EQ(edits.Rollback(), 0) << KXTest::ErrorKeys();
  KXChangeLog::SetCurrentLog(R<KXChangeLog>(&scope.Log()));
  EXPECT_EQ(expression->GetExpression(), u"[a]+1");
  EXPECT_EQ(expression->EvalDouble(), 2);
  EXPECT_EQ(KXTestFatherCount(*a, *expression), 1);
  ASSERT_EQ(a->_SetDouble(KXString(u"value"), 3, 0), 0);
  EXPECT_EQ(expression->EvalDouble(), 4);
}

TEST_F(ExpressionTest, CyclesFailInsteadOfRecursing) {
  KXTestDocumentScope scope;
  auto* self = new KXExpression(KXAttribute::Double, KXString(u"[E]+1"));
  Own o1(self);
  self->SetID(u"E");
  KXError::GetLastError().Clear();
  EXPECT_EQ(self->EvalDouble(), 0);
  EXPECT_TRUE(KXTest::HasErrorKey("Eval.Cycle"));
  // Through a chain of two formulas.
  auto* x = new KXExpression(KXAttribute::Double, KXString(u"[Y]*2"));
  auto* y = new KXExpression(KXAttribute::Double, KXString(u"X+1"));
  Own o2(x), o3(y);
  x->SetID(u"X");
  y->SetID(u"Y");
  KXError::GetLastError().Clear();
  (void)x->EvalDouble();
  EXPECT_TRUE(KXTest::HasErrorKey("Eval.Cycle"));
  KXError::GetLastError().Clear();
  EXPECT_FAILS_WITH(y->Update(), "Eval.Cycle");
}

TEST_F(ExpressionTest, OutsideTextIsBounded) {
  KXTestDocumentScope scope;
  std::u16string deep = std::u16string(300, u'(') + u"1" + std::u16string(300, u')');
  std::u16string shallow = std::u16string(250, u'(') + u"1" + std::u16string(250, u')');
  std::u16string chain;
  for (int i = 0; i < 300; ++i) chain += u"1+";
  chain += u"1";
  struct Case {
    std::u16string text;
    double number;
    bool refused;
  };
  Case const cases[] = {
      {deep, 0, true},
      {shallow, 1, false},
      {chain, 0, true},
      {u"1" + std::u16string(KXExpression::kMaxLength - 1, u'0'), INFINITY, false},
      {u"1" + std::u16string(KXExpression::kMaxLength, u'0'), 0, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text.size());
    auto* expression = new KXExpression(KXAttribute::Double, KXString(c.text.c_str()));
    Own own(expression);
    KXError::GetLastError().Clear();
    EXPECT_EQ(expression->EvalDouble(), c.number);
    EXPECT_EQ(KXTest::HasErrorKey("Parse.TooComplex"), c.refused);
    if (c.refused) {
      EXPECT_EQ(expression->EvalString(), u"");
    }
  }
}

/// A catalogue whose elements are test parts holding an attribute "price".
class TestCatalog : public KXCatalogSeam {
 public:
  TestCatalog() {
    KXAttribute price;
    price.type = KXAttribute::Double;
    attributes.Set(KXString(u"width"), price);
    KXAttribute code;
    code.type = KXAttribute::String;
    attributes.Set(KXString(u"title"), code);
  }
  R<KXSpecification> GetCatalogElement(R<KXSpecification> const& spec) override { return spec; }
  KXString GetCodification(R<KXSpecification> const& element) override { return KXString(u"C-") + element->_id; }
  KXTDictionary<KXString, KXAttribute> const* GetElementAttributes(R<KXSpecification> const& spec) override {
    return spec && spec->GetType().Is(KXTestPart::GetClassType()) ? &attributes : nullptr;
  }
  R<KXExpression> GetQueryExpression(R<KXSpecification> const&) override { return R<KXExpression>(); }
  KXTDictionary<KXString, KXAttribute> attributes;
};

TEST_F(ExpressionTest, CatalogueAttributesOfTheBoundObject) {
  KXTestDocumentScope scope;
  TestCatalog catalog;
  KXCatalogSeam::Install(&catalog);
  auto* element = new KXTestPart;
  auto* child = new KXTestPart;
  Own o1(element);
  element->SetID(u"el");
  ASSERT_EQ(element->_SetDouble(KXString(u"width"), 4, 0), 0);
  ASSERT_EQ(element->_SetSpec(KXString(u"shape"), SRef(child), 0), 0);
  ASSERT_EQ(child->_SetString(KXString(u"title"), KXString(u"inner"), 0), 0);
  struct Case {
    char16_t const* text;
    double number;
    char16_t const* string;
  };
  Case const cases[] = {
      {u"[(spec:ce)->ID]", 0, u"el"},
      {u"[(spec:ce)->width]*2", 8, nullptr},
      {u"[(spec:ce)->shape->title]", 0, u"inner"},
      {u"[(spec:ce)->missing]+1", 0, nullptr},  // no definition: nothing, and nothing + 1 is nothing
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(KXTest::Utf8(c.text));
    auto* expression = new KXExpression(KXAttribute::Double, KXString(c.text));
    Own own(expression);
    EXPECT_EQ(expression->EvalDouble(), 0);  // unbound: nothing
    expression->SetSpecification(SRef(element));
    if (c.string) {
      EXPECT_EQ(expression->EvalString(), c.string);
    } else {
      EXPECT_EQ(expression->EvalDouble(), c.number);
    }
  }
  // A step that reaches nothing fails with the reason.
  auto* broken = new KXExpression(KXAttribute::Double, KXString(u"[(spec:ce)->Parts->title]"));
  Own own(broken);
  broken->SetSpecification(SRef(element));
  KXError::GetLastError().Clear();
  EXPECT_EQ(broken->EvalDouble(), 0);
  EXPECT_TRUE(KXTest::HasErrorKey("Build.specNULL"));
  KXCatalogSeam::Install(nullptr);
}

/// Variation types are test parts whose title names the attribute varied.
class TestComponents : public KXComponentSeam {
 public:
  int GetAttributeDefinition(R<KXSpecification> const& variationType, KXAttribute const*& definition) override {
    definition = variationType->_id == u"Finish" ? &spec : &number;
    return 0;
  }
  KXString GetAttribute(R<KXSpecification> const& variationType) override {
    KXString title;
    (void)variationType->_GetString(KXString(u"title"), title);
    return title;
  }
  KXAttribute number{}, spec{};
};

class TestOptions : public KXIOptions {
 public:
  int GetCatalogElement(R<KXSpecification>&) const override { return 1; }
  int GetOptionSpecification(KXString const& name, R<KXSpecification>& out) const override {
    if (name != u"finishAtt") return 1;
    out = choice;
    return 0;
  }
  int SetOptionSpecification(KXString const&, R<KXSpecification> const&) override { return 1; }
  int GetOptionDouble(KXString const& name, double& value) const override {
    if (name != u"depthAtt") return 1;
    value = 0.6;
    return 0;
  }
  int SetOptionDouble(KXString const&, double const&) override { return 1; }
  R<KXSpecification> choice;
};

TEST_F(ExpressionTest, ComponentOptionsThroughTheProvider) {
  KXTestDocumentScope scope;
  TestComponents components;
  components.number.type = KXAttribute::Double;
  components.spec.type = KXAttribute::Specification;
  KXComponentSeam::Install(&components);
  auto* depth = new KXTestPart;
  auto* finish = new KXTestPart;
  auto* oak = new KXTestPart;
  Own o1(depth), o2(finish), o3(oak);
  depth->SetID(u"Depth");
  finish->SetID(u"Finish");
  oak->SetID(u"oak");
  ASSERT_EQ(depth->_SetString(KXString(u"title"), KXString(u"depthAtt"), 0), 0);
  ASSERT_EQ(finish->_SetString(KXString(u"title"), KXString(u"finishAtt"), 0), 0);
  auto* options = new TestOptions;
  options->choice = SRef(oak);
  R<KXIOptions> provider(options);

  auto* expression = new KXExpression(KXAttribute::Double,
                                      KXString(u"[(objectOptions)->Finish]+[(objectOptions)->Depth]*10"));
  Own own(expression);
  EXPECT_EQ(expression->EvalDouble(), 0);  // unbound
  expression->SetOption(SRef(depth), provider);
  expression->SetOption(SRef(finish), provider);
  EXPECT_EQ(expression->EvalString(), KXString(u"oak") + KXString::Format(6.0));
  // Another variation type leaves the bound ones alone.
  expression->SetOption(SRef(oak), R<KXIOptions>());
  EXPECT_EQ(expression->EvalString(), KXString(u"oak") + KXString::Format(6.0));
  KXComponentSeam::Install(nullptr);
  delete options;
}

TEST_F(ExpressionTest, RecordsElementLabelsAndCopies) {
  KXTestDocumentScope scope;
  auto* factory = new KXMathFactory;
  Own own(factory);
  R<KXExpression> e = factory->CreateExpression(KXString(u"e1"), KXAttribute::Integer, KXString(u"2*3"));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->_id, u"e1");
  EXPECT_EQ(factory->Specifications.GetCount(), 1);
  R<KXExpression> anonymous = factory->CreateExpression(KXString(), KXAttribute::String, KXString(u"\"s\""));
  EXPECT_TRUE(anonymous->_id.IsEmpty());

  KXXmlDom parent;
  ASSERT_EQ(e->Stream(parent), 0);
  ASSERT_EQ(parent.children.GetCount(), 1);
  EXPECT_EQ(parent.children[0].name, u"Expression");
  EXPECT_EQ(parent.children[0].GetAttribute(KXString(u"ID")), u"e1");
  EXPECT_EQ(parent.children[0].GetAttribute(KXString(u"type")), u"integer");
  EXPECT_EQ(parent.children[0].GetAttribute(KXString(u"value")), u"2*3");

  KXSpecification::DuplicationTable table;
  SRef copy = e->Duplicate(table);
  ASSERT_TRUE(copy);
  Own ownCopy(copy.Get());
  auto* twin = static_cast<KXExpression*>(copy.Get());
  EXPECT_EQ(twin->GetExpression(), u"2*3");
  EXPECT_EQ(twin->GetAttributeType(), KXAttribute::Integer);
  EXPECT_TRUE(twin->_id.IsEmpty());
  EXPECT_EQ(twin->EvalDouble(), 6);

  int const labels = KXExpression::_KXExpressionCounter_;
  EXPECT_EQ(anonymous->GetLabel(1), KXString::GetNLS(KXString(u"Specification"), KXString(u"KXExpression")) + u"." +
                                        KXString::Format(labels + 1));

  // The record: the value's, then the text.
  KXExpression_CL item{KXString(u"KXExpression")};
  KXStreamBufferMemory memory;
  ASSERT_EQ(item.Save(R<KXObject>(e.Get()), memory), 0);
  std::string bytes(reinterpret_cast<char const*>(memory.GetBuffer()), memory.GetSize64());
  std::string const tail("\x03\x00\x00\x00\x03\x00" "2\0*\x00" "3\0", 12);
  ASSERT_GE(bytes.size(), tail.size());
  EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
  e->SetExpression(KXString(u"1"));
  KXStreamBufferConst record(reinterpret_cast<uint8_t const*>(bytes.data()), static_cast<unsigned>(bytes.size()));
  {
    KXChangeLogDisabler rollingBack;
    ASSERT_EQ(item.Rollback(record, R<KXObject>(e.Get())), 0) << KXTest::ErrorKeys();
  }
  EXPECT_EQ(e->GetExpression(), u"2*3");
  EXPECT_EQ(e->EvalDouble(), 6);
  KXStreamBufferConst shortRecord(reinterpret_cast<uint8_t const*>(bytes.data()),
                                  static_cast<unsigned>(bytes.size() - 2));
  {
    KXChangeLogDisabler rollingBack;
    EXPECT_EQ(item.Rollback(shortRecord, R<KXObject>(e.Get())), 1);
  }
  EXPECT_FAILS_WITH(item.Save(R<KXObject>(factory), memory), "KXExpression_CL.NoObjectToSave");
}

}  // namespace
