#pragma once
// KX3DSystemReport: the graphics section of the system report. GetReport
// describes every registered 3D painter ("GPUReport"); GetBenchmark adds the
// desktop's size ("Display") and measures every painter but the software one
// ("GPUBench": availability, certification, speed, quality grade, with an
// error element for the step that failed); GetUploadData names the default
// painter class chosen from this very report ("RenderingEngine").
//
// The pictures of a failed certification are always kept in the maker's
// data folder (new files only); they are sent to the error-report service
// only when the setting "UploadCalibrationImages" of "KX3DSystemReport" is
// "1" and the service's address is https.

#include "KXSystemReport.h"

class KX3DSystemReport : public KXSystemReport {
  KX_DECLARE_TYPE()

 public:
  /// One "GPUReport" per painter whose description succeeds. Returns 0.
  [[nodiscard]] int GetReport(KXXmlDom& node) override;
  /// "Display", then one "GPUBench" per painter but "KX3DPainterSoft": 0, or
  /// 1 when a picture of a failed certification cannot be saved or sent.
  [[nodiscard]] int GetBenchmark(KXXmlDom& node) override;
  /// "RenderingEngine" with the default class of node. Returns 0.
  [[nodiscard]] int GetUploadData(KXXmlDom& node) override;

  /// Whether calibration pictures may be sent: the setting is on and the
  /// address is https.
  static bool _UploadAllowed(KXString const& address);
  /// The address of the error-report service; tests put a local one.
  static KXString (*_serviceAddress)();
};
