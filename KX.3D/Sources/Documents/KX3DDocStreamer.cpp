#include "KX3DDocStreamer.h"

#include "KX3DDoc.h"
#include "KXError.h"
#include "KXFactories.h"

KX_DEFINE_TYPE(KX3DDocStreamer, KXObject)

namespace {

char const kSource[] = "KX.3D/Sources/Documents/KX3DDocStreamer";
char16_t const kPrefix[] = u"KX3DDocStreamer";

}  // namespace

KX3DDocStreamer::~KX3DDocStreamer() = default;

int KX3DDocStreamer::IsDevStage() { return 0; }

int KX3DDocStreamer::GetExtension(KXString const& extension, Extension& out) {
  if (extension.IsEmpty()) {
    KXString const dictionary(kPrefix);
    out.name = KXString::GetNLS(dictionary, KXString(u"AllFiles/Name"), KXString(u"AllFiles"));
    out.description = KXString::GetNLS(dictionary, KXString(u"AllFiles/Description"), KXString(u"AllFiles"));
    out.extension = KXString::GetNLS(dictionary, KXString(u"AllFiles/Extension"), KXString(u"*"));
    return 0;
  }
  out.name = KXString::GetNLS(extension, KXString(u"Name"), extension);
  out.description = KXString::GetNLS(extension, KXString(u"Description"), extension);
  out.extension = KXString::GetNLS(extension, KXString(u"Extension"), extension);
  return 0;
}

int KX3DDocStreamer::GetExtensions(KXTList<KXString>& out) {
  KXTList<KXString> names;
  (void)KX3DDocStreamerFactoryEnum(names);
  KXInteger const prefix = KXString(kPrefix).Length();
  for (KXString const& name : names) {
    KXString suffix = name.SubKXString(prefix);
    suffix.ToUpper();
    out.Add(suffix);
  }
  return 0;
}

int KX3DDocStreamer::GetSupportedExtensions(R<KX3DDoc> const& doc, KXTList<KXString>& out) {
  if (!doc) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetSupportedExtensions.NoDocument");
    return 1;
  }
  KXTList<KXString> names;
  (void)KX3DDocStreamerFactoryEnum(names);
  KXInteger const prefix = KXString(kPrefix).Length();
  for (KXString const& name : names) {
    KX3DDocStreamer* streamer = KX3DDocStreamerFactory(name);
    if (!streamer) continue;
    // A refusal is an answer here, not a failure of this call.
    KXErrorKeepScope keep;
    if (streamer->TestSave(doc) == 0) {
      KXString suffix = name.SubKXString(prefix);
      suffix.ToUpper();
      out.Add(suffix);
    }
    delete streamer;
  }
  return 0;
}
