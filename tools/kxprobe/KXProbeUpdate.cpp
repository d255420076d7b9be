// Verbs of the self-update: installing a downloaded build and restarting,
// which replaces the running process and so is checked in a process of its
// own.

#include <vector>

#include "KXProbe.h"
#include "KXSystemUpdate.h"

namespace {

// update-restart EXE BUILD ARG...: installs BUILD as the downloaded update
// of EXE and restarts EXE with the arguments; returns only on failure.
int UpdateRestart(std::vector<std::string> const& args) {
  if (args.size() < 2) return KXProbe::Fail("Usage.Arguments");
  KXSystemUpdate& update = KXSystemUpdate::Get();
  KXSystemUpdate::_executable = KXProbe::Arg(args[0]);
  KXFilePath build(KXProbe::Arg(args[1]));
  KXFilePath downloaded(static_cast<KXString const&>(KXSystemUpdate::_executable) + u"." + update.GetStamp());
  if (KXFilePath::Move(build, downloaded)) return 1;
  std::vector<char const*> argv{"program"};
  for (size_t i = 2; i < args.size(); ++i) argv.push_back(args[i].c_str());
  KXSystemUpdate::SetStartArguments(static_cast<int>(argv.size()), argv.data());
  return update.Apply(0);
}

KXProbeVerb const gUpdateRestart("update-restart", "EXE BUILD ARG...", -1, &UpdateRestart);

}  // namespace
