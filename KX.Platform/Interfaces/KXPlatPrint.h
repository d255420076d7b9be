#pragma once
// KXPlatPrintJob: a print job driven page by page (begin, pages, end), whose
// pages go to a PDF file through a Cairo PDF surface at 72 units per inch.
// The print dialog and the hand-over to a printer belong to the user
// interface; headless runs print into the file that a test hook names.

#include <string>
#include <utility>

class KXPlatCanvas;

class KXPlatPrintJob {
 public:
  /// A4 as print systems give it, in whole points.
  static constexpr double kA4Width = 595, kA4Height = 842;

  /// A job writing its pages to the PDF file at path, on paper of width ×
  /// height points. Returns 0, or 1 with KXPlatError set (the file cannot be
  /// made).
  static int Create(std::string const& path, double width, double height, KXPlatPrintJob*& out);
  /// The job of a headless run: A4 pages into the file named by
  /// SetHeadlessFile. Returns 0, or 1 with KXPlatError set when no file is
  /// named (the user cancelled, as it were) or it cannot be made.
  static int CreateHeadless(KXPlatPrintJob*& out);
  /// Test hook: the file that headless jobs print into; empty for none.
  static void SetHeadlessFile(std::string const& path);

  /// Finishes the document, if Finish was not called.
  ~KXPlatPrintJob();
  KXPlatPrintJob(KXPlatPrintJob const&) = delete;
  KXPlatPrintJob& operator=(KXPlatPrintJob const&) = delete;

  /// Starts a page and gives its canvas (owned by the job until EndPage); an
  /// open page is ended first. Null with KXPlatError set when the job has
  /// failed.
  KXPlatCanvas* BeginPage();
  /// Ends the page: 0, or 1 with KXPlatError set when the job has failed.
  int EndPage();
  /// Ends an open page and writes the end of the file: 0, or 1 with
  /// KXPlatError set when anything of the job failed.
  int Finish();
  /// 72: vector output.
  double ResolutionDpi() const { return 72; }
  /// The paper's width and height in millimetres.
  std::pair<double, double> PaperSizeMm() const;
  /// Pages begun so far.
  int PageCount() const { return _pages; }

 private:
  KXPlatPrintJob(void* surface, double width, double height);
  int _Status();
  void* _surface;
  void* _cr;
  KXPlatCanvas* _page = nullptr;
  double _width, _height;
  int _pages = 0;
  bool _finished = false;
};
