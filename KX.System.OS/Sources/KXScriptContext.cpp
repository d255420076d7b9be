#include "KXScriptContext.h"

KX_DEFINE_TYPE(KXScriptContext, KXObject)

KXScriptContext::~KXScriptContext() = default;
