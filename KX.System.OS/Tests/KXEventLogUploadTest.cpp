// The event log's upload against the Python test server standing for the
// application server: entries logged after the set-up reach
// "/UploadCommandLog" in one compressed "Commands" document, the queue keeps
// only the newest entries, and the process end sends what is left.

#include <gtest/gtest.h>

#include <string>

#include "KXEventLog.h"
#include "KXHttpClient.h"
#include "KXHttpTestServers.h"
#include "KXMainThreadSection.h"
#include "KXProcess.h"
#include "KXProcessConfig.h"
#include "KXStreamBufferMemory.h"

namespace {

int Count(std::string const& text, std::string const& piece) {
  int n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST(KXEventLogUploadTest, EntriesReachTheServerAtTheEnd) {
  KXHttpTest::PythonServer python;
  ASSERT_TRUE(python.Start());
  KXMainThreadUnsafeScope section;
  KXProcessConfig::_SetServerURL(KXString::ConvertCP(python.Url("").c_str(), KXCP_UTF8));

  KXEventLog(KXString(u"before"), KXString(u"only in the ring"));
  ASSERT_EQ(KXEventLog::SetOutputServer(), 0);
  ASSERT_EQ(KXEventLog::SetOutputServer(), 0);  // once only
  for (int i = 0; i < 10005; ++i) KXEventLog(KXString(u"command"), KXString(u"open")) << KXString::Format(i);
  KXProcess::End();

  KXStreamBufferMemory log;
  ASSERT_EQ(KXHttpClient::GetURL(KXString::ConvertCP(python.Url("/log").c_str(), KXCP_UTF8), log, nullptr), 0);
  std::string requests(reinterpret_cast<char*>(log.GetBuffer()), log.GetSize64());
  EXPECT_EQ(Count(requests, "/UploadCommandLog"), 1);
  EXPECT_EQ(Count(requests, "<Commands>"), 1);
  // The queue keeps the newest 10,000: the session start and the first five went.
  EXPECT_EQ(Count(requests, "<event "), 10000);
  EXPECT_EQ(Count(requests, "only in the ring"), 0);
  EXPECT_EQ(Count(requests, "category='session'"), 0);
  EXPECT_EQ(Count(requests, "open [4]<"), 0);
  EXPECT_EQ(Count(requests, "open [5]<"), 1) << requests.substr(requests.find("<Commands>"), 700);
  EXPECT_EQ(Count(requests, "open [10004]<"), 1);
  KXProcessConfig::_ForgetAddresses();
}

}  // namespace
