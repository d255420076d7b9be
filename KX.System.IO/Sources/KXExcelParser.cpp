#include "KXExcelParser.h"

#include "KXError.h"
#include "KXObject.h"
#include "KXXmlParser.h"

namespace {

char const kSource[] = "KX.System.IO/Sources/KXExcelParser";

// The receiver of the reader's callbacks. Rows and cells are found by index,
// since the lists that hold them move when they grow.
class ExcelReceiver : public KXObject {
 public:
  explicit ExcelReceiver(KXTList<KXExcelParser::Worksheet>& out) : _out(out) {}

  void OnStart(KXXmlString const& name) {
    if (_inData) {
      // Formatting inside a cell's data (bold, fonts...): its text still
      // belongs to the cell.
      ++_nested;
      return;
    }
    if (name == KXXmlString(u"Worksheet")) {
      _out.Add();
      _worksheet = _out.count - 1;
      _row = _cell = -1;
    } else if (name == KXXmlString(u"Row")) {
      if (_worksheet < 0) return;
      KXTList<KXExcelParser::Row>& rows = _out[_worksheet].rows;
      rows.Add();
      _row = rows.count - 1;
      _cell = -1;
    } else if (name == KXXmlString(u"Cell")) {
      if (_row < 0) return;
      KXExcelParser::Row& row = _Row();
      row.Add();
      _cell = row.count - 1;
    } else if (name == KXXmlString(u"Data")) {
      _inData = _cell >= 0;
    }
  }

  void OnAttribute(KXXmlString const& element, KXXmlString const& name, KXXmlString const& value) {
    if (_inData) return;
    if (element == KXXmlString(u"Worksheet") && name == KXXmlString(u"Name")) {
      if (_worksheet >= 0) _out[_worksheet].name = value.ToString();
      return;
    }
    if (name != KXXmlString(u"Index")) return;
    KXInteger index;
    if (element == KXXmlString(u"Cell")) {
      // The cell moves to the index, after empty cells.
      if (_row < 0 || !_Index(value, KXExcelParser::kMaxColumns, index)) return;
      KXExcelParser::Row& row = _Row();
      if (!_Pad(index - row.count)) return;
      while (row.count < index) row.Add();
      _cell = row.count - 1;
    } else if (element == KXXmlString(u"Row")) {
      // The row moves to the index, after empty rows.
      if (_row < 0 || !_Index(value, KXExcelParser::kMaxRows, index)) return;
      KXTList<KXExcelParser::Row>& rows = _out[_worksheet].rows;
      if (!_Pad(index - rows.count)) return;
      while (rows.count < index) rows.Add();
      _row = rows.count - 1;
    }
  }

  void OnText(KXXmlString const& text) {
    if (_inData && _row >= 0 && _cell >= 0) _Row()[_cell] += text.ToString();
  }

  void OnEnd(KXXmlString const& name) {
    if (_inData && _nested > 0) {
      --_nested;
      return;
    }
    if (name == KXXmlString(u"Worksheet")) _worksheet = _row = _cell = -1;
    else if (name == KXXmlString(u"Row")) _row = _cell = -1;
    else if (name == KXXmlString(u"Cell")) _cell = -1;
    else if (name == KXXmlString(u"Data")) _inData = false;
  }

  // The first fault of the document's indexes, recorded once reading ended.
  int Report() const {
    if (!_badIndex.IsEmpty()) {
      KXError::SetNonSystemError(kSource, __LINE__, "Parse.BadIndex") << _badIndex;
      return 1;
    }
    if (_tooLarge) {
      KXError::SetNonSystemError(kSource, __LINE__, "Parse.TooLarge") << KXExcelParser::kMaxPadding;
      return 1;
    }
    return 0;
  }

 private:
  KXExcelParser::Row& _Row() { return _out[_worksheet].rows[_row]; }

  // The index as an integer (the number truncated); false for an index
  // that adds nothing (below 1, not a number) and for one beyond max, which
  // is recorded.
  bool _Index(KXXmlString const& value, KXInteger max, KXInteger& index) {
    double number = value.ToDouble();
    if (!(number >= 1)) return false;
    if (number >= static_cast<double>(max) + 1) {
      if (_badIndex.IsEmpty()) _badIndex = value.ToString();
      return false;
    }
    index = static_cast<KXInteger>(number);
    return true;
  }

  // Accounts for n empty rows or cells about to be added.
  bool _Pad(KXInteger n) {
    if (n <= 0) return true;
    if (_tooLarge || n > KXExcelParser::kMaxPadding - _padding) {
      _tooLarge = true;
      return false;
    }
    _padding += n;
    return true;
  }

  KXTList<KXExcelParser::Worksheet>& _out;
  KXInteger _worksheet = -1, _row = -1, _cell = -1;
  bool _inData = false;
  KXInteger _nested = 0;
  KXInteger _padding = 0;
  bool _tooLarge = false;
  KXString _badIndex;
};

}  // namespace

int KXExcelParser::Parse(KXStream& stream, KXTList<Worksheet>& worksheets) {
  ExcelReceiver receiver(worksheets);
  R<KXObject> self(&receiver);
  if (KXXmlParser::ParseSAX(stream, self, KXXmlCallback<KXXmlOnStart>(&ExcelReceiver::OnStart),
                            KXXmlCallback<KXXmlOnAttribute>(&ExcelReceiver::OnAttribute),
                            KXXmlCallback<KXXmlOnText>(&ExcelReceiver::OnText),
                            KXXmlCallback<KXXmlOnEnd>(&ExcelReceiver::OnEnd), nullptr, nullptr))
    return 1;
  return receiver.Report();
}
