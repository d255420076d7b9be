// Both XML readers on any bytes. Neither crashes nor reads out of bounds;
// a tree that libxml2 read (whole or up to a fault) is written back as XML
// that libxml2 reads again without a fault.

#include <cstdint>
#include <cstdlib>

#include "KXError.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXXmlParser.h"

namespace {

// Whether the tree's names can stand in XML: prefixes stripped from names
// such as "a:" or "a:1" leave names that cannot.
bool NamesAreWritable(KXXmlDom const& dom) {
  auto good = [](KXString const& name) {
    if (name.IsEmpty()) return false;
    char16_t c = name.Get()[0];
    return !(c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || c == 0xB7 || (c >= 0x300 && c <= 0x36F) ||
             (c >= 0x203F && c <= 0x2040));
  };
  if (!good(dom.name)) return false;
  for (KXInteger i = 0; i < dom.attributes.GetCount(); ++i)
    if (!good(dom.attributes.KeyAt(i))) return false;
  for (KXXmlDom const& child : dom.children)
    if (!NamesAreWritable(child)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1u << 20)) return 0;
  KXXmlDom dom;
  {
    KXStreamBufferConst in(data, static_cast<unsigned>(size));
    (void)KXXmlParser::Parse(in, dom);
  }
  if (NamesAreWritable(dom)) {
    KXStreamBufferMemory out;
    if (KXXmlParser::Stream(dom, out, static_cast<int>(size & 1), 1)) abort();
    if (out.SetPos64(0)) abort();
    KXXmlDom again;
    if (KXXmlParser::Parse(out, again)) abort();  // the writer made XML that a reader rejects
  }
  {
    KXStreamBufferConst in(data, static_cast<unsigned>(size));
    XML_PARSER_SIMPLE = 1;
    KXXmlDom simple;
    (void)KXXmlParser::Parse(in, simple);
    XML_PARSER_SIMPLE = 0;
    KXStreamBufferMemory out;
    (void)KXXmlParser::Stream(simple, out, 1, 1);
  }
  KXError::GetLastError().Clear();
  return 0;
}
