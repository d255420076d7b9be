#include "KXWUIWidget.h"

KX_DEFINE_TYPE(KXWUIWidget, KXEventSource)

void KXWUIWidget::Exit() { KXEventSource_ExitCode = 0; }

void KXWUIWidget::ExitError() {
  KXEventSource_ExitError = KXError::GetLastError();
  KXEventSource_ExitCode = 1;
}
