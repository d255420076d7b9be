#include "KXStreamTemplate.h"

#include "KXError.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamBufferRsc.h"
#include "KXStreamReader.h"

namespace {

char const kSource[] = "KX.System.Data/Sources/KXStreamTemplate";

// Resources that include one another stop here instead of exhausting the stack.
constexpr KXInteger kMaxDepth = 16;

}  // namespace

KX_DEFINE_TYPE(KXStreamTemplate, KXObject)

KXStreamTemplate::~KXStreamTemplate() {
  for (KXInteger i = 0; i < _parts.GetCount(); ++i) delete _parts.ValueAt(i).Get();
  _parts.RemoveAll();
}

int KXStreamTemplate::Handler(KXString const&, KXStream&) { return 0; }

KXStreamBufferMemory& KXStreamTemplate::Get(KXString const& name) {
  int found;
  R<KXStreamBufferMemory>* part = _parts.GetCreate(name, found);
  if (!found || !part->Get()) *part = new KXStreamBufferMemory;
  return **part;
}

int KXStreamTemplate::Write(KXStream& input, KXStream& output) { return _Write(input, output, 0); }

int KXStreamTemplate::_Write(KXStream& input, KXStream& output, KXInteger depth) {
  KXStreamReader reader(KXCP_UTF8);
  reader.SetStream(R<KXStream>(&input));
  char name[257];
  for (;;) {
    unsigned char c;
    unsigned done;
    if (reader.Read(&c, 1, done)) return 1;
    if (done == 0) return 0;
    if (c != '[') {
      if (output.WriteChar(static_cast<int8_t>(c))) return 1;
      continue;
    }
    KXInteger n = 0;
    for (;;) {
      if (reader.Read(&c, 1, done)) return 1;
      if (done == 0 || n == 256) {
        KXError::SetNonSystemError(kSource, __LINE__, "Write.BadTemplateFormat") << KXString::FromBytes(name, n, KXCP_UTF8);
        return 1;
      }
      if (c == ']') break;
      name[n++] = static_cast<char>(c);
    }
    KXString marker = KXString::FromBytes(name, n, KXCP_UTF8);
    if (marker.BeginWith(u"rsc:")) {
      if (depth >= kMaxDepth) {
        KXError::SetNonSystemError(kSource, __LINE__, "Write.TooDeep") << marker;
        return 1;
      }
      KXStreamBufferRsc resource;
      if (resource.Open(marker.SubKXString(4))) return 1;
      if (_Write(resource, output, depth + 1)) return 1;
    } else if (marker.BeginWith(u"handler:")) {
      if (Handler(marker.SubKXString(8), output)) return 1;
    } else {
      int found;
      R<KXStreamBufferMemory> const* part = _parts.Get(marker, found);
      if (found && part->Get()) {
        if ((*part)->SetPos64(0) || (*part)->CopyTo(output)) return 1;
      }
    }
  }
}
