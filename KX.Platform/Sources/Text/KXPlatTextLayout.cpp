#include <pango/pangocairo.h>

#include <climits>
#include <cmath>
#include <vector>

#include "KXPlatCanvas.h"
#include "KXPlatText.h"
#include "KXPlatTextImpl.h"

namespace {

// The thread's Pango context: 72 dots per inch, no hinting of metrics or
// outlines, so measures are linear in the size.
PangoContext* ThreadContext() {
  struct Holder {
    PangoContext* context = nullptr;
    ~Holder() {
      if (context) g_object_unref(context);
    }
  };
  thread_local Holder holder;
  if (!holder.context) {
    holder.context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    pango_cairo_context_set_resolution(holder.context, 72);
    pango_context_set_round_glyph_positions(holder.context, FALSE);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(holder.context, options);
    cairo_font_options_destroy(options);
  }
  return holder.context;
}

// UTF-16 to UTF-8, a lone surrogate becoming U+FFFD; unitOf[b] is the unit
// where byte b begins (one more entry for the end).
void ToUTF8(std::u16string_view text, std::string& bytes, std::vector<size_t>& unitOf) {
  bytes.reserve(text.size() * 3);
  unitOf.reserve(text.size() * 3 + 1);
  for (size_t i = 0; i < text.size();) {
    size_t start = i;
    char32_t c = text[i++];
    if (c >= 0xD800 && c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
    else if (c >= 0xD800 && c <= 0xDFFF)
      c = 0xFFFD;
    // A zero unit would end Pango's text: it becomes a blank.
    if (c == 0) c = 0x20;
    char out[4];
    int n;
    if (c < 0x80) {
      out[0] = static_cast<char>(c), n = 1;
    } else if (c < 0x800) {
      out[0] = static_cast<char>(0xC0 | (c >> 6)), out[1] = static_cast<char>(0x80 | (c & 0x3F)), n = 2;
    } else if (c < 0x10000) {
      out[0] = static_cast<char>(0xE0 | (c >> 12)), out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out[2] = static_cast<char>(0x80 | (c & 0x3F)), n = 3;
    } else {
      out[0] = static_cast<char>(0xF0 | (c >> 18)), out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F)), out[3] = static_cast<char>(0x80 | (c & 0x3F)), n = 4;
    }
    bytes.append(out, static_cast<size_t>(n));
    unitOf.insert(unitOf.end(), static_cast<size_t>(n), start);
  }
  unitOf.push_back(text.size());
}

double FromPango(int units) { return static_cast<double>(units) / PANGO_SCALE; }

int ToPango(double pixels) {
  double units = pixels * PANGO_SCALE;
  if (!(units > 0)) return 0;
  return units >= INT_MAX / 2 ? INT_MAX / 2 : static_cast<int>(units);
}

}  // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_PLAT_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(KX_PLAT_ASAN)
// fontconfig, which Pango loads fonts through on threads of its own, keeps
// its configuration until the process ends and cannot be shut down safely
// while those threads may still hold it; Mesa's software OpenGL driver keeps
// a few texts it makes while compiling shaders. The leak checker, which has
// one list for the whole program, is told of both.
extern "C" char const* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:_dri.so\n"; }
#endif

KXPlatTextLayout::KXPlatTextLayout(std::u16string_view text, KXPlatFont const& font, double width, Align align)
    : _impl(new Impl) {
  std::string bytes;
  ToUTF8(text, bytes, _impl->unitOf);
  _impl->layout = pango_layout_new(ThreadContext());
  PangoLayout* layout = _impl->layout;

  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, font.family.c_str());
  pango_font_description_set_absolute_size(description, font.sizePx > 0 ? font.sizePx * PANGO_SCALE : 1);
  pango_font_description_set_weight(description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  if (font.underline) {
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
  }

  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_width(layout, ToPango(width));
  pango_layout_set_justify(layout, align == Justify);
  pango_layout_set_alignment(layout, align == Right    ? PANGO_ALIGN_RIGHT
                                     : align == Center ? PANGO_ALIGN_CENTER
                                                       : PANGO_ALIGN_LEFT);
  pango_layout_set_text(layout, bytes.data(), static_cast<int>(bytes.size()));

  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    PangoRectangle logical, own;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
    pango_layout_line_get_extents(line, nullptr, &own);
    int baseline = pango_layout_iter_get_baseline(iter);
    Impl::Line l;
    l.line = line;
    l.bounds.before = FromPango(logical.x);
    l.bounds.after = FromPango(logical.x + logical.width);
    l.bounds.ascent = FromPango(baseline - logical.y);
    l.bounds.descent = -FromPango(logical.y + logical.height - baseline);
    l.offset = FromPango(logical.x - own.x);
    l.start = _impl->unitOf[static_cast<size_t>(line->start_index)];
    l.end = _impl->unitOf[static_cast<size_t>(line->start_index + line->length)];
    if (!_impl->lines.empty() && !line->is_paragraph_start) ++_impl->softBreaks;
    _impl->lines.push_back(l);
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
}

KXPlatTextLayout::~KXPlatTextLayout() {
  if (_impl->layout) g_object_unref(_impl->layout);
}

int KXPlatTextLayout::LineCount() const { return static_cast<int>(_impl->lines.size()); }

int KXPlatTextLayout::SoftBreakCount() const { return _impl->softBreaks; }

std::pair<size_t, size_t> KXPlatTextLayout::LineRange(int i) const {
  Impl::Line const& l = _impl->lines[static_cast<size_t>(i)];
  return {l.start, l.end};
}

KXPlatTextLayout::Bounds KXPlatTextLayout::LineBounds(int i) const { return _impl->lines[static_cast<size_t>(i)].bounds; }

void KXPlatTextLayout::DrawLine(KXPlatCanvas& canvas, int i, double x, double baseline) const {
  Impl::Line const& l = _impl->lines[static_cast<size_t>(i)];
  cairo_t* cr = static_cast<cairo_t*>(canvas._Context());
  cairo_move_to(cr, x + l.offset, baseline);
  pango_cairo_show_layout_line(cr, l.line);
  cairo_new_path(cr);
}
