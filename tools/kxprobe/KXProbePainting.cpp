// Verbs on 2D painting: drawing commands read from standard input, one per
// line, played onto the raster painter (a PNG), the PDF writer or a printed
// job, so that outside tools (PIL, qpdf, poppler) can check the result; and
// text measured by the font metrics and by the raster painter.
//
// Commands: color AARRGGBB; fillrect X0 Y0 X1 Y1; drawrect X0 Y0 X1 Y1;
// line X0 Y0 X1 Y1 W; polyline W X0 Y0 X1 Y1 ...; fillpoly X0 Y0 ...;
// font TEXTFORM; text X0 Y0 X1 Y1 ATTACH WRAP TEXT (the rest of the line,
// "\n" for a line feed); image FILE X0 Y0 X1 Y1 MODE (the whole image into
// the rectangle); pushclip X0 Y0 X1 Y1; pushtranslate DX DY; pushscale S;
// pop; clear AARRGGBB; page (ends the page and starts the next).

#include <charconv>
#include <functional>
#include <memory>

#include "KXPDFDocument.h"
#include "KXPlatError.h"
#include "KXPlatPrint.h"
#include "KXProbe.h"
#include "KXStreamFile.h"
#include "KXUIFontMetrics.h"
#include "KXUIImage.h"
#include "KXUIPainterGDI_Quartz.h"
#include "KXUIPrintContext.h"

using namespace KXProbe;

namespace {

// A command line cut into words, each with the offset where it starts.
struct Words {
  std::vector<std::string> words;
  std::vector<size_t> starts;
  explicit Words(std::string const& line) {
    for (size_t i = 0; i < line.size();) {
      if (line[i] == ' ') {
        ++i;
        continue;
      }
      size_t end = line.find(' ', i);
      if (end == std::string::npos) end = line.size();
      starts.push_back(i);
      words.push_back(line.substr(i, end - i));
      i = end;
    }
  }
};

bool Numbers(std::vector<std::string> const& words, size_t from, size_t count, KXFloat* out) {
  if (words.size() < from + count) return false;
  for (size_t i = 0; i < count; ++i)
    if (!Number(words[from + i], out[i])) return false;
  return true;
}

// Text with "\n" standing for a line feed.
KXString CommandText(std::string const& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return Arg(out);
}

// Plays the commands onto the painter; nextPage ends the page and gives the
// painter of the next one. 0, or 1 with the reason.
int Play(std::string const& commands, KXUIPainter* painter, std::function<int(KXUIPainter*&)> const& nextPage) {
  // The font and colour go on to the next page's painter.
  KXUIFont font;
  KXUIColor colour = KXUIColor::Black;
  size_t lineStart = 0;
  while (lineStart < commands.size()) {
    size_t lineEnd = commands.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = commands.size();
    std::string line = commands.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Words w(line);
    if (w.words.empty()) continue;
    std::string const& verb = w.words[0];
    std::vector<std::string> const& a = w.words;
    KXFloat n[8];
    auto rest = [&](size_t word) { return word < a.size() ? line.substr(w.starts[word]) : std::string(); };
    auto bad = [&] { return Fail("paint.BadCommand", line); };

    if (verb == "color" || verb == "clear") {
      KXUIColor color;
      if (a.size() != 2 || color.FromString(Arg(a[1]))) return bad();
      if (verb == "color")
        painter->SetColor(colour = color);
      else
        painter->Clear(color);
    } else if (verb == "fillrect" || verb == "drawrect" || verb == "pushclip") {
      if (a.size() != 5 || !Numbers(a, 1, 4, n)) return bad();
      KXRect r(n[0], n[1], n[2], n[3]);
      if (verb == "fillrect") painter->FillRect(r);
      if (verb == "drawrect") painter->DrawRect(r);
      if (verb == "pushclip" && painter->PushClipping(r)) return 1;
    } else if (verb == "line") {
      if (a.size() != 6 || !Numbers(a, 1, 5, n)) return bad();
      painter->DrawLine(KXPoint2(n[0], n[1]), KXPoint2(n[2], n[3]), n[4]);
    } else if (verb == "polyline" || verb == "fillpoly") {
      size_t first = verb == "polyline" ? 2 : 1;
      KXFloat width = 0;
      if (a.size() < first + 2 || (a.size() - first) % 2 || (first == 2 && !Number(a[1], width))) return bad();
      std::vector<KXPoint2> points((a.size() - first) / 2);
      for (size_t i = 0; i < points.size(); ++i)
        if (!Number(a[first + 2 * i], points[i].x) || !Number(a[first + 2 * i + 1], points[i].y)) return bad();
      if (verb == "polyline")
        painter->DrawPolyline(points.data(), static_cast<int>(points.size()), width);
      else
        painter->FillPolyline(points.data(), static_cast<int>(points.size()));
    } else if (verb == "font") {
      if (a.size() < 2 || font.FromString(Arg(rest(1)))) return 1;
      painter->SetFont(font);
    } else if (verb == "text") {
      KXInteger attach = 0, wrap = 0;
      if (a.size() < 7 || !Numbers(a, 1, 4, n) ||
          std::from_chars(a[5].data(), a[5].data() + a[5].size(), attach).ec != std::errc() ||
          std::from_chars(a[6].data(), a[6].data() + a[6].size(), wrap).ec != std::errc())
        return bad();
      painter->DrawText(CommandText(rest(7)), KXRect(n[0], n[1], n[2], n[3]), attach, wrap);
    } else if (verb == "image") {
      if (a.size() != 7 || !Numbers(a, 2, 5, n)) return bad();
      KXObjectDeleteHandler<KXUIImage> image(new KXUIImage);
      if (image->Load(KXFilePath(Arg(a[1])))) return 1;
      KXVector2 size = image->GetSize();
      painter->DrawImage(R<KXUIImage>(image.Get()), KXRect(0, 0, size.x, size.y), KXRect(n[0], n[1], n[2], n[3]),
                         static_cast<KXUIPainter::ScaleMode>(static_cast<int>(n[4])));
    } else if (verb == "pushtranslate") {
      if (a.size() != 3 || !Numbers(a, 1, 2, n)) return bad();
      if (painter->PushTransform(KXVector2(n[0], n[1]))) return 1;
    } else if (verb == "pushscale") {
      if (a.size() != 2 || !Numbers(a, 1, 1, n)) return bad();
      KXTransform2 scale;
      KXTransform2::GetScaling(KXVector2(n[0], n[0]), scale);
      if (painter->PushTransform(scale)) return 1;
    } else if (verb == "pop") {
      if (a.size() != 1) return bad();
      if (painter->Pop()) return 1;
    } else if (verb == "page") {
      if (a.size() != 1) return bad();
      if (nextPage(painter)) return 1;
      painter->SetColor(colour);
      if (!font.family.IsEmpty()) painter->SetFont(font);
    } else {
      return Fail("paint.UnknownCommand", line);
    }
  }
  return 0;
}


bool Size(std::string const& text, KXInteger& value) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && value > 0;
}

// "W H" of a size, each as %.9g.
void PrintSize(KXVector2 const& size) {
  char text[64];
  auto r = std::to_chars(text, text + 32, static_cast<double>(size.x), std::chars_format::general, 9);
  *r.ptr++ = ' ';
  r = std::to_chars(r.ptr, text + sizeof text, static_cast<double>(size.y), std::chars_format::general, 9);
  WriteStdout(std::string(text, r.ptr) + "\n");
}

// A W × H transparent image drawn by the raster painter, saved as PNG.
KXProbeVerb paintPng("paint-png", "W H OUT < COMMANDS", 3, [](std::vector<std::string> const& a) {
  KXInteger w, h;
  if (!Size(a[0], w) || !Size(a[1], h)) return Fail("paint-png.BadSize", a[0] + " " + a[1]);
  KXUIImage image;
  if (image.Create(KXVector2(static_cast<KXFloat>(w), static_cast<KXFloat>(h)))) return 1;
  {
    KXUIPainterGDI_Quartz painter{R<KXUIImage>(&image)};
    if (Play(ReadStdin(), &painter, [](KXUIPainter*&) { return 0; })) return 1;
  }
  return WriteFile(a[2], [&](KXStreamFile& out) { return image.Save(out, 0); });
});

// Pages of WMM × HMM millimetres at DPI written by the PDF writer.
KXProbeVerb paintPdf("paint-pdf", "OUT WMM HMM DPI < COMMANDS", 4, [](std::vector<std::string> const& a) {
  KXFloat w, h, dpi;
  if (!Number(a[1], w) || !Number(a[2], h) || !Number(a[3], dpi) || dpi <= 0)
    return Fail("paint-pdf.BadSize", a[1] + " " + a[2] + " " + a[3]);
  std::string commands = ReadStdin();
  return WriteFile(a[0], [&](KXStreamFile& out) {
    KXPDFDocument doc(out);
    if (doc.StartDocument()) return 1;
    KXVector2 size;
    R<KXUIPainter> painter;
    doc.StartPage(size, painter, KXVector2(w, h), dpi);
    auto next = [&](KXUIPainter*& current) {
      if (doc.EndPage()) return 1;
      doc.StartPage(size, painter, KXVector2(w, h), dpi);
      current = painter.Get();
      return 0;
    };
    if (Play(commands, painter.Get(), next) || doc.EndPage()) return 1;
    return doc.Close();
  });
});

// The same commands through the print context's headless job, into OUT.
KXProbeVerb printPdf("print-pdf", "OUT < COMMANDS", 1, [](std::vector<std::string> const& a) {
  KXPlatPrintJob::SetHeadlessFile(a[0]);
  KXPlatPrintJob* job;
  if (KXPlatPrintJob::CreateHeadless(job)) return Fail("print-pdf.NoJob", KXPlatError::Last().text);
  KXUIPrintContext context(job);
  if (context.StartPage()) return 1;
  auto painter = std::make_unique<KXUIPainterGDI_Quartz>(context);
  auto next = [&](KXUIPainter*& current) {
    painter.reset();
    if (context.EndPage() || context.StartPage()) return 1;
    painter = std::make_unique<KXUIPainterGDI_Quartz>(context);
    current = painter.get();
    return 0;
  };
  if (Play(ReadStdin(), painter.get(), next)) return 1;
  painter.reset();
  if (context.EndPage()) return 1;
  return context.EndDocument();
});

// "W H" of the text from the standard font's metrics.
KXProbeVerb afmSize("afm-size", "TEXTFORM TEXT", 2, [](std::vector<std::string> const& a) {
  KXUIFont font;
  if (font.FromString(Arg(a[0]))) return 1;
  R<KXUIFontMetrics> metrics = KXUIFontMetrics::GetFontMetrics(font);
  if (!metrics) return Fail("afm-size.NoMetrics", a[0]);
  PrintSize(metrics->GetTextSize(font.size, CommandText(a[1])));
  return 0;
});

// "W H" of the text from the measuring raster painter, without wrapping.
KXProbeVerb textSize("text-size", "TEXTFORM TEXT", 2, [](std::vector<std::string> const& a) {
  KXUIFont font;
  if (font.FromString(Arg(a[0]))) return 1;
  KXUIPainterGDI_Quartz measurer;
  KXVector2 size(10000, 10000);
  measurer.GetTextSize(font, CommandText(a[1]), size);
  PrintSize(size);
  return 0;
});

}  // namespace
