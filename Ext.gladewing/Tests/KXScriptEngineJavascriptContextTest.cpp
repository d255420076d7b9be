// Contexts and wrappers: one wrapper per object per context that roots
// nothing, a "Finalize" call once after the collection that frees a living
// object's wrapper and none for a deleted object, wrappers of classes
// without methods, and script objects held by program code across
// collections that move them.

#include "GWTestWorld.h"

namespace {

TEST(GWScriptContextTest, OneWrapperPerObjectAndContext) {
  GWTestWorld world, other;
  std::string value;
  ASSERT_EQ(world.Run("globalThis.first = echo.Self(); String(first === echo && echo.Self() === echo)", &value), 0);
  EXPECT_EQ(value, "true");
  GWTest::CollectAll();
  // The wrapper reached from the script survives and stays the one.
  ASSERT_EQ(world.Run("String(first === echo.Self())", &value), 0);
  EXPECT_EQ(value, "true");

  // Another context makes its own wrapper of the same object.
  JSContext* cx = GWTest::Runtime();
  JS::RootedObject mine(cx), theirs(cx);
  ASSERT_EQ(world.Context()->RegisterObject(R<KXObject>(&world.echo), &mine), 0);
  ASSERT_EQ(other.Context()->RegisterObject(R<KXObject>(&world.echo), &theirs), 0);
  EXPECT_NE(mine.get(), theirs.get());
  EXPECT_EQ(world.Context()->GetObject(mine).Get(), &world.echo);
  EXPECT_EQ(world.Context()->GetObject(theirs).Get(), nullptr);

  // Nothing to wrap: no wrapper, no failure.
  ASSERT_EQ(world.Context()->RegisterObject(R<KXObject>(), &mine), 0);
  EXPECT_EQ(mine.get(), nullptr);
  // A class without script methods still gets a wrapper.
  ASSERT_EQ(world.Run("var p = echo.Plain(); typeof p + ',' + Object.keys(p).length", &value), 0);
  EXPECT_EQ(value, "object,0");
}

TEST(GWScriptContextTest, FinalizeRunsOnceAfterTheCollectionForLivingObjectsOnly) {
  GWTestWorld world;
  GWTestFinalizable::finalized = 0;
  // Two wrappers nobody reaches once the run ends, one kept by the script.
  ASSERT_EQ(world.Run("echo.Make(); echo.Make(); globalThis.kept = echo.Make(); 0"), 0);
  ASSERT_EQ(world.echo.made.GetCount(), 3);
  delete world.echo.made[1].GetObject();  // deleted before its wrapper goes
  GWTest::CollectAll();
  EXPECT_EQ(GWTestFinalizable::finalized, 1);
  GWTest::CollectAll();
  EXPECT_EQ(GWTestFinalizable::finalized, 1);

  // The kept wrapper goes with its context and script; its object gets its
  // call.
  delete world.script.Get();
  delete world.context.Get();
  GWTest::CollectAll();
  EXPECT_EQ(GWTestFinalizable::finalized, 2);
}

// Test natives: a full collection, and the number of "Finalize" calls made.
bool Collect(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS_GC(cx);
  JS::CallArgsFromVp(argc, vp).rval().setUndefined();
  return true;
}

bool FinalizedCount(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgsFromVp(argc, vp).rval().setInt32(GWTestFinalizable::finalized);
  return true;
}

TEST(GWScriptContextTest, FinalizeCallsOfACollectionDuringARunRunInThatRun) {
  // Not inside the collection, which may have started in the middle of the
  // engine's own work, but at the run's next interrupt check.
  GWTestWorld world;
  {
    JSContext* cx = GWTest::Runtime();
    JSAutoRealm realm(cx, world.Context()->GetJSGlobal());
    JS::RootedObject global(cx, world.Context()->GetJSGlobal());
    ASSERT_NE(JS_DefineFunction(cx, global, "collect", &Collect, 0, 0), nullptr);
    ASSERT_NE(JS_DefineFunction(cx, global, "finalized", &FinalizedCount, 0, 0), nullptr);
  }
  GWTestFinalizable::finalized = 0;
  std::string value;
  ASSERT_EQ(world.Run("(function () { for (var i = 0; i < 5; i++) echo.Make(); })();"
                      "collect(); var atCollection = finalized();"
                      "for (var k = 0, n = 0; k < 1000; k++) n += k;"
                      "atCollection + ',' + finalized()",
                      &value),
            0);
  EXPECT_EQ(value, "0,5");
}

TEST(GWScriptContextTest, AScriptObjectBoxSurvivesACompactingCollection) {
  GWTestWorld world;
  std::string value;
  ASSERT_EQ(world.Run("echo.Keep({tag: 'kept', list: [1, 2, 3]}); 0"), 0);
  // Garbage around it, so that the compacting collection moves things.
  ASSERT_EQ(world.Run("var junk = []; for (var i = 0; i < 100000; i++) junk.push({i: i}); junk = null; 0"), 0);
  GWTest::CollectAll();
  GWTest::CollectAll();
  ASSERT_EQ(world.Run("var o = echo.Give(); o.tag + o.list.join('')", &value), 0);
  EXPECT_EQ(value, "kept123");
  // Objects pass through a program method unchanged; null and undefined as null.
  ASSERT_EQ(world.Run("var x = {}; String(echo.EchoScriptObject(x) === x) + ',' +"
                      "echo.EchoScriptObject(null) + ',' + echo.EchoScriptObject(undefined)",
                      &value),
            0);
  EXPECT_EQ(value, "true,null,null");
}

TEST(GWScriptContextTest, AWrapperOutlivesItsDeletedObject) {
  GWTestWorld world;
  std::string value;
  ASSERT_EQ(world.Run("globalThis.m = echo.Make(); 0"), 0);
  delete world.echo.made[0].GetObject();
  EXPECT_EQ(world.Run("m.Finalize()"), 1);
  EXPECT_EQ(GWTest::Argument(0), "Error: Unknown object");
  // A new object is wrapped anew.
  ASSERT_EQ(world.Run("String(echo.Make() !== m)", &value), 0);
  EXPECT_EQ(value, "true");
}

}  // namespace
