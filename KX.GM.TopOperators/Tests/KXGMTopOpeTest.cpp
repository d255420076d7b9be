#include <gtest/gtest.h>
#include "KXGMTopOpe.h"
TEST(KXGMTopOpeTest, Placeholder) {}
