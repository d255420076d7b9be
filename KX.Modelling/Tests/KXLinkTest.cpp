// Links: paths (the walk over an ID and property names, the chain of
// fathers it leaves, the update that walks again only when something along
// the way changed, copies of paths that receive copies of their targets),
// external links, the document's container of links, and the generated
// identifiers.

#include <gtest/gtest.h>

#include <regex>

#include "KXModelTestClasses.h"
#include "KXLinkExternal.h"
#include "KXLinkManager.h"
#include "KXSpecKey.h"
#include "KXSpecPath.h"
#include "KXTestDocumentScope.h"
#include "KXTestErrors.h"
#include "KXTestText.h"
#include "KXXmlDom.h"

namespace {

typedef KXObjectDeleteHandler<KXSpecification> Own;
typedef R<KXSpecification> SRef;

/// A part that can be copied, so that a copy of a path can hold a copy of
/// its target.
class CopyablePart : public KXTestPart {
 public:
  R<KXSpecification> Duplicate(DuplicationTable& table) const override {
    auto* copy = new CopyablePart;
    copy->SetDuplicatedFrom(R<KXSpecificationBase>(this), 0);
    table.Set(SRef(const_cast<CopyablePart*>(this)), SRef(copy));
    return SRef(copy);
  }
};

class SpecPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KXTestRegisterModel();
    static bool const registered = [] {
      KXSpecificationIntrospector::Instance().RegisterSpecification(KXSpecPath::GetClassType());
      Register_KXSpecification_Callbacks(KXSpecPath::GetClassType());
      Register_KXSpecPath_Callbacks(KXSpecPath::GetClassType());
      KXSpecificationIntrospector::Instance().RegisterSpecification(KXLinkManager::GetClassType());
      Register_KXSpecification_Callbacks(KXLinkManager::GetClassType());
      Register_KXContainer_Callbacks(KXLinkManager::GetClassType());
      return true;
    }();
    (void)registered;
  }
};

/// a.shape = b, b.shape = c, and a link "ln" to a, all in the scope's
/// document.
struct Fixture {
  CopyablePart* a = new CopyablePart;
  CopyablePart* b = new CopyablePart;
  CopyablePart* c = new CopyablePart;
  KXTestLink* ln = new KXTestLink(SRef(a));
  Own oa{a}, ob{b}, oc{c}, oln{ln};
  Fixture() {
    a->SetID(u"a");
    b->SetID(u"b");
    c->SetID(u"c");
    ln->SetID(u"ln");
    EXPECT_EQ(a->_SetSpec(KXString(u"shape"), SRef(b), 0), 0);
    EXPECT_EQ(b->_SetSpec(KXString(u"shape"), SRef(c), 0), 0);
  }
};

KXSpecPath* NewPath(char16_t const* text) {
  auto* path = new KXSpecPath;
  (void)path->Setpath(KXString(text));
  return path;
}

TEST_F(SpecPathTest, WalkReachesTheLastPropertyAndChainsWhatItPassed) {
  KXTestDocumentScope scope;
  Fixture f;
  struct Case {
    char16_t const* text;
    char const* error;  // null when the walk succeeds
    int target;         // 1 a, 2 b, 3 c
    std::vector<KXSpecificationBase*> chain;
  };
  Case const cases[] = {
      {u"a", "Build.ListEmpty", 0, {}},
      {u"", "Build.ListEmpty", 0, {}},
      {u"zz->shape", "Build.specNULL", 0, {}},
      {u"a->nothing", "Build.specNULL", 0, {f.a}},
      {u"a->shape->shape->shape", "Build.specNULL", 0, {f.a, f.b, f.c}},
      {u"a->shape", nullptr, 2, {f.a}},
      {u"a->shape->shape", nullptr, 3, {f.a, f.b}},
      // A path that starts at a link starts from the link's target.
      {u"ln->shape", nullptr, 2, {f.ln}},
  };
  KXSpecification* targets[] = {nullptr, f.a, f.b, f.c};
  for (Case const& c : cases) {
    SCOPED_TRACE(KXTest::Utf8(KXString(c.text)));
    KXSpecPath* path = NewPath(c.text);
    Own own(path);
    int changed = -1;
    if (c.error) {
      EXPECT_FAILS_WITH(path->UpdateLink(changed), c.error);
      EXPECT_EQ(path->GetTarget().Get(), nullptr);
    } else {
      ASSERT_EQ(path->UpdateLink(changed), 0);
      EXPECT_EQ(changed, 1);
      EXPECT_EQ(path->GetTarget().Get(), targets[c.target]);
      EXPECT_EQ(KXTestFatherPropagate(*targets[c.target], *path), 1);
      // The same walk again changes nothing and records no father twice.
      ASSERT_EQ(path->UpdateLink(changed), 0);
      EXPECT_EQ(changed, 0);
      EXPECT_EQ(KXTestFatherCount(*targets[c.target], *path), 1);
    }
    ASSERT_EQ(path->GetChain().GetCount(), static_cast<KXInteger>(c.chain.size()));
    for (size_t i = 0; i < c.chain.size(); ++i) {
      EXPECT_EQ(path->GetChain()[i].Get(), c.chain[i]);
      EXPECT_EQ(KXTestFatherPropagate(*c.chain[i], *path), 1);
    }
  }
  // The chain members forget the path when it walks again.
  KXSpecPath* path = NewPath(u"a->shape->shape");
  Own own(path);
  int changed;
  ASSERT_EQ(path->UpdateLink(changed), 0);
  EXPECT_EQ(KXTestFatherCount(*f.b, *path), 1);
  (void)path->Setpath(KXString(u"c->shape"));
  EXPECT_FAILS_WITH(path->UpdateLink(changed), "Build.specNULL");
  EXPECT_EQ(KXTestFatherCount(*f.a, *path), 0);
  EXPECT_EQ(KXTestFatherCount(*f.b, *path), 0);
  // A failed walk keeps the previous target.
  EXPECT_EQ(path->GetTarget().Get(), f.c);
}

TEST_F(SpecPathTest, PathOutsideADocumentFails) {
  KXSpecPath* path = NewPath(u"a->shape");  // no current document
  Own own(path);
  int changed;
  EXPECT_FAILS_WITH(path->UpdateLink(changed), "Build.docNULL");
}

TEST_F(SpecPathTest, UpdateWalksAgainOnlyWhenSomethingAlongTheWayChanged) {
  KXTestDocumentScope scope;
  Fixture f;
  auto* d = new CopyablePart;
  Own od(d);
  KXSpecPath* path = NewPath(u"a->shape");
  Own own(path);
  ASSERT_EQ(path->Update(), 0);
  EXPECT_EQ(path->GetTarget().Get(), f.b);
  EXPECT_EQ(path->GetInvalid(), 0);

  // A change of the first element invalidates the path; its update walks
  // again and finds the new element.
  EXPECT_EQ(f.a->GetInvalid(), 0);
  EXPECT_EQ(KXTestFatherPropagate(*f.a, *path), 1);
  ASSERT_EQ(f.a->_SetSpec(KXString(u"shape"), SRef(d), 0), 0);
  EXPECT_NE(f.a->GetInvalid(), 0);
  EXPECT_NE(path->GetInvalid(), 0);
  ASSERT_EQ(path->Update(), 0);
  EXPECT_EQ(path->GetTarget().Get(), d);
  EXPECT_EQ(KXTestFatherCount(*f.b, *path), 0);

  // Flags of exactly 2 keep the target (no walk) but still update and build.
  {
    KXDesactiveInvalidation quiet;
    ASSERT_EQ(f.a->_SetSpec(KXString(u"shape"), SRef(f.c), 0), 0);
  }
  path->SetInvalid(2);
  d->SetInvalid(1);
  ASSERT_EQ(path->Update(), 0);
  EXPECT_EQ(path->GetTarget().Get(), d);
  EXPECT_EQ(d->GetInvalid(), 0);
  EXPECT_EQ(path->GetInvalid(), 0);
  path->SetInvalid(1);
  ASSERT_EQ(path->Update(), 0);
  EXPECT_EQ(path->GetTarget().Get(), f.c);

  // A path that never found a target fails, walked or not.
  KXSpecPath* lost = NewPath(u"a->nothing");
  Own ownLost(lost);
  EXPECT_FAILS_WITH(lost->Update(), "Build.specNULL");
  lost->SetInvalid(2);
  EXPECT_FAILS_WITH(lost->Update(), "Update._targetNULL");
}

TEST_F(SpecPathTest, CopyOfAPathHoldsACopyOfTheSourcesTarget) {
  KXTestDocumentScope scope;
  Fixture f;
  KXSpecPath* path = NewPath(u"a->shape");
  Own own(path);
  KXSpecification::DuplicationTable table;
  SRef copy = path->Duplicate(table);
  ASSERT_TRUE(copy);
  Own ownCopy(copy.Get());
  auto* copyPath = static_cast<KXSpecPath*>(copy.Get());
  int found;
  EXPECT_EQ(table.Get(SRef(path), found)->Get(), copyPath);
  EXPECT_EQ(copyPath->GetPath(), u"");
  EXPECT_EQ(copyPath->GetTarget().Get(), nullptr);

  ASSERT_EQ(copyPath->Update(), 0);
  R<KXSpecification> first = copyPath->GetTarget();
  ASSERT_TRUE(first);
  EXPECT_NE(first.Get(), f.b);
  EXPECT_EQ(first->_duplicatedFrom.Get(), f.b);
  EXPECT_EQ(path->GetTarget().Get(), nullptr);  // the source was not walked for itself
  // The copy's chain is the source's walk.
  ASSERT_EQ(copyPath->GetChain().GetCount(), 1);
  EXPECT_EQ(copyPath->GetChain()[0].Get(), f.a);

  // Walking again replaces the copied target and deletes the old copy.
  copyPath->SetInvalid(1);
  ASSERT_EQ(copyPath->Update(), 0);
  EXPECT_TRUE(copyPath->GetTarget());
  EXPECT_NE(copyPath->GetTarget().Get(), first.Get());
  EXPECT_EQ(first.Get(), nullptr);
}

TEST_F(SpecPathTest, DuplicatedFromAnswersWithAPathItselfAndWithALinksTarget) {
  KXTestDocumentScope scope;
  Fixture f;
  KXSpecPath* path = NewPath(u"a->shape");
  auto* viaPath = new KXTestPart;
  auto* viaLink = new KXTestPart;
  Own own(path), ownPath(viaPath), ownLink(viaLink);
  ASSERT_EQ(path->Update(), 0);
  viaPath->SetDuplicatedFrom(R<KXSpecificationBase>(path), 0);
  viaLink->SetDuplicatedFrom(R<KXSpecificationBase>(f.ln), 0);
  EXPECT_EQ(viaPath->GetDuplicatedFrom().Get(), path);
  EXPECT_EQ(viaLink->GetDuplicatedFrom().Get(), f.a);
}

/// An external link whose element is a child named after its URI.
class TestExternal : public KXLinkExternal {
 public:
  TestExternal() = default;
  TestExternal(KXString const& id, KXString const& uri) : KXLinkExternal(id, uri) {}
  R<KXLinkBase> GetLink(R<KXDocument> const&) const override { return R<KXLinkBase>(this); }
  int UpdateLink(int& changed) override {
    changed = 0;
    return 0;
  }
  int _overrideTargetID() override { return 1; }
  int Stream(KXXmlDom& parent) const override {
    parent.children.Add()->name = GetURI();
    return 1;  // the manager does not look at it
  }
};

TEST_F(SpecPathTest, ExternalLinksCarryTheirUri) {
  static bool const registered = [] {
    KXSpecificationIntrospector::Instance().RegisterSpecification(KXLinkExternal::GetClassType());
    Register_KXSpecification_Callbacks(KXLinkExternal::GetClassType());
    Register_KXLinkExternal_Callbacks(KXLinkExternal::GetClassType());
    return true;
  }();
  (void)registered;
  KXTestDocumentScope scope;
  TestExternal plain;
  EXPECT_EQ(plain.GetURI(), u"");
  TestExternal unnamed(KXString(), KXString(u"file:a"));
  EXPECT_EQ(unnamed._id, u"");  // an empty ID is not set
  EXPECT_EQ(unnamed.GetURI(), u"file:a");
  TestExternal named(KXString(u"x1"), KXString(u"file:b"));
  EXPECT_EQ(named.GetID(), u"x1");
  EXPECT_EQ(named.OverrideTargetID(), 1);
  // SetURI invalidates with type 128.
  named.SetInvalid(0);
  (void)named.SetURI(KXString(u"file:c"));
  EXPECT_EQ(named.GetURI(), u"file:c");
  EXPECT_EQ(named.GetInvalid(), 128);
  KXString uri;
  EXPECT_EQ(named._GetString(KXString(u"uri"), uri), 0);
  EXPECT_EQ(uri, u"file:c");
}

TEST_F(SpecPathTest, LinkManagerWritesItsLinksUnderItsLabel) {
  KXTestDocumentScope scope;
  KXLinkManager manager;
  manager.SetLabel(KXString(u"Links"));
  KXXmlDom parent;
  EXPECT_EQ(manager.Stream(parent), 0);
  EXPECT_EQ(parent.children.GetCount(), 0);  // no links, no element

  auto* first = new TestExternal(KXString(u"l1"), KXString(u"one"));
  auto* second = new TestExternal(KXString(u"l2"), KXString(u"two"));
  Own o1(first), o2(second);
  (void)manager.Specifications.AddValue(manager, R<KXSpecificationBase>(first), 1);
  (void)manager.Specifications.AddValue(manager, R<KXSpecificationBase>(second), 1);
  KXTList<SRef> links = manager.GetLinks();
  ASSERT_EQ(links.GetCount(), 2);
  EXPECT_EQ(links[0].Get(), first);
  EXPECT_EQ(links[1].Get(), second);

  EXPECT_EQ(manager.Stream(parent), 0);
  ASSERT_EQ(parent.children.GetCount(), 1);
  KXXmlDom const& element = parent.children[0];
  EXPECT_EQ(element.name, u"Links");
  ASSERT_EQ(element.children.GetCount(), 2);
  EXPECT_EQ(element.children[0].name, u"one");
  EXPECT_EQ(element.children[1].name, u"two");
}

TEST(SpecKeyTest, GeneratedIdsAreGroupsOfLowercaseHexJoinedByUnderscores) {
  std::regex const shape("[0-9a-f]{8}_[0-9a-f]{4}_[0-9a-f]{4}_[0-9a-f]{4}_[0-9a-f]{12}");
  KXString first = KXSpecKey::Create();
  EXPECT_TRUE(std::regex_match(KXTest::Utf8(first), shape)) << KXTest::Utf8(first);
  EXPECT_NE(first, KXSpecKey::Create());
}

}  // namespace
