// The error-list XML that a child process leaves for its parent, from any
// bytes: reading it never crashes, and a list that was read turns into its
// messages and back into XML.

#include <cstdint>
#include <cstdlib>

#include "KXError.h"
#include "KXErrorReporting.h"
#include "KXMainThreadSection.h"
#include "KXStreamBufferConst.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1u << 20)) return 0;
  KXMainThreadUnsafeScope section;
  KXXmlDom dom;
  {
    KXStreamBufferConst in(data, static_cast<unsigned>(size));
    if (KXXmlParser::Parse(in, dom)) {
      KXError::GetLastError().Clear();
      return 0;
    }
  }
  KXError list;
  if (list.Unstream(dom) == 0) {
    KXTList<KXString> ids, messages;
    list.GetErrorStack(ids, messages);
    if (ids.count != list.GetCount() || messages.count != list.GetCount()) abort();
    KXXmlDom again;
    list.Stream(again);
  }
  // Reports carry texts of any kind: removing credentials never grows a text.
  KXString text = dom.text;
  if (KXErrorReporting::RemoveCredentials(text).Length() > text.Length()) abort();
  KXError::GetLastError().Clear();
  return 0;
}
