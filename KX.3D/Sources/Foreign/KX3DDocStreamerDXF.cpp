#include "KX3DDocStreamerDXF.h"

#include <cmath>

#include "KX3DForeignDoc.h"
#include "KX3DGeometry.h"
#include "KX3DMaterial.h"
#include "KX3DPolyline.h"
#include "KXError.h"
#include "KXTransform3.h"

KX_DEFINE_TYPE(KX3DDocStreamerDXF, KX3DDocStreamer)

namespace {

char const kSource[] = "KX.3D/Sources/Foreign/KX3DDocStreamerDXF";


/// 2π in single precision, as the drawing's angles are turned.
constexpr double kTurn = 6.2831854820251465;
/// Meshes larger than this radius are scaled down by 1000 until they fit.
constexpr KXFloat kLargestRadius = 100000;
/// A 3D model smaller than this radius is shown as an object (scene kind 2).
constexpr KXFloat kObjectRadius = 3000;

/// A material in the palette colour of the colour index.
KX3DMaterial* Colour(KXInteger index) {
  auto* material = new KX3DMaterial;
  KXFloat alpha;
  KXDXFParser::GetColor(index).GetHSL(alpha, material->hue, material->saturation, material->diffusion);
  material->opacity = 1;
  return material;
}

/// The sphere of the points and a material of the entity's colour.
KX3DPolyline* Finish(KX3DPolyline* polyline, KXInteger colour) {
  KXBox box;
  for (KXPoint3 const& p : polyline->points) box.Extend(p);
  polyline->sphere = box.GetBS();
  polyline->strips.Add(polyline->points.GetCount());
  polyline->material = Colour(colour);
  return polyline;
}

KXPoint3 Place(KXDPoint3 const& point, KXDXFParser::Insert const* insert) {
  KXDPoint3 const p = insert ? insert->Transform(point) : point;
  return KXPoint3(static_cast<KXFloat>(p.x), static_cast<KXFloat>(p.y), static_cast<KXFloat>(p.z));
}

/// Adds the polyline to the group and its material to the document.
int Add(KX3DPolyline* polyline, KX3DGroup& group, KX3DDocVisu& doc) {
  if (!polyline) return 1;
  group.children.Add(KX3DReference(R<KX3DObject>(polyline)));
  doc.objects.Add(R<KXObject>(polyline->material.Get()));
  return 0;
}

/// The layers as groups of polylines: 0, or 1 with the reason recorded.
int AddLayers(KXDXFParser::Document const& drawing, KX3DGroup& root, KX3DDocVisu& doc) {
  for (KXInteger l = 0; l < drawing.layers.GetCount(); ++l) {
    KXDXFParser::Layer const& layer = drawing.layers.ValueAt(l);
    auto* group = new KX3DGroup;
    root.children.Add(KX3DReference(R<KX3DObject>(group)));
    for (KXDXFParser::Polyline const& p : layer.polylines)
      if (Add(KX3DDocStreamerDXF::Create(p), *group, doc)) return 1;
    for (KXDXFParser::Arc const& a : layer.arcs)
      if (Add(KX3DDocStreamerDXF::Create(a, nullptr), *group, doc)) return 1;
    for (KXDXFParser::Hatch const& h : layer.hatches)
      for (KXDXFParser::Polyline const& loop : h.loops)
        if (Add(KX3DDocStreamerDXF::Create(loop), *group, doc)) return 1;
    for (KXDXFParser::Line const& line : layer.lines)
      if (Add(KX3DDocStreamerDXF::Create(line, nullptr), *group, doc)) return 1;
    for (KXDXFParser::Insert const& insert : layer.inserts) {
      int found = 0;
      KXDXFParser::Block const* block = drawing.blocks.Get(insert.blockName, found);
      if (!found) continue;
      for (KXDXFParser::Line const& line : block->lines)
        if (Add(KX3DDocStreamerDXF::Create(line, &insert), *group, doc)) return 1;
      for (KXDXFParser::Arc const& a : block->arcs)
        if (Add(KX3DDocStreamerDXF::Create(a, &insert), *group, doc)) return 1;
    }
    group->ComputeBS();
  }
  return 0;
}

/// The 3D faces as one mesh per colour: 0, or 1 with the reason recorded.
int AddMeshes(KXDXFParser::Document const& drawing, KX3DGroup& root, KX3DDocVisu& doc) {
  for (KXInteger i = 0; i < drawing.faceModels.GetCount(); ++i) {
    KX3DGeometryModel const* model = drawing.faceModels.ValueAt(i).Get();
    if (!model) continue;
    auto* geometry = new KX3DGeometry;
    // Referenced first, so that the document deletes it whatever happens next.
    KX3DReference* reference = root.children.Add(KX3DReference(R<KX3DObject>(geometry)));
    if (geometry->Set(*model)) return 1;
    KX3DMaterial* material = Colour(drawing.faceModels.KeyAt(i));
    doc.objects.Add(R<KXObject>(material));
    geometry->material = material;
    geometry->flags &= ~KXUInteger(KX3DObject::Solid);
    KXFloat radius = geometry->sphere.radius, f = 1;
    while (radius > kLargestRadius) {
      radius /= 1000;
      f /= 1000;
    }
    KXTransform3 scaling;
    KXTransform3::GetScaling(KXVector3(f, f, f), scaling);
    reference->SetTransfo(scaling);
  }
  return 0;
}

}  // namespace

KX3DDocStreamerDXF::~KX3DDocStreamerDXF() = default;

KX3DPolyline* KX3DDocStreamerDXF::Create(KXDXFParser::Arc const& arc, KXDXFParser::Insert const* insert) {
  if (!std::isfinite(arc.startAngle) || !std::isfinite(arc.endAngle)) {
    KXError::SetNonSystemError(kSource, __LINE__, "Load.InvalidArc");
    return nullptr;
  }
  // Both angles into [0, 2π) first, so that the end is raised at most once
  // whatever the numbers the file holds; a circle (0 to 2π) keeps its turn.
  double start = std::fmod(arc.startAngle, kTurn), end = std::fmod(arc.endAngle, kTurn);
  if (start < 0) start += kTurn;
  if (end < 0) end += kTurn;
  if (end <= start) end += kTurn;
  double const sweep = end - start;
  int n = static_cast<int>(std::floor(sweep * 57.295780181884766 * 0.125));
  if (n < 1) n = 1;
  auto* polyline = new KX3DPolyline;
  for (int k = 0; k <= n; ++k) {
    double const angle = k * sweep / n + start;
    KXDPoint3 const p(arc.center.x + std::cos(angle) * arc.radius, arc.center.y + std::sin(angle) * arc.radius,
                      arc.center.z);
    polyline->points.Add(Place(p, insert));
  }
  return Finish(polyline, arc.color);
}

KX3DPolyline* KX3DDocStreamerDXF::Create(KXDXFParser::Line const& line, KXDXFParser::Insert const* insert) {
  auto* polyline = new KX3DPolyline;
  polyline->points.Add(Place(line.start, insert));
  polyline->points.Add(Place(line.end, insert));
  return Finish(polyline, line.color);
}

KX3DPolyline* KX3DDocStreamerDXF::Create(KXDXFParser::Polyline const& source) {
  auto* polyline = new KX3DPolyline;
  for (KXDPoint3 const& p : source.points) polyline->points.Add(Place(p, nullptr));
  if (source.closed == 1 && source.points.GetCount()) polyline->points.Add(Place(source.points[0], nullptr));
  return Finish(polyline, source.color);
}

int KX3DDocStreamerDXF::Load(KXString const&, KXStream& stream, R<KX3DDoc>& doc) {
  KXDXFParser::Document drawing;
  {
    KXDXFParser parser;
    if (parser.Unstream(stream, drawing)) return 1;
  }
  auto* visu = new KX3DDocVisu;
  auto* root = new KX3DGroup;
  visu->scene.SetObject(R<KX3DObject>(root));  // the document deletes the graph
  KX3DScene& scene = visu->scene;
  bool const model = drawing.faceModels.GetCount() > 0;
  int const failed = model ? AddMeshes(drawing, *root, *visu) : AddLayers(drawing, *root, *visu);
  if (failed) {
    delete visu;
    return 1;
  }
  scene.sceneKind = model ? 1 : 0;
  scene.viewpoint.eye = KXPoint3(0, 0, 0);
  if (model)
    KX3DShowImported(scene, *root, KXVector3(1, 1, -1), KXVector3(0, 0, 1));
  else
    KX3DShowImported(scene, *root, KXVector3(0, 0, -1), KXVector3(0, 1, 0));
  if (model && root->sphere.radius < kObjectRadius) scene.sceneKind = 2;
  doc = visu;
  return 0;
}

int KX3DDocStreamerDXF::Save(R<KX3DDoc> const&, KXStream&) {
  KXError::SetNonSystemError(kSource, __LINE__, "Save.NotImplemented");
  return 1;
}

int KX3DDocStreamerDXF::TestSave(R<KX3DDoc> const&) {
  KXError::SetNonSystemError(kSource, __LINE__, "Save.NotImplemented");
  return 1;
}

int KX3DDocStreamerDXF::TestOpen() { return 0; }
