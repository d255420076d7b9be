// The spreadsheet reader on any bytes: no crash, no read out of bounds, and
// no table larger than the reader's limits.

#include <cstdint>
#include <cstdlib>

#include "KXError.h"
#include "KXExcelParser.h"
#include "KXStreamBufferConst.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1u << 20)) return 0;
  KXStreamBufferConst in(data, static_cast<unsigned>(size));
  KXTList<KXExcelParser::Worksheet> sheets;
  (void)KXExcelParser::Parse(in, sheets);
  for (KXExcelParser::Worksheet const& sheet : sheets) {
    if (sheet.rows.count > KXExcelParser::kMaxRows) abort();
    for (KXExcelParser::Row const& row : sheet.rows)
      if (row.count > KXExcelParser::kMaxColumns) abort();
  }
  KXError::GetLastError().Clear();
  return 0;
}
