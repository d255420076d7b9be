// The XML element: child lookups by name and path, integer children, and
// deep copies.

#include <gtest/gtest.h>

#include "KXXmlDom.h"

namespace {

TEST(KXXmlDom, SetChildAttrAppendsOnceThenChangesText) {
  KXXmlDom dom;
  dom.SetChildAttr(u"Name", u"first");
  dom.SetChildAttr(u"Name", u"second");
  ASSERT_EQ(dom.children.count, 1);
  EXPECT_EQ(dom.children[0].name, u"Name");
  EXPECT_EQ(dom.children[0].text, u"second");
  EXPECT_EQ(dom.children[0].attributes.GetCount(), 0);
  EXPECT_EQ(dom.children[0].children.count, 0);
}

TEST(KXXmlDom, LookupsTakeTheFirstChildOfTheName) {
  KXXmlDom dom;
  KXXmlDom* a = dom.children.Add();
  a->name = u"A";
  a->text = u"one";
  KXXmlDom* b = a->children.Add();
  b->name = u"B";
  b->text = u"inner";
  KXXmlDom* a2 = dom.children.Add();
  a2->name = u"A";
  a2->text = u"two";

  EXPECT_EQ(dom.GetChildAttr(u"A"), u"one");
  EXPECT_TRUE(!dom.GetChildAttr(u"C"));

  struct Case {
    char16_t const* path;
    char16_t const* text;  // null: the null string
  } const cases[] = {
      {u"A", u"one"}, {u"A/B", u"inner"}, {u"A/C", nullptr}, {u"C/B", nullptr}, {u"", nullptr}, {u"A/B/C", nullptr},
  };
  for (Case const& c : cases) {
    KXString got = dom.GetChildPathAttr(c.path);
    if (c.text)
      EXPECT_EQ(got, c.text) << KXString::UTF8(KXString(c.path)).Get();
    else
      EXPECT_TRUE(!got) << KXString::UTF8(KXString(c.path)).Get();
  }
}

TEST(KXXmlDom, IntegerChildIsItsDecimalText) {
  KXXmlDom dom;
  AddXmlDomChild(dom, u"Count", 1234);
  AddXmlDomChild(dom, u"Offset", -56);
  EXPECT_EQ(dom.GetChildAttr(u"Count"), u"1234");
  EXPECT_EQ(dom.GetChildAttr(u"Offset"), u"-56");
}

TEST(KXXmlDom, CopyIsDeep) {
  KXXmlDom original;
  original.name = u"root";
  original.attributes.Set(u"k", u"v");
  KXXmlDom* child = original.children.Add();
  child->name = u"child";
  child->SetChildAttr(u"grandchild", u"old");

  KXXmlDom copy(original);
  copy.children[0].children[0].text = u"new";
  copy.children[0].children[0].attributes.Set(u"added", u"1");
  copy.attributes.Set(u"k", u"changed");

  EXPECT_EQ(original.GetChildPathAttr(u"child/grandchild"), u"old");
  EXPECT_EQ(original.children[0].children[0].attributes.GetCount(), 0);
  EXPECT_EQ(original.GetAttribute(u"k"), u"v");
  EXPECT_EQ(copy.GetChildPathAttr(u"child/grandchild"), u"new");

  KXXmlDom assigned;
  assigned = original;
  original.children[0].name = u"renamed";
  EXPECT_EQ(assigned.children[0].name, u"child");
}

}  // namespace
