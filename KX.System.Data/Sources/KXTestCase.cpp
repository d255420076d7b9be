#include "KXTestCase.h"

KX_DEFINE_TYPE(KXTestCase, KXObject)

R<KXTestCase> KXTestCase::RunningTest;

KXTestCase::~KXTestCase() = default;
