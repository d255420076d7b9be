// The design document's formats in the streamer registry: the model file
// and the PDF plans are offered for saving a design document only, beside
// the formats every document has (the pictures and the native format).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KX3DDocStreamerPDF.h"
#include "KX3DDocStreamerXKX.h"
#include "KX3DDocVisu.h"
#include "KXError.h"
#include "KXTestDocumentScope.h"
#include "KXTestErrors.h"
#include "KXTestText.h"

namespace {

std::vector<std::string> Supported(R<KX3DDoc> const& doc) {
  KXTList<KXString> list;
  EXPECT_EQ(KX3DDocStreamer::GetSupportedExtensions(doc, list), 0);
  std::vector<std::string> out;
  for (KXString const& e : list) out.push_back(KXTest::Utf8(e));
  return out;
}

TEST(KX3DDocStreamerXKXTest, DesignDocumentsAddPlansAndModelFiles) {
  KXTestDocumentScope scope;
  KX3DDocVisu plain;
  EXPECT_EQ(Supported(R<KX3DDoc>(&plain)), (std::vector<std::string>{"PNG", "JPG", "KX3", "WRL"}));
  EXPECT_EQ(Supported(R<KX3DDoc>(&scope.Document())), (std::vector<std::string>{"PNG", "JPG", "PDF", "XKX", "KX3", "WRL"}));

  KX3DDocStreamerPDF pdf;
  KX3DDocStreamerXKX xkx;
  EXPECT_FAILS_WITH(pdf.TestOpen(), "Load.NotImplemented");
  EXPECT_FAILS_WITH(pdf.TestSave(R<KX3DDoc>(&plain)), "TestSave.NotImplemented");
  EXPECT_EQ(xkx.TestOpen(), 0);
  EXPECT_FAILS_WITH(xkx.TestSave(R<KX3DDoc>(&plain)), "Save.NotImplemented");
  EXPECT_EQ(pdf.IsDevStage() + xkx.IsDevStage(), 0);
}

}  // namespace
