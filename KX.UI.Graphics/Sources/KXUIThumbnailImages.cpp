#include "KXUIThumbnailImages.h"

#include <algorithm>

#include "KXError.h"
#include "KXRect.h"
#include "KXStreamCursor.h"
#include "KXUIImageData.h"

KX_DEFINE_TYPE(KXUIThumbnailImages, KXUIThumbnailFactory)

namespace {

char const kSource[] = "KX.UI.Graphics/Sources/KXUIThumbnailImages";

}  // namespace

int KXUIThumbnailImages::GetType(KXTList<KXString>& kinds) {
  for (char16_t const* kind : {u"PNG", u"JPG", u"BMP", u"GIF"}) kinds.Add(KXString(kind));
  return 0;
}

int KXUIThumbnailImages::CreateThumbnail(KXString const&, KXString const&, KXStream& stream, KXUIImageData& out) {
  if (!stream.GetType().Is(KXStreamCursor::GetClassType())) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateThumbnail.NotAStreamCursor");
    return 1;
  }
  KXUIImageData picture;
  if (picture.Load(static_cast<KXStreamCursor&>(stream))) return 1;
  KXVector2 from = picture.GetSize(), to = out.GetSize();
  KXFloat scale = std::min(to.x / from.x, to.y / from.y);
  KXRect whole(0, 0, to.x, to.y);
  KXRect fitted = whole.Layout(from * scale, 0);
  out.BitBlt(picture, KXRect(0, 0, from.x, from.y), fitted, 0);
  return 0;
}
