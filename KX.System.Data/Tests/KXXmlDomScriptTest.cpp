// The script twin of the XML element: ownership of children, Finalize, and
// the conversions in both directions.

#include <gtest/gtest.h>

#include "KXXmlDomScript.h"

namespace {

KXXmlDom SampleDom() {
  KXXmlDom dom;
  dom.name = u"root";
  dom.text = u"t";
  dom.attributes.Set(u"x", u"1");
  KXXmlDom* a = dom.children.Add();
  a->name = u"a";
  a->SetChildAttr(u"leaf", u"deep");
  KXXmlDom* b = dom.children.Add();
  b->name = u"b";
  b->attributes.Set(u"y", u"2");
  return dom;
}

void ExpectSameDom(KXXmlDom const& a, KXXmlDom const& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.text, b.text);
  ASSERT_EQ(a.attributes.GetCount(), b.attributes.GetCount());
  for (KXInteger i = 0; i < a.attributes.GetCount(); ++i)
    EXPECT_EQ(b.GetAttribute(a.attributes.KeyAt(i)), a.attributes.ValueAt(i));
  ASSERT_EQ(a.children.count, b.children.count);
  for (KXInteger i = 0; i < a.children.count; ++i) ExpectSameDom(a.children[i], b.children[i]);
}

TEST(KXXmlDomScript, ConvertRoundTrip) {
  KXXmlDom dom = SampleDom();
  R<KXXmlDomScript> root;
  ASSERT_EQ(KXXmlDomScript::Convert(dom, root), 0);
  ASSERT_TRUE(root != nullptr);
  EXPECT_TRUE(root->parent == nullptr);
  ASSERT_EQ(root->children.count, 2);
  EXPECT_EQ(root->children[0]->parent.Get(), root.Get());
  EXPECT_EQ(root->children[0]->children[0]->parent.Get(), root->children[0].Get());

  KXXmlDom back;
  back.name = u"stale";
  back.children.Add()->name = u"stale";
  ASSERT_EQ(KXXmlDomScript::Convert(root, back), 0);
  ExpectSameDom(dom, back);
  delete root.Get();
}

TEST(KXXmlDomScript, ConvertOfNullOrDeletedGivesEmptyElement) {
  KXXmlDom dom = SampleDom();
  ASSERT_EQ(KXXmlDomScript::Convert(R<KXXmlDomScript>(), dom), 0);
  EXPECT_TRUE(!dom.name);
  EXPECT_EQ(dom.children.count, 0);

  R<KXXmlDomScript> root;
  (void)KXXmlDomScript::Convert(SampleDom(), root);
  R<KXXmlDomScript> child = root->children[1];
  delete child.Get();  // the parent's reference now reads null
  ASSERT_EQ(KXXmlDomScript::Convert(root, dom), 0);
  ASSERT_EQ(dom.children.count, 2);
  EXPECT_TRUE(!dom.children[1].name);
  delete root.Get();
}

TEST(KXXmlDomScript, DeletingARootDeletesItsChildren) {
  R<KXXmlDomScript> root;
  (void)KXXmlDomScript::Convert(SampleDom(), root);
  R<KXXmlDomScript> child = root->children[0];
  R<KXXmlDomScript> grandchild = child->children[0];
  delete root.Get();
  EXPECT_TRUE(root == nullptr);
  EXPECT_TRUE(child == nullptr);
  EXPECT_TRUE(grandchild == nullptr);
}

TEST(KXXmlDomScript, FinalizeDeletesOnlyRoots) {
  KXXmlDomScript* root = new KXXmlDomScript;
  R<KXXmlDomScript> rootRef(root);
  R<KXXmlDomScript> child;
  ASSERT_EQ(root->AddXmlDom(child), 0);
  (void)child->SetTag(u"made");
  (void)root->SetChildAttr(u"named", u"value");

  // The script drops its handle on the child: the child stays in the tree.
  child->Finalize();
  ASSERT_TRUE(child != nullptr);
  R<KXXmlDomScript> named = root->children[1];
  named->Finalize();
  ASSERT_TRUE(named != nullptr);
  EXPECT_EQ(named->parent.Get(), root);

  KXXmlDom dom;
  (void)KXXmlDomScript::Convert(rootRef, dom);
  ASSERT_EQ(dom.children.count, 2);
  EXPECT_EQ(dom.children[0].name, u"made");
  EXPECT_EQ(dom.GetChildAttr(u"named"), u"value");

  root->Finalize();
  EXPECT_TRUE(rootRef == nullptr);
  EXPECT_TRUE(child == nullptr);
}

TEST(KXXmlDomScript, Accessors) {
  KXXmlDomScript node;
  (void)node.SetTag(u"t");
  (void)node.SetText(u"body");
  (void)node.SetAttribute(u"a", u"1");
  (void)node.SetAttribute(u"a", u"2");
  KXString value(u"unchanged");
  (void)node.GetChildAttr(u"missing", value);
  EXPECT_EQ(value, u"unchanged");
  (void)node.SetChildAttr(u"c", u"x");
  (void)node.SetChildAttr(u"c", u"y");
  (void)node.GetChildAttr(u"c", value);
  EXPECT_EQ(value, u"y");
  (void)node.GetAttribute(u"a", value);
  EXPECT_EQ(value, u"2");
  (void)node.GetAttribute(u"none", value);
  EXPECT_TRUE(value.IsEmpty());
  KXTList<R<KXObject>> list;
  (void)node.GetChildren(list);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list[0].GetObject(), node.children[0].Get());
  EXPECT_EQ(KXXmlDomScript::GetClassType().GetName(), u"KXXmlDomScript");
  EXPECT_EQ(&node.GetType(), &KXXmlDomScript::GetClassType());
}

}  // namespace
