// Painting a parsed drawing: the 2D projection of its entities, in drawing
// millimetres, in the painter's current transform.

#include <cmath>

#include "KXDXFParser.h"
#include "KXUIPainter.h"

namespace {

constexpr KXFloat kThin = 0.01f;
constexpr KXFloat kWide = 1.0f;
constexpr double kFullTurn = 6.2831854820251465;

/// The opaque colour of a palette index.
KXUIColor Opaque(KXInteger index) { return KXUIColor(KXDXFParser::GetColor(index).value | 0xFF000000u); }

KXPoint2 Flat(KXDPoint3 const& p) { return KXPoint2(static_cast<KXFloat>(p.x), static_cast<KXFloat>(p.y)); }

void DrawPolylines(KXDXFParser::Layer const& layer, KXUIPainter& painter, KXTList<KXPoint2>& points) {
  for (KXDXFParser::Polyline const& polyline : layer.polylines) {
    if (!polyline.points.count) continue;
    painter.SetColor(Opaque(polyline.color));
    points.RemoveAll();
    for (KXDPoint3 const& p : polyline.points) points.Add(Flat(p));
    if (polyline.closed == 1) points.Add(points[0]);
    painter.DrawPolyline(points.items, points.count, kThin);
  }
}

/// One segment per 8 degrees of the sweep, at least one. The sweep runs
/// counter-clockwise from the start to the end angle, wrapping past a full
/// turn when the end is not after the start (equal angles: a full circle).
/// It is taken modulo a full turn at once rather than by adding turns to
/// the end, which never ends for angles so large that a turn is below their
/// precision; a sweep beyond a full turn is drawn as one full turn, which
/// looks the same and keeps the point count bounded.
void DrawArcs(KXDXFParser::Layer const& layer, KXUIPainter& painter, KXTList<KXPoint2>& points) {
  for (KXDXFParser::Arc const& arc : layer.arcs) {
    painter.SetColor(Opaque(arc.color));
    double const s = arc.startAngle;
    if (!std::isfinite(s) || !std::isfinite(arc.endAngle)) continue;
    double w = arc.endAngle - s;
    if (!(w > 0)) w = std::fmod(w, kFullTurn) + kFullTurn;
    if (!(w > 0) || w > kFullTurn) w = kFullTurn;
    int n = static_cast<int>(std::floor(w * 57.295780181884766 * 0.125));
    if (n < 1) n = 1;
    double const cx = static_cast<KXFloat>(arc.center.x), cy = static_cast<KXFloat>(arc.center.y);
    points.RemoveAll();
    for (int i = 0; i <= n; ++i) {
      double const a = s + i * w / n;
      points.Add(KXPoint2(static_cast<KXFloat>(cx + arc.radius * std::cos(a)),
                          static_cast<KXFloat>(cy + arc.radius * std::sin(a))));
    }
    painter.DrawPolyline(points.items, points.count, kWide);
  }
}

void DrawLines(KXDXFParser::Layer const& layer, KXUIPainter& painter) {
  for (KXDXFParser::Line const& line : layer.lines) {
    painter.SetColor(Opaque(line.color));
    painter.DrawLine(Flat(line.start), Flat(line.end), kThin);
  }
}

/// The k-th hatch in palette entry k; each loop from its last point to its
/// first, not closed.
void DrawHatches(KXDXFParser::Layer const& layer, KXUIPainter& painter, KXTList<KXPoint2>& points) {
  for (KXInteger k = 0; k < layer.hatches.count; ++k) {
    painter.SetColor(Opaque(k % 256));
    for (KXDXFParser::Polyline const& loop : layer.hatches[k].loops) {
      if (!loop.points.count) continue;
      points.RemoveAll();
      for (KXInteger i = loop.points.count - 1; i >= 0; --i) points.Add(Flat(loop.points[i]));
      painter.DrawPolyline(points.items, points.count, kWide);
    }
  }
}

/// The k-th block reference in palette entry k: the lines of its block,
/// moved by the block's base point and placed by the reference.
void DrawInserts(KXDXFParser::Document const& document, KXDXFParser::Layer const& layer, KXUIPainter& painter) {
  for (KXInteger k = 0; k < layer.inserts.count; ++k) {
    KXDXFParser::Insert const& insert = layer.inserts[k];
    painter.SetColor(Opaque(k % 256));
    int found;
    KXDXFParser::Block const* block = document.blocks.Get(insert.blockName, found);
    if (!found) continue;
    KXDVector3 const base(block->basePoint.x, block->basePoint.y, block->basePoint.z);
    for (KXDXFParser::Line const& line : block->lines)
      painter.DrawLine(Flat(insert.Transform(line.start + base)), Flat(insert.Transform(line.end + base)), kThin);
  }
}

}  // namespace

int KXDXFParser::Draw(Document const& document, KXUIPainter& painter) {
  KXTList<KXPoint2> points;
  for (KXInteger i = 0; i < document.layers.GetCount(); ++i) {
    Layer const& layer = document.layers.ValueAt(i);
    painter.SetColor(KXUIColor::Black);
    DrawPolylines(layer, painter, points);
    DrawArcs(layer, painter, points);
    DrawLines(layer, painter);
    DrawHatches(layer, painter, points);
    DrawInserts(document, layer, painter);
  }
  return 0;
}
