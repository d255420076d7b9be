// The step between the runtime's start-up and the application: it lies with
// the data-model registration, which the application needs before it starts.

#include "KXMain.h"

int KXMain(KXTList<KXString> const& commandLine) { return KXMainApp(commandLine); }
