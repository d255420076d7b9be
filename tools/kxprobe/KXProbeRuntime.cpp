// Verbs on the runtime: the event register and the processor count, as an
// executable that does not mention the classes involved sees them.

#include <string>

#include "KXEvent.h"
#include "KXProbe.h"
#include "KXThread.h"

using namespace KXProbe;

namespace {

// The event registered under "Class::Name", printed back by its own text.
KXProbeVerb eventLookup("event-lookup", "CLASS::NAME", 1, [](std::vector<std::string> const& args) {
  int found;
  KXEvent event = *KXEvent::GetEvents().Get(Arg(args[0]), found);
  if (!found || !event) return Fail("EventLookup.NotFound", args[0]);
  WriteStdout(Utf8(KXString(event.GetName())) + "\n");
  return 0;
});

// The processors this process may run on.
KXProbeVerb processorCount("processor-count", "", 0, [](std::vector<std::string> const&) {
  WriteStdout(std::to_string(KXThread::GetProcessorCount()) + "\n");
  return 0;
});

}  // namespace
