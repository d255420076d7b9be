#pragma once
// KX3DSystemReport: the graphics section of the system report ("GPUReport",
// "GPUBench", "RenderingEngine"). It is registered first among the report
// providers; until the 3D painters exist it has no painter to describe and
// adds nothing.

#include "KXSystemReport.h"

class KX3DSystemReport : public KXSystemReport {
  KX_DECLARE_TYPE()

 public:
  /// Add nothing yet. Return 0.
  [[nodiscard]] int GetReport(KXXmlDom& node) override;
  [[nodiscard]] int GetBenchmark(KXXmlDom& node) override;
  [[nodiscard]] int GetUploadData(KXXmlDom& node) override;
};
