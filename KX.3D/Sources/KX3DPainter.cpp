#include "KX3DPainter.h"

KX_DEFINE_TYPE(KX3DPainter, KXEventSource)

KX3DPainter::~KX3DPainter() = default;

int KX3DPainter::GetPerformanceFilter() { return 0; }
