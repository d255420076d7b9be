// The checks of the render service's answers: group identifiers, thread
// counts, task keys, and the limits of the tile list read before anything
// is made.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "KX3DRenderServiceAnswer.h"
#include "KXStreamBufferMemory.h"
#include "KXTestErrors.h"
#include "KXTestText.h"
#include "KXUIHDRImage.h"
#include "KXXmlDom.h"

namespace {

KXXmlDom Element(char16_t const* name, std::initializer_list<std::pair<char16_t const*, char16_t const*>> attributes) {
  KXXmlDom dom;
  dom.name = KXString(name);
  for (auto const& a : attributes) dom.attributes.Set(KXString(a.first), KXString(a.second));
  return dom;
}

void Put(KXStreamBufferMemory& out, uint32_t value) { ASSERT_EQ(out.WriteUInt(value), 0); }

}  // namespace

TEST(KX3DRenderServiceAnswerTest, GroupsAndTasks) {
  struct Case {
    char16_t const* id;
    char16_t const* threads;  // null: absent
    int expected;             // -1: refused
  } const groups[] = {
      {u"job-1", u"4", 4},          {u"A.b_c-9", nullptr, 0},   {u"x", u"0", 1},
      {u"x", u"-5", 1},             {u"x", u"2147483648", 256}, {u"x", u"many", 1},
      {u"../admin", u"2", -1},      {u"a/b", u"2", -1},         {u"", u"2", -1},
      {u"a b", u"2", -1},           {u"é", u"2", -1},
      {u"0123456789012345678901234567890123456789012345678901234567890123", u"1", 1},
      {u"01234567890123456789012345678901234567890123456789012345678901234", u"1", -1},
  };
  for (Case const& c : groups) {
    SCOPED_TRACE(KXTest::Utf8(KXString(c.id)));
    KXXmlDom answer = c.threads ? Element(u"CreateGroup", {{u"ID", c.id}, {u"Threads", c.threads}})
                                : Element(u"CreateGroup", {{u"ID", c.id}});
    KXString id(u"kept");
    int threads = 99;
    if (c.expected < 0) {
      EXPECT_FAILS_WITH(KX3DRenderServiceAnswer::ReadGroup(answer, id, threads), "Answer.BadGroup");
      EXPECT_EQ(id, KXString(u"kept"));
    } else {
      ASSERT_EQ(KX3DRenderServiceAnswer::ReadGroup(answer, id, threads), 0);
      EXPECT_EQ(id, KXString(c.id));
      EXPECT_EQ(threads, c.expected);
    }
  }

  KXKey key;
  int unknown = -1, threads = 0;
  ASSERT_EQ(KX3DRenderServiceAnswer::ReadTask(Element(u"UnknownScene", {}), unknown, key, threads), 0);
  EXPECT_EQ(unknown, 1);
  ASSERT_EQ(KX3DRenderServiceAnswer::ReadTask(
                Element(u"Task", {{u"ID", u"01234567-89ab-cdef-0123-456789abcdef"}, {u"Threads", u"3"}}), unknown,
                key, threads),
            0);
  EXPECT_EQ(unknown, 0);
  EXPECT_EQ(threads, 3);
  EXPECT_EQ(key.ToString(), KXString(u"01234567-89ab-cdef-0123-456789abcdef"));
  ASSERT_EQ(KX3DRenderServiceAnswer::ReadTask(Element(u"Task", {{u"ID", u"01234567-89ab-cdef-0123-456789abcdef"}}),
                                              unknown, key, threads),
            0);
  EXPECT_EQ(threads, -1) << "absent";
  EXPECT_FAILS_WITH(KX3DRenderServiceAnswer::ReadTask(Element(u"Task", {{u"ID", u"../x"}}), unknown, key, threads),
                    "Answer.BadTask");
  EXPECT_FAILS_WITH(KX3DRenderServiceAnswer::ReadTask(Element(u"Busy", {}), unknown, key, threads),
                    "RemoteNodeThread.BadResponse");
  EXPECT_EQ(KXTest::Utf8(KXError::GetLastError()[0].arguments.GetList()[0]), "Busy");
}

TEST(KX3DRenderServiceAnswerTest, TileListLimits) {
  // More entries than tasks.
  KXStreamBufferMemory list;
  Put(list, 7);
  ASSERT_EQ(list.SetPos64(0), 0);
  uint32_t count = 0;
  EXPECT_FAILS_WITH(KX3DRenderServiceAnswer::ReadCount(list, 6, count), "Answer.TooManyTiles");

  // An entry longer than a tile may be, refused before its bytes are read.
  KXStreamBufferMemory entry;
  for (int i = 0; i < 4; ++i) Put(entry, 0x11111111u);
  Put(entry, KX3DRenderServiceAnswer::kMaxTileBytes + 1);
  ASSERT_EQ(entry.SetPos64(0), 0);
  KXKey key;
  KXStreamBufferMemory bytes;
  EXPECT_FAILS_WITH(KX3DRenderServiceAnswer::ReadEntry(entry, key, bytes), "Answer.TileTooLong");
  EXPECT_EQ(bytes.GetSize64(), 0u);

  // An entry cut short.
  KXStreamBufferMemory cut;
  for (int i = 0; i < 4; ++i) Put(cut, 0);
  Put(cut, 100);
  Put(cut, 1);
  ASSERT_EQ(cut.SetPos64(0), 0);
  EXPECT_EQ(KX3DRenderServiceAnswer::ReadEntry(cut, key, bytes), 1);

  // Tiles: the task's size and at most the image's layers, judged by the
  // header before the pixels are made.
  struct Case {
    int width, height, layers;
    bool read;
  } const tiles[] = {{64, 64, 1, true}, {2, 64, 2, true}, {65, 64, 1, false}, {64, 63, 1, false},
                     {64, 64, 3, false}};
  for (Case const& c : tiles) {
    SCOPED_TRACE(c.width * 100 + c.layers);
    KXUIHDRImage source;
    ASSERT_EQ(source.Create(c.width, c.height, c.layers), 0);
    KXStreamBufferMemory file;
    ASSERT_EQ(source.Save(file), 0);
    KXUIHDRImage tile;
    if (c.read) {
      EXPECT_EQ(KX3DRenderServiceAnswer::LoadTile(file, c.width, c.height, 2, tile), 0);
      EXPECT_EQ(tile.GetWidth(), c.width);
    } else {
      EXPECT_FAILS_WITH(KX3DRenderServiceAnswer::LoadTile(file, 64, 64, 2, tile), "Answer.BadTile");
    }
  }
  // A header claiming a huge image is refused without making it.
  KXStreamBufferMemory huge;
  Put(huge, KXUIHDRImage::kMagic);
  Put(huge, 2);
  Put(huge, 64);
  Put(huge, 64);
  Put(huge, 1000000);
  KXUIHDRImage tile;
  EXPECT_FAILS_WITH(KX3DRenderServiceAnswer::LoadTile(huge, 64, 64, 2, tile), "Answer.BadTile");
}
