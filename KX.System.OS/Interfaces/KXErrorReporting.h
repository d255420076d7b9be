#pragma once
// KXErrorReporting writes error reports and sends them to the maker's
// error-report service. A report is one XML file "Dump" that describes the
// program (executable, its SHA-256 digest, version, workspace), whatever the
// registered providers add (the event log's recent entries, a caller's own
// document), the machine (host name, the URL prefixes that HTTP credentials
// are held for, deployment id) and the process (memory, CPU and elapsed
// time). Reports wait in "ErrorReports" of the maker's per-user data folder
// until an upload succeeds. A report never carries credentials: user
// information and query strings of every URL in it are removed.
//
// A crash cannot build a report inside its signal handler: the handler
// writes a small pending file with async-signal-safe calls only, and the next
// start turns it into a full report (CompletePendingReports).

#include "KXFilePath.h"
#include "KXObject.h"
#include "KXString.h"
#include "KXTList.h"
#include "KXType.h"

class KXXmlDom;

class KXErrorReporting : public KXObject {
  KX_DECLARE_TYPE()

 public:
  typedef void (*Provider)(KXXmlDom& root);

  /// The one instance, made on first use, never deleted.
  static KXErrorReporting* Get();
  /// Appends a provider, called on the root of every report in order.
  void AddProvider(Provider provider);
  KXTList<Provider> const& GetProviders() const { return providers; }

  /// Writes a report whose "ID" is name into "ErrorReports", in a child
  /// process (KXProcessID set) too. Failures are silent.
  void DumpException(KXString const& name);
  /// Sends every stored report to the error-report service and deletes each
  /// one that was accepted. Only report files (a key's text followed by
  /// ".Exception.xml") are read; anything else in the folder is left alone.
  /// Always 0.
  int Upload();
  /// Writes a report that also carries a copy of document, then uploads all
  /// stored reports.
  static void UploadReport(KXXmlDom const& document);
  /// The provider of UploadReport: appends a copy of its document.
  static void KXErrorReporting_Provider(KXXmlDom& root);

  /// Reads a log, expands its "CallStack" elements and writes it to output
  /// on one line: 0, or 1 with the reading or writing step's error.
  [[nodiscard]] static int AnalyzeLog(KXFilePath const& log, KXFilePath const& output);
  /// The per-call-stack step of the analysis; symbols are not resolved on
  /// this platform, so the tree is left as it is. Returns 0.
  static int ExpandCallstack(KXXmlDom& callStack);

  /// The folder of the stored reports (created when missing).
  static KXFilePath GetReportFolder();
  /// Builds the report tree of DumpException (without writing it).
  void BuildReport(KXString const& name, KXXmlDom& root);
  /// Removes the user information and the query of every URL in the tree's
  /// texts and attribute values.
  static void RemoveCredentials(KXXmlDom& root);
  static KXString RemoveCredentials(KXString const& text);

  /// Turns the pending files that crash handlers left in the report folder
  /// into full reports named "Exception", each with a "Crash" element (the
  /// signal, the time and the call stack). Returns the number completed.
  int CompletePendingReports();
  /// The extension of the crash handler's pending files.
  static char16_t const kPendingExtension[];

  KXTList<Provider> providers;

 private:
  [[nodiscard]] int _WriteReport(KXXmlDom const& root, KXFilePath const& file);
};
