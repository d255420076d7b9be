#include "KX3DSystemReport.h"

#include "KXFactories.h"

KX_DEFINE_TYPE(KX3DSystemReport, KXSystemReport)

namespace {

KXSystemReport* Create() { return new KX3DSystemReport(); }

int const gRegistered = KXRegisterSystemReport(KXString(u"KX3DSystemReport"), &Create);

}  // namespace

int KX3DSystemReport::GetReport(KXXmlDom&) { return 0; }

int KX3DSystemReport::GetBenchmark(KXXmlDom&) { return 0; }

int KX3DSystemReport::GetUploadData(KXXmlDom&) { return 0; }
