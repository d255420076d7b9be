#pragma once
// KXEventLog: one entry of the event log and, through its statics, the log
// itself. An entry takes a category and a text, then arguments with <<, and
// is logged when it is destroyed: it goes into the ring of the 128 most
// recent entries (which error reports carry) and, once a driver is set (the
// upload to the maker's server), to that driver. Every displayed error list
// is logged as an entry of level error. The class also names the daily log
// files that the embedded server writes. Entries are made and logged under
// the main-thread section.

#include "KXFilePath.h"
#include "KXObject.h"
#include "KXString.h"
#include "KXStringFormater.h"
#include "KXTime.h"
#include "KXType.h"

class KXError;
class KXXmlDom;

class KXEventLog : public KXStringFormater {
 public:
  enum Level { Info = 0, Warning = 1, Error = 2 };
  static constexpr int kRingSize = 128;

  /// Takes every logged entry once a driver is set (the upload sets one).
  class Driver : public KXObject {
    KX_DECLARE_TYPE()

   public:
    ~Driver() override;
    /// Takes one logged entry; its result is not used.
    virtual int Write(KXEventLog const& entry) = 0;
  };

  /// An active info entry, time now.
  KXEventLog(KXString const& category, KXString const& text);
  /// An active error entry from an error list: its first identifier and first
  /// message ("Unknown" for either when the list is empty).
  explicit KXEventLog(KXError const& error);
  /// A blank entry: inactive, time unset.
  KXEventLog();
  KXEventLog(KXEventLog const& other) = default;
  KXEventLog& operator=(KXEventLog const& other) = default;
  /// Logs the entry when it is active.
  ~KXEventLog();

  /// Makes dom the entry's "event" element: attributes "category", "id",
  /// "level" ("info", "warning", "error"), "time" (KXTime storage text); the
  /// text followed by " [argument]" for each argument.
  void Stream(KXXmlDom& dom) const;
  /// Appends an "event-log" child holding the ring's entries, oldest first
  /// (the blank slots left out).
  static void GetRoundBuffer(KXXmlDom& dom);
  /// The daily file of a log name: the "Logs" folder of the program's state
  /// folder (created when missing), then module + ".exe_" + name + "_" +
  /// the current date as YYYY-MM-DD.
  static KXFilePath GetLogFile(KXString const& name);
  /// Starts the upload of the logged entries to the application server
  /// ("/UploadCommandLog" every 20 seconds, on the thread "KXEventLogUpload")
  /// and logs the session's start; a second call does nothing. Returns 0.
  static int SetOutputServer();

  int active;
  int level;
  KXString category;
  KXString text;
  KXTime time;

  /// The session id, made from a new key when the first entry is made.
  static KXString _id;
  /// The slot of the ring that the next logged entry takes (the oldest entry).
  static int _roundStart;
  /// The log driver; null until the upload is set up.
  static KXObjectCounterHandler<Driver> _driver;

 private:
  static void _MakeId();
};
