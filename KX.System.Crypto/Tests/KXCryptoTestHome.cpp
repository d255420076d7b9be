// Points the per-user folders (configuration, data, state, cache) of the
// test program at a private temporary folder, so that settings, stores and
// caches of the person running the tests are neither read nor changed.

#include <gtest/gtest.h>
#include <stdlib.h>

#include "KXTestKit.h"

namespace {

class PrivateHome : public testing::Environment {
 public:
  void SetUp() override {
    _dir = new KXTest::TempDir;
    for (char const* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
      setenv(v, (_dir->Path() + "/" + v).c_str(), 1);
  }
  void TearDown() override { delete _dir; }

 private:
  KXTest::TempDir* _dir = nullptr;
};

testing::Environment* const kHome = testing::AddGlobalTestEnvironment(new PrivateHome);

}  // namespace
