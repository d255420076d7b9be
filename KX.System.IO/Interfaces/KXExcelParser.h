#pragma once
// KXExcelParser reads a spreadsheet saved in the XML spreadsheet format of
// Excel 2003 (SpreadsheetML: "Worksheet", "Row", "Cell" and "Data" elements
// with "Name" and "Index" attributes) into plain tables of text. Numbers,
// dates, formulas and styles are not interpreted: a cell is the text inside
// its "Data" element, formatted runs included.

#include "KXString.h"
#include "KXTList.h"

class KXStream;

class KXExcelParser {
 public:
  typedef KXString Cell;
  typedef KXTList<Cell> Row;
  struct Worksheet {
    /// The "Name" attribute; empty when absent.
    KXString name;
    KXTList<Row> rows;
  };

  /// The highest row and column index the reader accepts, and how many empty
  /// rows and cells the indexes of one document may add in all.
  static constexpr KXInteger kMaxRows = 1048576;
  static constexpr KXInteger kMaxColumns = 16384;
  static constexpr KXInteger kMaxPadding = 4194304;

  /// Appends the worksheets of the document to the list: 0, or 1 when the
  /// XML is malformed (the parser's error), an "Index" is out of range
  /// ("Parse.BadIndex") or the indexes ask for too many empty rows and cells
  /// ("Parse.TooLarge"). What was read before the fault stays in the list.
  [[nodiscard]] static int Parse(KXStream& stream, KXTList<Worksheet>& worksheets);
};
