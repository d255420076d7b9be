// The spreadsheet reader: a file saved by LibreOffice as "XML Spreadsheet
// 2003" against the CSV it was made from (read by Python's csv module), the
// index rules, rich-text cells, and malformed input.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KXError.h"
#include "KXExcelParser.h"
#include "KXStreamBufferConst.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestText.h"

namespace {

using KXTest::Utf8;

typedef std::vector<std::vector<std::string>> Table;

int Read(std::string const& xml, KXTList<KXExcelParser::Worksheet>& sheets) {
  KXStreamBufferConst stream(xml.data(), static_cast<unsigned>(xml.size()));
  return KXExcelParser::Parse(stream, sheets);
}

Table AsTable(KXExcelParser::Worksheet const& sheet) {
  Table table;
  for (KXExcelParser::Row const& row : sheet.rows) {
    table.emplace_back();
    for (KXString const& cell : row) table.back().push_back(Utf8(cell));
  }
  return table;
}

std::string Sheet(std::string const& rows) {
  return "<Workbook xmlns='urn:schemas-microsoft-com:office:spreadsheet' "
         "xmlns:ss='urn:schemas-microsoft-com:office:spreadsheet'><ss:Worksheet ss:Name='S'><Table>" +
         rows + "</Table></ss:Worksheet></Workbook>";
}

// The fixture was made once with
//   libreoffice --headless --infilter=CSV:44,34,76,1 --convert-to 'xml:MS Excel 2003 XML' products.csv
// Every cell reads back as the CSV holds it; trailing empty cells are not
// significant (LibreOffice writes an empty row as one cell with an index).
TEST(KXExcelParser, LibreOfficeSpreadsheetMatchesItsCsv) {
  KXTest::RunResult csv = KXTest::Run(
      {"/usr/bin/python3", "-c",
       "import csv, sys\n"
       "for row in csv.reader(open(sys.argv[1], encoding='utf-8', newline='')):\n"
       "    while row and row[-1] == '': row.pop()\n"
       "    print('\\x1f'.join(row).replace('\\n', '\\x1e'))\n",
       std::string(KX_TEST_DATA) + "/products.csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;

  KXTest::RunResult probe = KXTest::Probe({"spreadsheet", std::string(KX_TEST_DATA) + "/products.xml"});
  ASSERT_EQ(probe.status, 0) << probe.err;

  // The probe's lines, in the same form as Python's.
  std::string expected = "# products\n" + csv.out, got;
  size_t start = 0;
  while (start < probe.out.size()) {
    size_t end = probe.out.find('\n', start);
    std::string line = probe.out.substr(start, end - start);
    start = end + 1;
    std::vector<std::string> cells;
    size_t from = 0;
    for (;;) {
      size_t tab = line.find('\t', from);
      cells.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    while (!cells.empty() && cells.back().empty()) cells.pop_back();
    std::string joined;
    for (size_t i = 0; i < cells.size(); ++i) {
      std::string cell = cells[i];
      for (size_t p = 0; (p = cell.find("\\n", p)) != std::string::npos;) cell.replace(p, 2, "\x1e");
      joined += (i ? "\x1f" : "") + cell;
    }
    got += joined + "\n";
  }
  EXPECT_EQ(got, expected);
}

TEST(KXExcelParser, IndexesPlaceRowsAndCells) {
  KXTList<KXExcelParser::Worksheet> sheets;
  ASSERT_EQ(Read(Sheet("<Row><Cell><Data>A</Data></Cell><Cell><Data>B</Data></Cell></Row>"
                       "<Row><Cell ss:Index='3.9'><Data>X</Data></Cell></Row>"
                       "<Row><Cell><Data>1</Data></Cell><Cell ss:Index='1'><Data>2</Data></Cell></Row>"
                       "<Row ss:Index='6'><Cell>outside data<Data>Y</Data>after</Cell><Cell/></Row>"
                       "<Row ss:Index='2'><Cell ss:Index='0'><Data>Z</Data></Cell></Row>"),
                 sheets),
            0);
  ASSERT_EQ(sheets.count, 1);
  EXPECT_EQ(Utf8(sheets[0].name), "S");
  Table const expected = {{"A", "B"}, {"", "", "X"}, {"1", "2"}, {}, {}, {"Y", ""}, {"Z"}};
  EXPECT_EQ(AsTable(sheets[0]), expected);
}

TEST(KXExcelParser, RichTextCellsKeepAllTheirText) {
  KXTList<KXExcelParser::Worksheet> sheets;
  ASSERT_EQ(Read(Sheet("<Row><Cell><ss:Data ss:Type='String' xmlns='http://www.w3.org/TR/REC-html40'>"
                       "ab<B>cd<Font>e</Font></B>f<Row/>g</ss:Data></Cell><Cell><Data>h</Data></Cell></Row>"),
                 sheets),
            0);
  Table const expected = {{"abcdefg", "h"}};
  EXPECT_EQ(AsTable(sheets[0]), expected);
}

TEST(KXExcelParser, StrayElementsAreIgnored) {
  KXTList<KXExcelParser::Worksheet> sheets;
  ASSERT_EQ(Read("<Workbook><Row><Cell><Data>lost</Data></Cell></Row><Cell><Data>lost</Data></Cell>"
                 "<Worksheet><Cell><Data>lost</Data></Cell><Row><Cell><Data>kept</Data></Cell></Row></Worksheet>"
                 "<Worksheet ss:Name='Two'/></Workbook>",
                 sheets),
            0);
  ASSERT_EQ(sheets.count, 2);
  EXPECT_TRUE(sheets[0].name.IsEmpty());
  Table const expected = {{"kept"}};
  EXPECT_EQ(AsTable(sheets[0]), expected);
  EXPECT_EQ(Utf8(sheets[1].name), "Two");
  EXPECT_EQ(sheets[1].rows.count, 0);
}

TEST(KXExcelParser, MalformedInputFailsAndKeepsWhatWasRead) {
  KXTList<KXExcelParser::Worksheet> sheets;
  EXPECT_FAILS_WITH(Read(Sheet("<Row><Cell><Data>A</Data></Cell></Row><Row><Cell><Data>B</Da"), sheets), "ParseSAX.Malformed");
  ASSERT_EQ(sheets.count, 1);
  ASSERT_GE(sheets[0].rows.count, 1);
  EXPECT_EQ(Utf8(sheets[0].rows[0][0]), "A");

  struct Case {
    char const* rows;
    char const* key;
  } const cases[] = {
      {"<Row><Cell ss:Index='16385'/></Row>", "Parse.BadIndex"},
      {"<Row><Cell ss:Index='1e300'/></Row>", "Parse.BadIndex"},
      {"<Row ss:Index='2000000'/>", "Parse.BadIndex"},
      {"<Row ss:Index='1048576'/><Row ss:Index='1048576'/>"
       "</Table></ss:Worksheet><ss:Worksheet><Table><Row ss:Index='1048576'/>"
       "</Table></ss:Worksheet><ss:Worksheet><Table><Row ss:Index='1048576'/>"
       "</Table></ss:Worksheet><ss:Worksheet><Table><Row ss:Index='1048576'/>"
       "</Table></ss:Worksheet><ss:Worksheet><Table><Row ss:Index='1048576'/>",
       "Parse.TooLarge"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.rows);
    KXTList<KXExcelParser::Worksheet> bad;
    EXPECT_EQ(Read(Sheet(c.rows), bad), 1);
    EXPECT_STREQ(KXError::GetLastError().GetFirstKey(), c.key);
  }
}

}  // namespace
