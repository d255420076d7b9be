// The bootstrap document as a server or a stored copy may send it: any
// bytes are read as XML and offered to a fresh holder, then its service
// entries and download addresses are read as the process configuration and
// the loader do. Nothing crashes; a document is taken only when its serial
// is above 0, and then it is the document in use.

#include <cstdint>
#include <cstdlib>

#include "KXBootstrap.h"
#include "KXError.h"
#include "KXHttpClient.h"
#include "KXStreamBufferConst.h"
#include "KXXmlParser.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1u << 20)) return 0;
  KXXmlDom document;
  KXStreamBufferConst in(data, static_cast<unsigned>(size));
  if (KXXmlParser::Parse(in, document)) {
    KXError::GetLastError().Clear();
    return 0;
  }
  auto* holder = new KXBootstrap();
  if (holder->AddBootstrap(document, 0) != 0) abort();
  KXInteger serial = KXBootstrap::GetSerial(document);
  KXInteger inUse = KXBootstrap::GetSerial(holder->GetDocument());
  if (serial > 0 ? inUse != serial : inUse != 0) abort();

  for (KXXmlDom const& child : holder->GetDocument().children) {
    KXString scheme, host, path;
    unsigned port = 0;
    if (child.name == u"bootstrap") (void)KXHttpClient::SplitHttpURL(child.text, scheme, host, port, path);
  }
  KXXmlDom const* server = holder->GetDocument().GetChild(KXString(u"appserver"));
  if (server) (void)server->text.Length();
  delete holder;
  KXError::GetLastError().Clear();
  return 0;
}
