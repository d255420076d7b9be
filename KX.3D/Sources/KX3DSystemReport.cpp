#include "KX3DSystemReport.h"


KX_DEFINE_TYPE(KX3DSystemReport, KXSystemReport)

int KX3DSystemReport::GetReport(KXXmlDom&) { return 0; }

int KX3DSystemReport::GetBenchmark(KXXmlDom&) { return 0; }

int KX3DSystemReport::GetUploadData(KXXmlDom&) { return 0; }
