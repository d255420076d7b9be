#pragma once
// The undo records of the model's tests: a change-log item's record of an
// object, and a rollback of an object from such bytes as the change log runs
// it (with the log off).

#include <gtest/gtest.h>

#include <string>

#include "KXChangeLog.h"
#include "KXModelObject.h"
#include "KXStreamBufferMemory.h"

/// The item's record of the object; a failed save fails the test.
inline std::string KXTestRecord(KXChangeLogItem& item, KXSpecification* spec) {
  KXStreamBufferMemory memory;
  EXPECT_EQ(item.Save(R<KXObject>(spec), memory), 0);
  return std::string(reinterpret_cast<char const*>(memory.GetBuffer()), memory.GetSize64());
}

/// The item's rollback of the object from the bytes: its result.
inline int KXTestRollback(KXChangeLogItem& item, std::string const& bytes, KXSpecification* spec) {
  KXStreamBufferMemory memory;
  if (!bytes.empty()) {
    EXPECT_EQ(memory.Write(bytes.data(), static_cast<unsigned>(bytes.size())), 0);
  }
  EXPECT_EQ(memory.SetPos64(0), 0);
  KXChangeLogDisabler rollingBack;
  return item.Rollback(memory, R<KXObject>(spec));
}
