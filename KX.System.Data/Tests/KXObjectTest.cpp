// Objects, their pooled control blocks and the three kinds of references.

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "KXObject.h"
#include "KXType.h"

namespace {

int gDeleted = 0;

class KXObjectTestAnimal : public KXObject {
  KX_DECLARE_TYPE()

 public:
  ~KXObjectTestAnimal() override { ++gDeleted; }
  int legs = 4;
};
KX_DEFINE_TYPE(KXObjectTestAnimal, KXObject)

class KXObjectTestDog : public KXObjectTestAnimal {
  KX_DECLARE_TYPE()
};
KX_DEFINE_TYPE(KXObjectTestDog, KXObjectTestAnimal)

class KXObjectTestCar : public KXObject {
  KX_DECLARE_TYPE()
};
KX_DEFINE_TYPE(KXObjectTestCar, KXObject)

class KXObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { gDeleted = 0; }
};

// The block the pool hands out next: taken and returned at once, it goes
// back to the head of the free list, where the next New finds it again.
KXObjectWeakRef* PeekNextBlock() {
  KXObjectWeakRef* block = KXObjectWeakRef::New(nullptr);
  KXObjectWeakRef::Free(block);
  return block;
}

TEST_F(KXObjectTest, EveryReferenceReadsNullOnceTheObjectIsDeleted) {
  auto* dog = new KXObjectTestDog;
  R<KXObjectTestDog> asDog(dog);
  R<KXObjectTestAnimal> asAnimal(asDog);
  R<KXObject> asObject(dog);
  KXObjectRefBase untyped(dog);
  R<KXObjectTestDog> copy(asDog);
  EXPECT_EQ(asDog.Get(), dog);
  EXPECT_EQ(asAnimal->legs, 4);
  EXPECT_EQ(asObject.Get(), dog);
  EXPECT_EQ(untyped.GetObject(), dog);
  EXPECT_EQ(copy._ref, asDog._ref) << "copies share one control block";

  KXObjectWeakRef* block = dog->_weakRef;
  delete dog;
  EXPECT_EQ(gDeleted, 1);
  EXPECT_EQ(asDog.Get(), nullptr);
  EXPECT_EQ(asAnimal.Get(), nullptr);
  EXPECT_EQ(asObject.Get(), nullptr);
  EXPECT_EQ(untyped.GetObject(), nullptr);
  EXPECT_EQ(copy.Get(), nullptr);
  EXPECT_TRUE(asDog == nullptr);
  EXPECT_EQ(block->_object, nullptr);
  EXPECT_EQ(block->_refs, 5) << "the five references still hold the block";

  // A reference taken from a reference to a deleted object shares the
  // block; one made from its (null) object has none.
  KXObjectRefBase shared(asDog);
  EXPECT_EQ(shared._ref, block);
  R<KXObjectTestAnimal> fromObject(static_cast<KXObjectRefBase const&>(asDog));
  EXPECT_EQ(fromObject._ref, nullptr);
}

TEST_F(KXObjectTest, BlockIsMadeOnFirstReferenceKeptByTheObjectAndFreedAfterDeletion) {
  auto* animal = new KXObjectTestAnimal;
  EXPECT_EQ(animal->_weakRef, nullptr) << "an unreferenced object has no block";
  {
    R<KXObjectTestAnimal> first(animal);
    ASSERT_NE(animal->_weakRef, nullptr);
    EXPECT_EQ(animal->_weakRef->_refs, 2);
    EXPECT_EQ(animal->_weakRef->_strong, 0);
  }
  KXObjectWeakRef* block = animal->_weakRef;
  ASSERT_NE(block, nullptr) << "the object keeps its block after its references go";
  EXPECT_EQ(block->_refs, 1);
  EXPECT_EQ(block->_object, animal);
  {
    R<KXObjectTestAnimal> second(animal);
    EXPECT_EQ(second._ref, block) << "a later reference reuses the block";
  }
  delete animal;
  EXPECT_EQ(PeekNextBlock(), block) << "deleting the object returned its block to the pool";
}

TEST_F(KXObjectTest, ReassigningAReferenceToWhatItSharesChangesNoCount) {
  auto* animal = new KXObjectTestAnimal;
  R<KXObjectTestAnimal> a(animal);
  R<KXObjectTestAnimal> b(a);
  KXObjectWeakRef* block = a._ref;
  ASSERT_EQ(block->_refs, 3);
  R<KXObjectTestAnimal>& sameA = a;
  a = b;
  a = sameA;
  a.SetObject(static_cast<KXObjectRefBase const&>(b));
  a = animal;
  EXPECT_EQ(block->_refs, 3);
  EXPECT_EQ(a._ref, block);

  KXObjectCounterHandler<KXObjectTestAnimal> owner(animal);
  KXObjectCounterHandler<KXObjectTestAnimal> other(owner);
  KXObjectCounterHandler<KXObjectTestAnimal>& sameOwner = owner;
  owner = other;
  owner = sameOwner;
  EXPECT_EQ(block->_strong, 2);
  EXPECT_EQ(block->_refs, 5);
  EXPECT_EQ(gDeleted, 0);
}

TEST_F(KXObjectTest, SettingANullObjectReleasesABlockWhoseObjectIsGone) {
  auto* animal = new KXObjectTestAnimal;
  R<KXObjectTestAnimal> r(animal);
  KXObjectWeakRef* block = r._ref;
  delete animal;
  ASSERT_EQ(r._ref, block);
  r.SetObject(static_cast<KXObject const*>(nullptr));
  EXPECT_EQ(r._ref, nullptr);
  EXPECT_EQ(PeekNextBlock(), block);
}

TEST_F(KXObjectTest, MovedReferencesHandTheirBlockOver) {
  auto* animal = new KXObjectTestAnimal;
  R<KXObjectTestAnimal> a(animal);
  KXObjectWeakRef* block = a._ref;
  R<KXObjectTestAnimal> b(std::move(a));
  EXPECT_EQ(a._ref, nullptr);
  EXPECT_EQ(b._ref, block);
  EXPECT_EQ(block->_refs, 2);
  R<KXObjectTestAnimal> c;
  c = std::move(b);
  EXPECT_EQ(c._ref, block);
  EXPECT_EQ(block->_refs, 2);
  delete animal;
}

TEST_F(KXObjectTest, LastCountedOwnerDeletesTheObject) {
  auto* animal = new KXObjectTestAnimal;
  R<KXObjectTestAnimal> watcher(animal);
  auto* first = new KXObjectCounterHandler<KXObjectTestAnimal>(animal);
  auto* second = new KXObjectCounterHandler<KXObjectTestAnimal>(watcher);
  EXPECT_EQ(watcher._ref->_strong, 2);
  delete first;
  EXPECT_EQ(gDeleted, 0);
  EXPECT_EQ(watcher.Get(), animal);
  delete second;
  EXPECT_EQ(gDeleted, 1);
  EXPECT_EQ(watcher.Get(), nullptr);
  EXPECT_EQ(watcher._ref->_refs, 1) << "only the watcher still holds the block";
}

TEST_F(KXObjectTest, OwnersOfAnExplicitlyDeletedObjectDeleteNothingMore) {
  auto* animal = new KXObjectTestAnimal;
  KXObjectWeakRef* block;
  {
    KXObjectCounterHandler<KXObjectTestAnimal> owner(animal);
    KXObjectDeleteHandler<KXObjectTestAnimal> scope(animal);
    block = animal->_weakRef;
    delete animal;
    EXPECT_EQ(gDeleted, 1);
    EXPECT_EQ(owner.Get(), nullptr);
    EXPECT_EQ(scope.Get(), nullptr);
    EXPECT_EQ(block->_strong, 1);
    EXPECT_EQ(block->_refs, 2);
  }
  EXPECT_EQ(gDeleted, 1);
  EXPECT_EQ(PeekNextBlock(), block) << "the last owner freed the block";

  // A counted owner made from a reference to a deleted object holds nothing.
  auto* other = new KXObjectTestAnimal;
  R<KXObjectTestAnimal> stale(other);
  delete other;
  {
    KXObjectCounterHandler<KXObjectTestAnimal> late(stale);
    EXPECT_EQ(late.Get(), nullptr);
  }
  EXPECT_EQ(gDeleted, 2);
}

TEST_F(KXObjectTest, CounterHandlerSetToTheObjectItHoldsKeepsIt) {
  auto* animal = new KXObjectTestAnimal;
  KXObjectCounterHandler<KXObjectTestAnimal> owner(animal);
  KXObjectWeakRef* block = owner.SetObject(animal);
  owner = animal;
  EXPECT_EQ(gDeleted, 0);
  EXPECT_EQ(owner.Get(), animal);
  EXPECT_EQ(block->_strong, 1);
  EXPECT_EQ(block->_refs, 2);

  // Setting another object drops (and deletes) the first one.
  auto* dog = new KXObjectTestDog;
  owner.SetObject(dog);
  EXPECT_EQ(gDeleted, 1);
  EXPECT_EQ(owner.Get(), dog);
  owner.SetObject(nullptr);
  EXPECT_EQ(gDeleted, 2);
  EXPECT_EQ(owner.Get(), nullptr);
}

TEST_F(KXObjectTest, DeleteHandlerDeletesAtScopeEnd) {
  auto* animal = new KXObjectTestAnimal;
  R<KXObjectTestAnimal> watcher(animal);
  {
    KXObjectDeleteHandler<KXObjectTestAnimal> scope(animal);
    EXPECT_EQ(scope->legs, 4);
    EXPECT_EQ(watcher._ref->_strong, 0) << "a scope owner does not count as a strong owner";
  }
  EXPECT_EQ(gDeleted, 1);
  EXPECT_EQ(watcher.Get(), nullptr);
  { KXObjectDeleteHandler<KXObjectTestAnimal> empty; }
  EXPECT_EQ(gDeleted, 1);
}

TEST_F(KXObjectTest, SafeSetTakesOnlyObjectsOfTheWantedClass) {
  auto* dog = new KXObjectTestDog;
  auto* animal = new KXObjectTestAnimal;
  auto* car = new KXObjectTestCar;
  auto* gone = new KXObjectTestDog;
  R<KXObject> goneRef(gone);
  delete gone;

  struct Case {
    char const* what;
    KXObject const* object;
    bool taken;
  } const cases[] = {
      {"same class", dog, true},
      {"ancestor class into a derived reference", animal, false},
      {"unrelated class", car, false},
      {"null", nullptr, false},
  };
  for (Case const& c : cases) {
    R<KXObjectTestDog> r(dog);
    r.SafeSet(c.object);
    EXPECT_EQ(r.Get(), c.taken ? c.object : nullptr) << c.what;
    R<KXObjectTestDog> viaRef(dog);
    viaRef.SafeSet(R<KXObject>(c.object));
    EXPECT_EQ(viaRef.Get(), c.taken ? c.object : nullptr) << c.what;
  }
  R<KXObjectTestAnimal> base;
  base.SafeSet(dog);
  EXPECT_EQ(base.Get(), dog) << "a derived object into a base reference";
  base.SafeSet(goneRef);
  EXPECT_EQ(base.Get(), nullptr) << "a deleted object";
  EXPECT_EQ(base._ref, nullptr);
  R<KXObject> any;
  any.SafeSet(car);
  EXPECT_EQ(any.Get(), car);
  delete dog;
  delete animal;
  delete car;
}

TEST_F(KXObjectTest, CopiedObjectStartsWithoutABlock) {
  KXObjectTestAnimal original;
  R<KXObjectTestAnimal> r(&original);
  KXObjectTestAnimal copy(original);
  EXPECT_EQ(copy._weakRef, nullptr);
  KXObjectTestAnimal assigned;
  assigned = original;
  EXPECT_EQ(assigned._weakRef, nullptr);
  EXPECT_EQ(r.Get(), &original);
}

TEST_F(KXObjectTest, ChunksHold512BlocksAndFreedBlocksAreReusedFirst) {
  // Use up the free list and the current chunk until a new chunk opens, then
  // give that chunk's first block back: the pool is at the start of a chunk.
  std::vector<KXObjectWeakRef*> taken;
  KXInteger const chunks = KXObjectWeakRef::GetChunkCount() + 1;
  while (KXObjectWeakRef::GetChunkCount() < chunks) taken.push_back(KXObjectWeakRef::New(nullptr));
  EXPECT_EQ(KXObjectWeakRef::GetBlocksHandedOut(), 1);
  KXObjectWeakRef::Free(taken.back());
  taken.pop_back();

  // 512 objects referenced at once fill that chunk; the 513th opens another.
  std::vector<KXObjectTestAnimal*> objects;
  std::vector<R<KXObjectTestAnimal>> refs;
  for (int i = 0; i < 513; ++i) objects.push_back(new KXObjectTestAnimal);
  refs.reserve(513);
  for (int i = 0; i < 512; ++i) refs.emplace_back(objects[i]);
  EXPECT_EQ(KXObjectWeakRef::GetChunkCount(), chunks);
  EXPECT_EQ(KXObjectWeakRef::GetBlocksHandedOut(), 512);
  for (int i = 1; i < 512; ++i)
    ASSERT_EQ(objects[i]->_weakRef, objects[i - 1]->_weakRef + 1) << "blocks of a chunk are contiguous";
  refs.emplace_back(objects[512]);
  EXPECT_EQ(KXObjectWeakRef::GetChunkCount(), chunks + 1);
  EXPECT_EQ(KXObjectWeakRef::GetBlocksHandedOut(), 1);
  EXPECT_NE(objects[512]->_weakRef, objects[511]->_weakRef + 1);

  // Freed blocks come back, last freed first, before new chunk space.
  KXObjectWeakRef* freedA = objects[3]->_weakRef;
  KXObjectWeakRef* freedB = objects[7]->_weakRef;
  delete objects[3];
  delete objects[7];
  refs[3] = nullptr;
  refs[7] = nullptr;
  auto* again1 = new KXObjectTestAnimal;
  auto* again2 = new KXObjectTestAnimal;
  R<KXObjectTestAnimal> r1(again1), r2(again2);
  EXPECT_EQ(again1->_weakRef, freedB);
  EXPECT_EQ(again2->_weakRef, freedA);
  EXPECT_EQ(KXObjectWeakRef::GetBlocksHandedOut(), 1);
  EXPECT_EQ(KXObjectWeakRef::GetChunkCount(), chunks + 1);

  delete again1;
  delete again2;
  refs.clear();
  for (int i = 0; i < 513; ++i)
    if (i != 3 && i != 7) delete objects[i];
  for (KXObjectWeakRef* b : taken) KXObjectWeakRef::Free(b);
}

TEST_F(KXObjectTest, BlocksCanBeTakenAndReturnedFromManyThreads) {
  constexpr int kThreads = 4, kPerThread = 3000;
  std::vector<std::vector<KXObjectWeakRef*>> blocks(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&blocks, t] {
      for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < kPerThread; ++i) blocks[t].push_back(KXObjectWeakRef::New(nullptr));
        if (round < 2) {
          for (KXObjectWeakRef* b : blocks[t]) KXObjectWeakRef::Free(b);
          blocks[t].clear();
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  std::set<KXObjectWeakRef*> distinct;
  for (auto const& list : blocks) distinct.insert(list.begin(), list.end());
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kPerThread)) << "no block handed out twice";
  for (auto const& list : blocks)
    for (KXObjectWeakRef* b : list) KXObjectWeakRef::Free(b);
}

}  // namespace
