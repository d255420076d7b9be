// Session streams: named in-memory streams with folders, case-insensitive.

#include <gtest/gtest.h>

#include <string>

#include "KXError.h"
#include "KXSessionStreams.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"

namespace {

int Store(KXString const& name, std::string const& data) {
  KXStreamBufferMemory source;
  if (source.Write(data.data(), static_cast<unsigned>(data.size())) || source.SetPos64(0)) return 1;
  return KXSessionStreams::GetInstance().Write(name, source);
}

std::string Load(KXString const& name, int& result) {
  R<KXStream> stream;
  result = KXSessionStreams::GetInstance().OpenRead(name, stream);
  if (result) return std::string();
  std::string out;
  char buffer[256];
  unsigned done;
  while (stream->Read(buffer, sizeof buffer, done) == 0 && done) out.append(buffer, done);
  delete stream.Get();
  return out;
}

char const* Key() { return KXError::GetLastError().GetFirstKey(); }

TEST(KXSessionStreams, NamesIgnoreCaseAndKeepFolders) {
  int r;
  ASSERT_EQ(Store(u"Data/A.txt", "content"), 0);
  EXPECT_EQ(Load(u"data/a.TXT", r), "content");
  EXPECT_EQ(r, 0);
  EXPECT_EQ(Load(u"data\\A.txt", r), "content");

  ASSERT_EQ(Store(u"x/y/z", "z"), 0);
  Load(u"x/q", r);
  EXPECT_EQ(r, 1);
  EXPECT_STREQ(Key(), "GetStream.NotFound");
  Load(u"w/z", r);
  EXPECT_EQ(r, 1);
  EXPECT_STREQ(Key(), "GetDirectory.NotFound");
  Load(u"x", r);
  EXPECT_EQ(r, 1);
  EXPECT_STREQ(Key(), "GetStream.IsADirectory");
  // A stream is no folder.
  EXPECT_EQ(Store(u"x/y/z/deeper", "d"), 1);
  EXPECT_STREQ(Key(), "GetDirectory.NotFound");
}

TEST(KXSessionStreams, OpenCopiesSurviveRewritesAndDeletes) {
  ASSERT_EQ(Store(u"doc", "first"), 0);
  R<KXStream> opened;
  ASSERT_EQ(KXSessionStreams::GetInstance().OpenRead(u"doc", opened), 0);
  ASSERT_EQ(Store(u"DOC", "second, longer"), 0);
  ASSERT_EQ(KXSessionStreams::GetInstance().Delete(u"doc"), 0);
  char buffer[16];
  unsigned done;
  ASSERT_EQ(opened->Read(buffer, sizeof buffer, done), 0);
  EXPECT_EQ(std::string(buffer, done), "first");
  delete opened.Get();

  EXPECT_EQ(KXSessionStreams::GetInstance().Delete(u"doc"), 1);
  EXPECT_STREQ(Key(), "Delete.NotFound");
  ASSERT_EQ(Store(u"folder/inside", "i"), 0);
  EXPECT_EQ(KXSessionStreams::GetInstance().Delete(u"folder"), 1);
  EXPECT_STREQ(Key(), "Delete.NotFound");

  int r;
  ASSERT_EQ(Store(u"empty", ""), 0);
  EXPECT_EQ(Load(u"empty", r), "");
  EXPECT_EQ(r, 0);
}

}  // namespace
