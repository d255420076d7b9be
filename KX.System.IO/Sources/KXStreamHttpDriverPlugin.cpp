#include "KXStreamHttpDriverPlugin.h"

int KXStreamHttpDriverPlugin::SendEvent(KXString const&) { return 0; }
