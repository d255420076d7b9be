// Verbs on images: decoding, encoding, HDR files and thumbnails, printed so
// that outside tools (PIL, djpeg, cjpeg, pngcheck, Python's zlib) can check
// them. Decoded pixels print as "W H", then one line per row, top first, of
// the words as eight lowercase hexadecimal digits aarrggbb.

#include <charconv>
#include <cstdio>

#include "KXFactories.h"
#include "KXProbe.h"
#include "KXStreamFile.h"
#include "KXUIHDRImage.h"
#include "KXUIImageData.h"
#include "KXUIThumbnailAccess.h"
#include "KXUIThumbnailFactory.h"

using namespace KXProbe;

namespace {

void PrintPixels(KXUIImageData const& image) {
  std::string out = std::to_string(image.GetWidth()) + " " + std::to_string(image.GetHeight()) + "\n";
  char word[16];
  for (KXInteger y = 0; y < image.GetHeight(); ++y) {
    for (KXInteger x = 0; x < image.GetWidth(); ++x) {
      std::snprintf(word, sizeof word, x ? " %08x" : "%08x", static_cast<unsigned>(image.At(x, y).value));
      out += word;
    }
    out += '\n';
  }
  WriteStdout(out);
}

// A whole decimal argument.
bool Integer(std::string const& text, KXInteger& value) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// The shortest text of %.9g, whatever the locale.
std::string Number(float value) {
  char text[32];
  auto r = std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::general, 9);
  return std::string(text, r.ptr);
}


// A thumbnail access of the probe's own: "kxprobe://PATH" makes the
// thumbnail of the file at PATH through the thumbnail factories, at once.
class KXProbeThumbnailAccess : public KXUIThumbnailAccess {
 public:
  int _GetProtocols(KXTList<KXString>& protocols) override {
    protocols.Add(KXString(u"kxprobe://"));
    return 0;
  }
  int _GetThumbnail(KXString const&, KXString const& rest, KXString const& kind, KXUIImageData& out) override {
    KXStreamFile file;
    if (file.OpenRead(KXFilePath(rest))) return 1;
    return KXUIThumbnailFactory::Create(rest, kind, file, out);
  }
  int _IsThumbnailReady(KXString const&, KXString const&, KXString const&, Status& status) override {
    status = 1;
    return 0;
  }
};

int const kProbeAccess = KXRegisterUIThumbnailAccess(
    KXString(u"KXProbeThumbnailAccess"), []() -> KXUIThumbnailAccess* { return new KXProbeThumbnailAccess; });

KXProbeVerb imageDump("image-dump", "FILE", 1, [](std::vector<std::string> const& a) {
  KXUIImageData image;
  if (image.LoadFile(KXFilePath(Arg(a[0])))) return 1;
  PrintPixels(image);
  return 0;
});

KXProbeVerb imageSave("image-save", "CODEC IN OUT", 3, [](std::vector<std::string> const& a) {
  KXInteger codec;
  if (!Integer(a[0], codec)) return Fail("image-save.BadCodec", a[0]);
  KXUIImageData image;
  if (image.LoadFile(KXFilePath(Arg(a[1])))) return 1;
  return WriteFile(a[2], [&](KXStream& out) { return image.Save(out, codec); });
});

KXProbeVerb hdrSave("hdr-save", "W H L OUT", 4, [](std::vector<std::string> const& a) {
  KXInteger w, h, l;
  if (!Integer(a[0], w) || !Integer(a[1], h) || !Integer(a[2], l)) return Fail("hdr-save.BadSize", a[0]);
  KXUIHDRImage image;
  if (image.Create(w, h, l)) return 1;
  for (KXInteger i = 0; i < w * h; ++i) {
    KXFloat f = static_cast<KXFloat>(i);
    image.GetPixels()[i] = KXUIFColor(f + 0.5f, f * 0.25f, f * 0.125f);
    for (KXInteger k = 0; k < l; ++k) image.GetLayer(k)[i] = static_cast<KXFloat>(k) * 1000 + f;
  }
  return WriteFile(a[3], [&](KXStream& out) { return image.Save(out); });
});

KXProbeVerb hdrLoad("hdr-load", "FILE", 1, [](std::vector<std::string> const& a) {
  KXStreamFile file;
  if (file.OpenRead(KXFilePath(Arg(a[0])))) return 1;
  KXUIHDRImage image;
  if (image.Load(file)) return 1;
  KXInteger n = image.GetWidth() * image.GetHeight();
  std::string out = std::to_string(image.GetWidth()) + " " + std::to_string(image.GetHeight()) + " " +
                    std::to_string(image.GetLayerCount()) + "\n";
  for (KXInteger i = 0; i < n; ++i) {
    KXUIFColor const& c = image.GetPixels()[i];
    out += Number(c.r) + " " + Number(c.g) + " " + Number(c.b);
    for (KXInteger k = 0; k < image.GetLayerCount(); ++k) out += " " + Number(image.GetLayer(k)[i]);
    out += '\n';
  }
  WriteStdout(out);
  return 0;
});

KXProbeVerb thumb("thumb", "ADDRESS KIND", 2, [](std::vector<std::string> const& a) {
  KXUIImageData image;
  if (image.Create(64, 64)) return 1;
  image.Fill(KXUIColor(0));
  if (KXUIThumbnailAccess::GetThumbnail(Arg(a[0]), Arg(a[1]), image)) return 1;
  PrintPixels(image);
  return 0;
});

}  // namespace
