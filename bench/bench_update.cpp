// Update of a three-level tree (a root, N middle elements in its list, one
// leaf under each): every element out of date, then the root's update. The
// time for 2N over the time for N stays near 2 when the update is linear.

#include <benchmark/benchmark.h>

#include <vector>

#include "KXModelObject.h"
#include "KXModelObjectIntrospector.h"

namespace {

class TreeNode : public KXSpecification {
  KX_DECLARE_TYPE()

 public:
  SpecProperty::KXInstance leaf;
  SpecListProperty::KXInstance Children;
  R<KXSpecification> GetleafDefault() const { return R<KXSpecification>(); }
  static SpecProperty const leafProperty;
  static SpecListProperty const ChildrenProperty;
  int Build() override { return 0; }
};

KX_DEFINE_TYPE(TreeNode, KXSpecification)

KXSpecification::SpecProperty::KXInstance& AccessLeaf(KXSpecificationBase& o) {
  return static_cast<TreeNode&>(o).leaf;
}
KXSpecification::SpecListProperty::KXInstance& AccessChildren(KXSpecificationBase& o) {
  return static_cast<TreeNode&>(o).Children;
}
KXSpecification::SpecProperty const TreeNode::leafProperty(&AccessLeaf, 1, &TreeNode::GetleafDefault);
KXSpecification::SpecListProperty const TreeNode::ChildrenProperty(&AccessChildren, 1);

void Register() {
  static bool const done = [] {
    KXSpecificationIntrospector& in = KXSpecificationIntrospector::Instance();
    KXType const& type = TreeNode::GetClassType();
    in.RegisterSpecification(type);
    Register_KXSpecification_Callbacks(type);
    in.AddProperty(type, KXString(u"leaf"), TreeNode::leafProperty);
    in.AddProperty(type, KXString(u"Children"), TreeNode::ChildrenProperty);
    return true;
  }();
  (void)done;
}

void BM_UpdateTree(benchmark::State& state) {
  Register();
  int const n = static_cast<int>(state.range(0));
  std::vector<TreeNode*> all;
  auto* root = new TreeNode;  // no document: results, never logged
  all.push_back(root);
  for (int i = 0; i < n; ++i) {
    auto* middle = new TreeNode;
    auto* leaf = new TreeNode;
    (void)middle->_SetSpec(KXString(u"leaf"), R<KXSpecification>(leaf), 0);
    (void)root->_AddSpec(KXString(u"Children"), R<KXSpecification>(middle));
    all.push_back(middle);
    all.push_back(leaf);
  }
  for (auto _ : state) {
    state.PauseTiming();
    for (TreeNode* node : all) node->SetInvalid(1);
    state.ResumeTiming();
    if (root->Update()) state.SkipWithError("Update failed");
  }
  for (TreeNode* node : all) delete node;
}
BENCHMARK(BM_UpdateTree)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
