#pragma once
// KXUIPrintContext: one print job, driven page by page by the code that
// prints: it begins the document when made, begins and ends pages, gives the
// canvas of the current page (on which a raster painter draws), reports the
// page size and resolution, and ends the job when destroyed. The print
// dialog of the user interface makes the job from the user's choices;
// headless runs print into the file a test hook names.
//
// Calling order: for each page StartPage, a KXUIPainterGDI_Quartz made on
// the context, drawing, the painter destroyed, EndPage; then EndDocument or
// the destructor.

#include "KXObject.h"
#include "KXTList.h"
#include "KXType.h"
#include "KXVector2.h"

class KXPlatCanvas;
class KXPlatPrintJob;

class KXUIPrintContext : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// The A4 page in millimetres.
  static KXVector2 const _A4;
  /// Units per inch of printed output; sheets laid out at 96 units per inch
  /// are scaled by _DPI / 96.
  static constexpr KXFloat _DPI = 72;

  /// The options that travel with a job to the code that prints: the page
  /// numbers to print, from 1; empty prints every page.
  struct PrintOptions {
    KXTList<KXInteger> pages;
  };

  /// Takes the job (owned from here on), whose document is begun.
  explicit KXUIPrintContext(KXPlatPrintJob* job);
  /// Ends the document (as EndDocument) and releases the job.
  ~KXUIPrintContext() override;

  /// Begins a page: 0, or 1 with "StartPage.Failed" (the platform's reason)
  /// when the job cannot give one; there is no page context then.
  [[nodiscard]] int StartPage();
  /// Ends the page: 0, or 1 with "EndPage.Failed" when the job failed.
  [[nodiscard]] int EndPage();
  /// Ends the document: 0, or 1 with "EndDocument.Failed" when anything of
  /// the job failed (the printout is then incomplete).
  [[nodiscard]] int EndDocument();
  /// Horizontal and vertical resolution in dots per inch.
  KXVector2 GetResolution() const;
  /// The paper's width and height in millimetres: 25.4 × its size in dots /
  /// the resolution.
  KXVector2 GetPageSize() const;
  /// The canvas of the current page; null outside a page.
  KXPlatCanvas* GetPageContext() const { return _page; }

 private:
  KXPlatPrintJob* _job;
  KXPlatCanvas* _page = nullptr;
  bool _ended = false;
};
