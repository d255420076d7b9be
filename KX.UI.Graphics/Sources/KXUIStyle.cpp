#include "KXUIStyle.h"

#include "KXError.h"
#include "KXStream.h"
#include "KXStreamAccess.h"
#include "KXStreamCallback.h"
#include "KXTList.h"
#include "KXUIImage.h"
#include "KXUIImageCache.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

KX_DEFINE_TYPE(KXUIStyle, KXObject)

namespace {
KXString Key(KXString const& path, KXString const& name) { return path.IsEmpty() ? name : path + u"-" + name; }
}  // namespace

KXUIStyle::KXUIStyle() = default;

KXUIStyle::~KXUIStyle() = default;

int KXUIStyle::Unstream(KXString const& url) {
  R<KXStream> stream;
  if (KXStreamAccess::GetStream(url, stream, R<KXStreamCallback>())) return 1;
  KXObjectDeleteHandler<KXStream> owner(stream);
  return Unstream(*stream);
}

int KXUIStyle::Unstream(KXStream& stream) {
  KXXmlDom root;
  int failed = KXXmlParser::Parse(stream, root);
  ReadElement(&root, KXString());
  return failed;
}

void KXUIStyle::ReadElement(void const* element, KXString const& path) {
  KXXmlDom const& e = *static_cast<KXXmlDom const*>(element);
  for (KXInteger i = 0; i < e.attributes.GetCount(); ++i)
    _attributes.Set(Key(path, e.attributes.KeyAt(i)), e.attributes.ValueAt(i));
  for (KXXmlDom const& child : e.children) ReadElement(&child, Key(path, child.name));
}

void KXUIStyle::SetStyleAttribute(KXString const& element, KXString const& attribute, KXString const& value) {
  _attributes.Set(element + u"-" + attribute, value);
}

KXString KXUIStyle::GetStyleAttribute(KXString const& element, KXString const& attribute,
                                      KXUIStyle const& parent) const {
  KXString const key = element + u"-" + attribute;
  int found;
  KXString const* cached = _attributes.Get(key, found);
  if (found) return *cached;
  // Up the element path ("Button-Label" then "Button"), then the parent.
  KXString value;
  KXString path = element;
  for (KXInteger dash; !found && (dash = path.ReverseFind(u'-')) >= 0;) {
    path = path.SubKXString(0, dash);
    value = *_attributes.Get(path + u"-" + attribute, found);
  }
  if (!found && &parent != this) value = parent.GetStyleAttribute(element, attribute, GetDefault());
  _attributes.Set(key, value);
  return value;
}

KXUIColor KXUIStyle::GetStyleColor(KXString const& element, KXString const& attribute,
                                   KXUIStyle const& parent) const {
  KXUIColor color;
  KXErrorKeepScope keep;
  if (color.FromString(GetStyleAttribute(element, attribute, parent))) color = KXUIColor();
  return color;
}

KXUIFont KXUIStyle::GetStyleFont(KXString const& element, KXString const& prefix, KXUIStyle const& parent) const {
  KXUIFont font;
  if (GetStyleAttribute(element, prefix + u"-weight", parent) == u"bold") font.flags |= KXUIFont::kBold;
  if (GetStyleAttribute(element, prefix + u"-underlined", parent) == u"true") font.flags |= KXUIFont::kUnderlined;
  font.size = GetStyleAttribute(element, prefix + u"-size", parent).ToFloat();
  if (font.size <= 0) font.size = 10;
  font.family = GetStyleAttribute(element, prefix + u"-family", parent);
  if (font.family.IsEmpty()) font.family = u"Arial";
  return font;
}

KXRect KXUIStyle::GetStyleMargins(KXString const& element, KXString const& attribute,
                                  KXUIStyle const& parent) const {
  KXTList<KXString> parts;
  GetStyleAttribute(element, attribute, parent).Split(parts, u';');
  if (parts.count != 4) return KXRect(1, 1, -1, -1);
  return KXRect(parts[0].ToFloat(), parts[1].ToFloat(), parts[2].ToFloat(), parts[3].ToFloat());
}

R<KXUIImage> KXUIStyle::GetStyleImage(KXString const& element, KXString const& attribute,
                                      KXUIStyle const& parent) const {
  KXString url = GetStyleAttribute(element, attribute, parent);
  R<KXUIImage> image;
  if (url.IsEmpty() || KXUIImageCache::Instance().GetImage(url, image)) return R<KXUIImage>();
  return image;
}

KXUIStyle& KXUIStyle::GetDefault() {
  static KXUIStyle* const style = [] {
    auto* made = new KXUIStyle;
    KXErrorKeepScope keep;
    (void)made->Unstream(KXString(u"#Style/Default.xml"));
    return made;
  }();
  return *style;
}
