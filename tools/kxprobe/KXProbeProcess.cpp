// Verbs on child processes and call stacks: a child started through the
// process services, a child that fails for its parent, a resolved stack.

#include <cstdio>

#include "KXCallStack.h"
#include "KXError.h"
#include "KXProbe.h"
#include "KXProcess.h"
#include "KXStreamBufferMemory.h"

using namespace KXProbe;

namespace {

char const kSource[] = "tools/kxprobe/KXProbeProcess";

// run-child EXE ARGS...: prints the child's merged output, then "exit N".
// Fails with the child's own error list when it reported one.
KXProbeVerb runChild("run-child", "EXECUTABLE ARGS...", -1, [](std::vector<std::string> const& args) {
  if (args.empty()) return Fail("run-child.Usage");
  KXTList<KXString> arguments, environment;
  for (size_t i = 1; i < args.size(); ++i) arguments.Add(Arg(args[i]));
  KXProcess::GetEnvironment(environment);
  KXProcess child;
  if (child.Start(KXFilePath(Arg(args[0])), arguments, environment, KXFilePath())) return 1;
  KXStreamBufferMemory output;
  int code = 0;
  int failed = child.Wait(code, 0, R<KXStream>(&output));
  WriteStdout(output);
  WriteStdout("exit " + std::to_string(code) + "\n");
  return failed;
});

// child-fail KEY: ends with that error; as a child (KXProcessID set) it
// hands the error list to its parent through the error file.
KXProbeVerb childFail("child-fail", "KEY", 1, [](std::vector<std::string> const& args) {
  KXError::SetNonSystemError(kSource, __LINE__, KXError::GetConstString(Arg(args[0]))) << u"from the child";
  KXError list = KXError::GetLastError();
  (void)KXProcess::WriteErrorFile(list);
  KXError::GetLastError() = list;  // the failure's key, also on standard error
  return 1;
});

// backtrace: the probe's own call stack, one "symbol<TAB>module" per call.
KXProbeVerb backtraceVerb("backtrace", "", 0, [](std::vector<std::string> const&) {
  KXCallStack stack = KXCallStack::Capture(0);
  KXTList<KXCallStack::Call> calls;
  (void)stack.Format(calls);
  std::string out;
  for (KXCallStack::Call const& call : calls) out += Utf8(call.symbol) + "\t" + Utf8(call.module) + "\n";
  WriteStdout(out);
  return 0;
});

}  // namespace
