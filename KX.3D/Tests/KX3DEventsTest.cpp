// The scene-change switchboard: one event source per kind, made by the first
// listener of that kind, every kind sending "KX3DEvents::Modified" with the
// changed object; listeners in registration order; the occurrence box that
// lives only during the call.

#include <gtest/gtest.h>

#include "KX3DEvents.h"
#include "KX3DGeometry.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DOccurenceBox.h"
#include "KX3DGroupLoader.h"
#include "KX3DTestKit.h"

namespace {

/// A reference typed as a class of a later module (a scene, a cell manager),
/// to a plain object standing in for it: the switchboard only passes it on.
template <class T>
R<T> As(KXObject* object) {
  R<T> r;
  r.SetObject(object);
  return r;
}

KXEventSource::Function const kOnModified = KXEventSource::Fn(&KXTestListener::OnModified);

/// Keeps the box it receives and a copy of its occurrence, and notes the
/// order in which the keepers were called.
struct Keeper : KXTestListener {
  void OnOccurence(R<KXObject> const& sender, KXEvent const& event, R<KXObject> const& argument) {
    OnModified(sender, event, argument);
    box = argument;
    if (auto* b = static_cast<KX3DOccurenceBox*>(argument.Get())) copy = b->occurence;
    order.push_back(this);
  }
  R<KXObject> box;
  KX3DOccurence copy;
  static inline std::vector<Keeper*> order;
};

TEST(KX3DEventsTest, EachKindReachesOnlyItsOwnListeners) {
  EXPECT_NE(KXEvent::GetEvents().GetCount(), 0);
  int found;
  EXPECT_EQ(*KXEvent::GetEvents().Get(KXString(u"KX3DEvents::Modified"), found), KX3DEvents::Modified);
  EXPECT_TRUE(found);

  KX3DGroup group;
  KX3DMaterial material;
  KX3DGeometry geometry;
  KX3DGroupLoader loader;
  KXObject scene, cells;
  struct Kind {
    char const* name;
    KXPointer kind;
    void (*notify)(KXObject*);
    KXObject* argument;
  } const kinds[] = {
      {"scene", KX3DEvents::Kind(&KX3DEvents::ModifiedScene),
       [](KXObject* o) { KX3DEvents::ModifiedScene(As<KX3DScene>(o)); }, &scene},
      {"graph", KX3DEvents::Kind(&KX3DEvents::ModifiedGraph),
       [](KXObject* o) { KX3DEvents::ModifiedGraph(As<KX3DScene>(o)); }, &scene},
      {"lights", KX3DEvents::Kind(&KX3DEvents::ModifiedLights),
       [](KXObject* o) { KX3DEvents::ModifiedLights(As<KX3DScene>(o)); }, &scene},
      {"cells", KX3DEvents::Kind(&KX3DEvents::ModifiedCells),
       [](KXObject* o) { KX3DEvents::ModifiedCells(As<KX3DCellManager>(o)); }, &cells},
      {"assembly", KX3DEvents::Kind(&KX3DEvents::ModifiedAssembly),
       [](KXObject* o) { KX3DEvents::ModifiedAssembly(As<KX3DGroup>(o)); }, &group},
      {"material", KX3DEvents::Kind(&KX3DEvents::ModifiedMaterial),
       [](KXObject* o) { KX3DEvents::ModifiedMaterial(As<KX3DMaterial>(o)); }, &material},
      {"geometry", KX3DEvents::Kind(&KX3DEvents::ModifiedGeometry),
       [](KXObject* o) { KX3DEvents::ModifiedGeometry(As<KX3DGeometry>(o)); }, &geometry},
      {"loaded", KX3DEvents::Kind(&KX3DEvents::LoadedGroup),
       [](KXObject* o) { KX3DEvents::LoadedGroup(As<::KX3DGroupLoader>(o)); }, &loader},
  };
  constexpr int n = sizeof kinds / sizeof kinds[0];
  KXTestListener listeners[n];
  KXEventSource::CallbackID ids[n];
  for (int i = 0; i < n; ++i) ids[i] = KX3DEvents::AddCallback(R<KXObject>(&listeners[i]), kinds[i].kind, kOnModified);

  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(kinds[i].name);
    kinds[i].notify(kinds[i].argument);
    for (int j = 0; j < n; ++j) {
      if (j != i) {
        EXPECT_TRUE(listeners[j].seen.empty()) << kinds[j].name;
        continue;
      }
      ASSERT_EQ(listeners[i].seen.size(), 1u);
      EXPECT_EQ(listeners[i].seen[0], kinds[i].argument);
      EXPECT_EQ(listeners[i].events[0], KX3DEvents::Modified);
      EXPECT_EQ(listeners[i].senders[0], KX3DEvents::_GetEventSources().Get(kinds[i].kind).Get());
    }
    listeners[i].seen.clear();
  }
  for (int i = 0; i < n; ++i) KX3DEvents::_GetEventSources().Get(kinds[i].kind)->RemoveCallback(ids[i]);
}

TEST(KX3DEventsTest, AKindWithoutListenersHasNoSource) {
  // Sources live as long as the process: a source that an earlier test of
  // this program made for the kind is set aside during the call and put back.
  auto& sources = KX3DEvents::_GetEventSources();
  KXPointer const kind = KX3DEvents::Kind(&KX3DEvents::ModifiedOccurence);
  int found;
  R<KXEventSource> const earlier = *sources.Get(kind, found);
  sources.Remove(kind);
  KX3DOccurence occurence;
  KX3DEvents::ModifiedOccurence(occurence);
  EXPECT_FALSE(sources.Contains(kind));
  if (found) sources.Set(kind, earlier);
}

TEST(KX3DEventsTest, ListenersRunInOrderAndTheBoxEndsWithTheCall) {
  Keeper first, second;
  KXPointer const kind = KX3DEvents::Kind(&KX3DEvents::ModifiedOccurence);
  auto const function = KXEventSource::Fn(&Keeper::OnOccurence);
  KXEventSource::CallbackID const a = KX3DEvents::AddCallback(R<KXObject>(&first), kind, function);
  KXEventSource::CallbackID const b = KX3DEvents::AddCallback(R<KXObject>(&second), kind, function);

  KX3DGroup root;
  KX3DOccurence occurence = KX3DOccurence::Get(R<KX3DObject>(&root));
  ASSERT_EQ(occurence.Push(4), 0);
  ASSERT_EQ(occurence.Push(2), 0);
  KX3DEvents::ModifiedOccurence(occurence);

  EXPECT_EQ(Keeper::order, (std::vector<Keeper*>{&first, &second}));
  EXPECT_EQ(first.box.Get(), nullptr);  // the box was gone when the call returned
  EXPECT_EQ(first.copy != occurence, 0);
  EXPECT_EQ(first.copy.path[1], 2);
  ASSERT_EQ(first.seen.size(), 1u);
  EXPECT_NE(first.seen[0], nullptr);
  KX3DEvents::_GetEventSources().Get(kind)->RemoveCallback(a);
  KX3DEvents::_GetEventSources().Get(kind)->RemoveCallback(b);
}

}  // namespace
