// The debugger wire from any bytes: a client's requests read frame after
// frame with their bodies taken apart as the server would, and the same
// bytes read as a client's answer to an event. Reading never crashes,
// never takes a frame beyond its bounds and never reads past the input.

#include <cstdint>
#include <cstdlib>

#include "KXError.h"
#include "KXJavascriptDebugProtocol.h"
#include "KXMainThreadSection.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"

namespace {

using Protocol = KXJavascriptDebugProtocol;
using MessageKey = Protocol::MessageKey;

void ReadBody(MessageKey type, KXStream& body) {
  KXUInteger a, b;
  KXFilePath file;
  KXString text;
  switch (type) {
    case MessageKey::AttachDebuggerRequest:
      (void)Protocol::ReadMsgContent_AttachDebuggerRequest(body, a, b);
      break;
    case MessageKey::ToggleBreakpointRequest:
      (void)Protocol::ReadMsgContent_ToggleBreakpointRequest(body, file, a);
      break;
    case MessageKey::GetBreakpointsRequest:
      (void)Protocol::ReadMsgContent_GetBreakpointsRequest(body);
      break;
    case MessageKey::CommandRequest:
      (void)Protocol::ReadMsgContent_CommandRequest(body, a);
      break;
    case MessageKey::EvalScriptRequest:
      (void)Protocol::ReadMsgContent_EvalScriptRequest(body, text);
      break;
    case MessageKey::ListAllVariableRequest:
      (void)Protocol::ReadMsgContent_ListAllVariableRequest(body, a);
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (2u << 20)) return 0;
  KXMainThreadUnsafeScope section;
  {
    KXStreamBufferConst in(data, static_cast<unsigned>(size));
    for (;;) {
      MessageKey type;
      KXStreamBufferMemory body;
      if (Protocol::ReadMsg(in, type, body)) break;
      if (body.GetSize64() > Protocol::MaxFrame - 4 || static_cast<KXUInteger>(type) > 14) abort();
      ReadBody(type, body);
    }
  }
  {
    KXStreamBufferConst in(data, static_cast<unsigned>(size));
    KXStreamBufferMemory answer;
    if (Protocol::ReadAnswer(in, answer) == 0 && answer.GetSize64() > Protocol::MaxFrame - 4) abort();
  }
  KXError::GetLastError().Clear();
  return 0;
}
