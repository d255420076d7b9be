// The application main. Until the application shell (windows, the modeller
// frame, the session commands) exists, the application is its main message
// loop alone: it runs until the process is told to stop (SIGTERM, SIGINT),
// and then ends normally.

#include "KXEvent.h"
#include "KXEventSource.h"
#include "KXMain.h"
#include "KXPlatLoop.h"
#include "KXProcess.h"

namespace {

// Ends the main loop when the process is asked to terminate.
class KXMainAppStopper : public KXObject {
 public:
  void OnTerminate(R<KXObject> const&, KXEvent const&, R<KXObject> const&) {
    if (KXEventSource_ExitCode == -1) KXEventSource_ExitCode = 0;
    KXPlatLoop::Wake();
  }
};

}  // namespace

int KXMainApp(KXTList<KXString> const&) {
  KXMainAppStopper stopper;
  R<KXEventSource> process = KXProcess::GetEventSource();
  KXEventSource::CallbackID id = process->AddCallback(R<KXObject>(&stopper), KXProcessTerminateEvent,
                                                      KXEventSource::Fn(&KXMainAppStopper::OnTerminate));
  int code = KXEventSource::MessageLoop();
  process->RemoveCallback(id);
  return code != 0 ? 1 : 0;
}
