#pragma once
// KXStreamCallback: the progress and cancel interface that long transfers
// (file and HTTP reads) report to after each block. A non-zero Continue
// abandons the transfer: the stream's read fails without an error entry.

#include "KXObject.h"
#include "KXType.h"

class KXStreamCallback : public KXObject {
  KX_DECLARE_TYPE()

 public:
  ~KXStreamCallback() override;
  /// Bytes transferred so far and the total as the stream knows it.
  virtual void OnProgress(unsigned position, unsigned size) = 0;
  /// 0 to go on; any other value cancels the transfer. The default goes on.
  virtual int Continue();
};
