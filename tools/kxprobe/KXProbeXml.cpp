// Verbs on XML, settings, locale dictionaries and spreadsheets.

#include "KXExcelParser.h"
#include "KXLocaleServices.h"
#include "KXProbe.h"
#include "KXSettings.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamFile.h"
#include "KXXmlParser.h"
#include "KXXmlStreamWriter.h"

using namespace KXProbe;

namespace {

// Reads XML on stdin into a tree and writes the tree back on stdout with the
// declaration, on one line, or indented with "indent".
KXProbeVerb xmlRoundtrip("xml-roundtrip", "[indent] < XML", -1, [](std::vector<std::string> const& a) {
  if (a.size() > 1 || (a.size() == 1 && a[0] != "indent")) return Fail("xml-roundtrip.Usage");
  std::string in = ReadStdin();
  KXStreamBufferConst input(in.data(), static_cast<unsigned>(in.size()));
  KXXmlDom dom;
  if (KXXmlParser::Parse(input, dom)) return 1;
  KXStreamBufferMemory out;
  if (KXXmlParser::Stream(dom, out, a.empty() ? 0 : 1, 1)) return 1;
  WriteStdout(out);
  return 0;
});

// Reads FILE into a tree and frees it: exit status 0, or 1 with the
// reader's error key, for outside checks of the reader's verdicts.
KXProbeVerb xmlParse("xml-parse", "FILE", 1, [](std::vector<std::string> const& a) {
  KXStreamFile file;
  if (file.OpenRead(KXFilePath(Arg(a[0])))) return 1;
  KXXmlDom dom;
  return KXXmlParser::Parse(file, dom);
});

// The text as the writer escapes element text.
KXProbeVerb xmlEscape("xml-escape", "TEXT", 1, [](std::vector<std::string> const& a) {
  KXStreamBufferMemory out;
  {
    KXXmlStreamWriter writer(out);
    writer.Encode(Arg(a[0]), 0);
    if (writer.Flush()) return 1;
  }
  WriteStdout(out);
  return 0;
});

// The settings set as its file holds it, indented.
KXProbeVerb settingsDump("settings-dump", "DOMAIN INSTANCE", 2, [](std::vector<std::string> const& a) {
  KXSettings* set = KXSettings::GetSettings(Arg(a[0]), Arg(a[1]));
  KXXmlDom dom;
  (void)set->Stream(dom);
  KXStreamBufferMemory out;
  if (KXXmlParser::Stream(dom, out, 1, 1)) return 1;
  WriteStdout(out);
  WriteStdout("\n");
  return 0;
});

// The text of a key of a dictionary in a language.
KXProbeVerb nls("nls", "LANG DICT KEY", 3, [](std::vector<std::string> const& a) {
  if (KXLocaleServices::SetLanguage(Arg(a[0]))) return 1;
  int found;
  KXString const* text = KXLocaleServices::GetDico(Arg(a[1])).Get(Arg(a[2]), found);
  if (!found) return Fail("nls.NotFound", a[1] + "/" + a[2]);
  WriteStdout(Utf8(*text) + "\n");
  return 0;
});

// The worksheets of a spreadsheet: a line "# NAME" per worksheet, then one
// line per row with its cells separated by tabs.
KXProbeVerb spreadsheet("spreadsheet", "FILE", 1, [](std::vector<std::string> const& a) {
  KXStreamFile file;
  if (file.OpenRead(KXFilePath(Arg(a[0])))) return 1;
  KXTList<KXExcelParser::Worksheet> worksheets;
  int result = KXExcelParser::Parse(file, worksheets);
  std::string out;
  for (KXExcelParser::Worksheet const& sheet : worksheets) {
    out += "# " + Escaped(sheet.name, true) + "\n";
    for (KXExcelParser::Row const& row : sheet.rows) {
      for (KXInteger i = 0; i < row.count; ++i) out += (i ? "\t" : "") + Escaped(row[i], true);
      out += "\n";
    }
  }
  WriteStdout(out);
  return result;
});

}  // namespace
