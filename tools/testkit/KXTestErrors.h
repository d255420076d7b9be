#pragma once
// Checks of the per-thread error list: that a call fails (answers 1) and
// records a given key, with every recorded key shown when it does not.

#include <gtest/gtest.h>

#include <string>

#include "KXError.h"

namespace KXTest {

/// The keys of the calling thread's error list, as "A.B, C.D" ("(none)" when
/// the list is empty).
inline std::string ErrorKeys() {
  KXError const& list = KXError::GetLastError();
  std::string keys;
  for (KXInteger i = 0; i < list.GetCount(); i++) {
    if (!keys.empty()) keys += ", ";
    keys += list[i].key ? list[i].key : "(null)";
  }
  return keys.empty() ? "(none)" : keys;
}

/// Whether the calling thread's error list holds the key.
inline ::testing::AssertionResult HasErrorKey(char const* key) {
  if (KXError::GetLastError().HasKey(key)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "error key " << key << " not recorded; the list holds " << ErrorKeys();
}

}  // namespace KXTest

/// Clears the thread's error list, runs CALL (an operation answering 0 or 1)
/// and expects it to answer 1 with KEY among the recorded keys.
#define EXPECT_FAILS_WITH(call, key)                                         \
  do {                                                                       \
    KXError::GetLastError().Clear();                                         \
    int kx_result_ = (call);                                                 \
    EXPECT_EQ(kx_result_, 1) << #call << " was expected to fail";            \
    EXPECT_TRUE(KXTest::HasErrorKey(key)) << #call;                          \
  } while (0)

/// As EXPECT_FAILS_WITH, but ends the test when it does not hold.
#define ASSERT_FAILS_WITH(call, key)                                         \
  do {                                                                       \
    KXError::GetLastError().Clear();                                         \
    int kx_result_ = (call);                                                 \
    ASSERT_EQ(kx_result_, 1) << #call << " was expected to fail";            \
    ASSERT_TRUE(KXTest::HasErrorKey(key)) << #call;                          \
  } while (0)
