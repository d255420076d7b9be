// The memory and constant buffers: positions, growth, reads at the end,
// read-only refusals and the 32-bit limits of sizes and positions.

#include <gtest/gtest.h>

#include <string>

#include "KXStreamBufferConst.h"
#include "KXTestStreams.h"

using namespace KXTestStreams;

namespace {

uint64_t Position(KXStreamCursor& s) {
  uint64_t p = 99;
  EXPECT_EQ(s.GetPos64(p), 0);
  return p;
}

TEST(KXStreamBufferMemory, WritesReadsAndMovesItsPosition) {
  KXStreamBufferMemory m;
  char buffer[10];
  unsigned done = 7;
  ASSERT_EQ(m.Read(buffer, 10, done), 0);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(m.GetBuffer(), nullptr);

  ASSERT_EQ(m.Write("abc", 3), 0);
  EXPECT_EQ(m.GetSize64(), 3u);
  EXPECT_EQ(Position(m), 3u);
  ASSERT_EQ(m.SetPos64(0), 0);
  ASSERT_EQ(m.Read(buffer, 10, done), 0);
  EXPECT_EQ(std::string(buffer, done), "abc");

  // Overwriting inside keeps the size; writing across the end extends it.
  ASSERT_EQ(m.SetPos64(1), 0);
  ASSERT_EQ(m.Write("XYZW", 4), 0);
  EXPECT_EQ(Bytes(m), "aXYZW");
  ASSERT_EQ(m.Write("", 0), 0);
  ASSERT_EQ(m.Write(nullptr, 0), 0);
  EXPECT_EQ(m.Write(nullptr, 1), 1);
  EXPECT_STREQ(FirstKey(), "Write.NoData");
  EXPECT_EQ(m.Read(nullptr, 1, done), 1);
  EXPECT_STREQ(FirstKey(), "Read.NoTargetBuffer");
}

TEST(KXStreamBufferMemory, PositionsPastTheEndGrowTheBufferWithZeros) {
  KXStreamBufferMemory m;
  ASSERT_EQ(m.SetPos64(100), 0);
  EXPECT_EQ(m.GetSize64(), 100u);
  EXPECT_EQ(Bytes(m), std::string(100, '\0'));

  ASSERT_EQ(m.Resize64(10), 0);
  EXPECT_EQ(Position(m), 100u);
  char buffer[4];
  unsigned done;
  ASSERT_EQ(m.Read(buffer, 4, done), 0);
  EXPECT_EQ(done, 0u);

  // Writing at the remembered position fills the gap with zeros, not with
  // what the block held before.
  ASSERT_EQ(m.SetPos64(0), 0);
  ASSERT_EQ(m.Write(std::string(10, 'x').data(), 10), 0);
  ASSERT_EQ(m.Resize64(2), 0);
  ASSERT_EQ(m.SetPos64(6), 0);
  ASSERT_EQ(m.Write("yy", 2), 0);
  EXPECT_EQ(Bytes(m), std::string("xx\0\0\0\0yy", 8));
  ASSERT_EQ(m.Resize64(12), 0);
  EXPECT_EQ(Bytes(m), std::string("xx\0\0\0\0yy\0\0\0\0", 12));
}

TEST(KXStreamBufferMemory, GrowsByDoublingAndResetKeepsTheBlock) {
  KXStreamBufferMemory m;
  ASSERT_EQ(m.WriteUChar(1), 0);
  EXPECT_EQ(m.GetCapacity(), 512u);
  std::string const data = RandomBytes(5000, 1);
  ASSERT_EQ(m.Write(data.data(), 5000), 0);
  EXPECT_EQ(m.GetCapacity(), 8192u);

  unsigned char* block = m.GetBuffer();
  m.Reset();
  EXPECT_EQ(m.GetSize64(), 0u);
  EXPECT_EQ(Position(m), 0u);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(m.Write(data.data(), 1000), 0);
  EXPECT_EQ(m.GetBuffer(), block);
  EXPECT_EQ(m.GetCapacity(), 8192u);
}

TEST(KXStreamBufferMemory, RefusesSizesAndPositionsBeyond32Bits) {
  KXStreamBufferMemory m;
  ASSERT_EQ(m.Write("abc", 3), 0);
  EXPECT_EQ(m.SetPos64(uint64_t{1} << 32), 1);
  EXPECT_STREQ(FirstKey(), "SetPos.TooLarge");
  EXPECT_EQ(Position(m), 3u);
  EXPECT_EQ(m.Resize64((uint64_t{1} << 32) + 2), 1);
  EXPECT_STREQ(FirstKey(), "Resize.TooLarge");
  EXPECT_EQ(m.GetSize64(), 3u);

  // A write whose end would pass 4 GB is refused instead of wrapping round.
  class Far : public KXStreamBufferMemory {
   public:
    void Jump(KXUInteger p) { _position = p; }
  } far;
  far.Jump(UINT32_MAX - 1);
  EXPECT_EQ(far.Write("abc", 3), 1);
  EXPECT_STREQ(FirstKey(), "Write.TooLarge");
  EXPECT_EQ(far.GetSize64(), 0u);
}

TEST(KXStreamBufferConst, ReadsTheBlockAndRefusesChanges) {
  char const text[] = "constant";
  KXStreamBufferConst c(text, 8);
  EXPECT_EQ(c.GetBuffer(), reinterpret_cast<unsigned char const*>(text));
  EXPECT_EQ(c.GetSize64(), 8u);
  EXPECT_EQ(c.Write("x", 1), 1);
  EXPECT_STREQ(FirstKey(), "Write.ReadOnlyStream");
  EXPECT_STREQ(KXError::GetLastError()[0].source, "KX.System.IO/Sources/KXStreamBufferConst");
  EXPECT_EQ(c.Resize64(4), 1);
  EXPECT_STREQ(FirstKey(), "Resize.ReadOnlyStream");
  EXPECT_STREQ(KXError::GetLastError()[0].source, "KX.System.IO/Interfaces/KXStreamBufferConst");

  // Past the end: the resize fails, the position stays, reads give the end.
  EXPECT_EQ(c.SetPos64(20), 1);
  EXPECT_STREQ(FirstKey(), "Resize.ReadOnlyStream");
  EXPECT_EQ(Position(c), 20u);
  char buffer[4];
  unsigned done;
  ASSERT_EQ(c.Read(buffer, 4, done), 0);
  EXPECT_EQ(done, 0u);

  ASSERT_EQ(c.SetPos64(5), 0);
  ASSERT_EQ(c.Read(buffer, 4, done), 0);
  EXPECT_EQ(std::string(buffer, done), "ant");
  EXPECT_EQ(std::string(text), "constant");
}

TEST(KXStreamBuffer, ClassTypesFollowTheStreamTree) {
  KXStreamBufferMemory m;
  KXStreamBufferConst c("", 0);
  EXPECT_EQ(&m.GetType(), &KXStreamBufferMemory::GetClassType());
  EXPECT_TRUE(m.GetType().Is(KXStreamBuffer::GetClassType()));
  EXPECT_TRUE(c.GetType().Is(KXStreamCursor::GetClassType()));
  EXPECT_EQ(&KXStreamCursor::GetClassType().GetParent(), &KXStream::GetClassType());
  EXPECT_EQ(&KXStream::GetClassType().GetParent(), &KXObject::GetClassType());
  EXPECT_EQ(KXStream::GetClassType().GetName(), u"KXStream");
}

}  // namespace
