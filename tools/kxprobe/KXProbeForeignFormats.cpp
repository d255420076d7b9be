// Verbs on the readers of foreign 3D and drawing files: the scene a reader
// makes, walked down to world triangles and strips, and the DXF drawing
// model and its painting, as text that outside tools compare with what
// their own readers make of the same files. Numbers are written in their
// shortest round-trip form.

#include <charconv>
#include <string>

#include "KX3DDoc.h"
#include "KX3DGeometry.h"
#include "KX3DScene.h"
#include "KX3DGeometryVisu.h"
#include "KX3DGroup.h"
#include "KX3DImportedGraph.h"
#include "KX3DMaterial.h"
#include "KX3DPolyline.h"
#include "KXDXFParser.h"
#include "KXFilePath.h"
#include "KXOBJParser.h"
#include "KXProbe.h"
#include "KXSTLParser.h"
#include "KXSVGParser.h"
#include "KXStreamFile.h"
#include "KXUIPainterNull.h"
#include "KXVRMLParser.h"

using namespace KXProbe;

namespace {

/// The shortest text that reads back as the value.
std::string N(double value) {
  char text[32];
  auto r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
}
std::string N(KXFloat value) {
  char text[32];
  auto r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
}
std::string P(KXDPoint3 const& p) { return N(p.x) + " " + N(p.y) + " " + N(p.z); }
std::string P(KXPoint3 const& p) { return N(p.x) + " " + N(p.y) + " " + N(p.z); }

/// Writes the objects below the group depth first, in world coordinates.
class SceneWriter {
 public:
  int Object(KX3DObject* object, KXTransform3 const& toWorld) {
    if (object->GetType().Is(KX3DGroup::GetClassType())) {
      auto* group = static_cast<KX3DGroup*>(object);
      for (KX3DReference const& child : group->children) {
        KXTransform3 m = toWorld;
        child.AddTransfo(m);
        if (Object(child.object.Get(), m)) return 1;
      }
      return 0;
    }
    if (object->GetType().Is(KX3DGeometry::GetClassType())) return _Geometry(*static_cast<KX3DGeometry*>(object), toWorld);
    if (object->GetType().Is(KX3DPolyline::GetClassType())) return _Polyline(*static_cast<KX3DPolyline*>(object), toWorld);
    return 0;
  }
  std::string out;

 private:
  std::string _Look(KX3DObject const& object) const {
    KX3DMaterial const* m = object.material.Get();
    return m ? N(m->hue) + " " + N(m->saturation) + " " + N(m->diffusion) : "none";
  }

  int _Geometry(KX3DGeometry& geometry, KXTransform3 const& toWorld) {
    KX3DGeometryVisu mesh;
    if (geometry.Get(mesh, KX3DGeometry::All)) return Fail("import.BadGeometry");
    std::string triangles;
    KXInteger count = 0;
    KX3DGeometryVisu::Iterator it = mesh.GetIterator();
    for (int a, b, c; mesh.GetNextTriangle(it, a, b, c); ++count) {
      triangles += "T";
      for (int i : {a, b, c}) triangles += " " + P(toWorld * mesh.vertices[i].position);
      triangles += "\n";
    }
    out += "G " + std::to_string(count) + " " + ((geometry.flags & KX3DObject::Solid) ? "1" : "0") + " " +
           _Look(geometry) + "\n" + triangles;
    return 0;
  }

  int _Polyline(KX3DPolyline& polyline, KXTransform3 const& toWorld) {
    out += "P " + std::to_string(polyline.strips.count) + " " + _Look(polyline) + "\n";
    KXInteger at = 0;
    for (KXInteger n : polyline.strips) {
      out += "S " + std::to_string(n);
      for (KXInteger i = 0; i < n; ++i) out += " " + P(toWorld * polyline.points[at + i]);
      out += "\n";
      at += n;
    }
    return 0;
  }
};

/// The folder of a file, "." for a bare name.
KXFilePath Folder(KXFilePath const& file) {
  KXFilePath const folder = file.dirname();
  return folder.Length() ? folder : KXFilePath(u".");
}

/// Reads the file in the named format into a new group: the group, or null
/// with the reason recorded.
KX3DGroup* Read(std::string const& format, std::string const& path) {
  if (format != "obj" && format != "stl" && format != "svg" && format != "wrl") {
    Fail("import.UnknownFormat", format);
    return nullptr;
  }
  KXStreamFile file;
  if (file.OpenRead(KXFilePath(Arg(path)))) return nullptr;
  auto* root = new KX3DGroup;
  KXFilePath const name(Arg(path));
  int const failed = format == "obj"   ? KXOBJParser::Parse(file, *root)
                     : format == "stl" ? KXSTLParser::Parse(file, *root)
                     : format == "wrl" ? KXVRMLParser::Parse(file, *root, Folder(name))
                                       : KXSVGParser::Parse(file, *root);
  if (!failed) return root;
  KX3DDeleteImported(R<KX3DObject>(root));
  return nullptr;
}

int Import(std::vector<std::string> const& a) {
  KX3DGroup* root = Read(a[0], a[1]);
  if (!root) return 1;
  int failed = 0;
  SceneWriter writer;
  if (!failed) failed = writer.Object(root, KXTransform3());
  KX3DDeleteImported(R<KX3DObject>(root));
  if (failed) return 1;
  WriteStdout(writer.out);
  return 0;
}

KXProbeVerb importVerb("import", "obj|stl|svg|wrl FILE", 2, Import);

// Opens FILE through the streamer of its extension and writes its scene's
// world triangles and strips as "import" does, after a first line
// "D KIND" with the scene kind.
KXProbeVerb docImportVerb("doc-import", "FILE", 1, [](std::vector<std::string> const& a) {
  R<KX3DDoc> doc;
  if (KX3DDoc::OpenDocument(FileArg(a[0]), doc, R<KXStreamCallback>())) return 1;
  R<KX3DScene> const scene = doc->Get3DScene();
  SceneWriter writer;
  writer.out = "D " + std::to_string(scene->sceneKind) + "\n";
  int const failed = scene->GetObject() ? writer.Object(scene->GetObject().Get(), KXTransform3()) : 0;
  doc->UnlinkDoc();
  if (failed) return 1;
  WriteStdout(writer.out);
  return 0;
});

KXProbeVerb vrmlWriteVerb("vrml-write", "obj|stl|svg|wrl FILE", 2, [](std::vector<std::string> const& a) {
  KX3DGroup* root = Read(a[0], a[1]);
  if (!root) return 1;
  KX3DScene scene;
  scene.SetObject(R<KX3DObject>(root));
  int const failed = KXVRMLParser::Stream(StdoutStream(), R<KX3DScene>(&scene));
  scene.SetObject(R<KX3DObject>());
  KX3DDeleteImported(R<KX3DObject>(root));
  return failed;
});

/// The file's drawing model: 0, or 1 when Unstream gave 1.
int ReadDrawing(std::string const& path, KXDXFParser::Document& document) {
  KXStreamFile file;
  if (file.OpenRead(KXFilePath(Arg(path)))) return 1;
  KXDXFParser parser;
  return parser.Unstream(file, document) ? Fail("Unstream.Incomplete") : 0;
}

std::string Lines(KXTList<KXDXFParser::Line> const& lines) {
  std::string out;
  for (auto const& l : lines) out += "line " + std::to_string(l.color) + " " + P(l.start) + " " + P(l.end) + "\n";
  return out;
}
std::string Arcs(KXTList<KXDXFParser::Arc> const& arcs) {
  std::string out;
  for (auto const& c : arcs)
    out += "arc " + std::to_string(c.color) + " " + P(c.center) + " " + N(c.radius) + " " + N(c.startAngle) + " " +
           N(c.endAngle) + "\n";
  return out;
}
std::string Texts(KXTList<KXDXFParser::Text> const& texts) {
  std::string out;
  for (auto const& t : texts) out += "text " + P(t.position) + " " + Utf8(t.text) + "\n";
  return out;
}
std::string Points(KXTList<KXDPoint3> const& points) {
  std::string out = std::to_string(points.count);
  for (auto const& p : points) out += " " + P(p);
  return out;
}

KXProbeVerb dxfVerb("dxf", "FILE", 1, [](std::vector<std::string> const& a) {
  KXDXFParser::Document d;
  if (ReadDrawing(a[0], d)) return 1;
  std::string out;
  for (KXInteger i = 0; i < d.layers.GetCount(); ++i) {
    KXDXFParser::Layer const& layer = d.layers.ValueAt(i);
    out += "layer " + Utf8(d.layers.KeyAt(i)) + "\n";
    for (auto const& p : layer.polylines)
      out += "polyline " + std::to_string(p.closed) + " " + std::to_string(p.color) + " " + Points(p.points) + "\n";
    out += Lines(layer.lines) + Arcs(layer.arcs);
    for (auto const& h : layer.hatches) {
      out += "hatch " + std::to_string(h.loops.count) + "\n";
      for (auto const& loop : h.loops) out += "loop " + Points(loop.points) + "\n";
    }
    for (auto const& s : layer.inserts)
      out += "insert " + Utf8(s.blockName) + " " + P(s.position) + " " + N(s.scaleX) + " " + N(s.scaleY) + " " +
             N(s.scaleZ) + " " + N(s.angle) + "\n";
    out += Texts(layer.texts);
  }
  for (KXInteger i = 0; i < d.blocks.GetCount(); ++i) {
    KXDXFParser::Block const& b = d.blocks.ValueAt(i);
    out += "block " + Utf8(d.blocks.KeyAt(i)) + " " + Utf8(b.layer) + " " + P(b.basePoint) + "\n";
    out += Texts(b.texts) + Lines(b.lines) + Arcs(b.arcs);
  }
  for (KXInteger i = 0; i < d.faceModels.GetCount(); ++i)
    out += "mesh " + std::to_string(d.faceModels.KeyAt(i)) + " " + std::to_string(d.faceModels.ValueAt(i)->triangleCount) +
           "\n";
  for (KXInteger i = 0; i < d.viewports.GetCount(); ++i) {
    KXDXFParser::Viewport const& v = d.viewports.ValueAt(i);
    out += "viewport " + Utf8(d.viewports.KeyAt(i)) + " " + N(v.centerX) + " " + N(v.centerY) + " " + N(v.width) + " " +
           N(v.height) + "\n";
  }
  for (KXInteger i = 0; i < d.layouts.GetCount(); ++i) {
    KXDXFParser::Layout const& l = d.layouts.ValueAt(i);
    out += "layout " + Utf8(d.layouts.KeyAt(i)) + " " + Utf8(l.name) + " " + N(l.limitX) + " " + N(l.limitY);
    for (KXString const& handle : l.viewports) out += " " + Utf8(handle);
    out += "\n";
  }
  WriteStdout(out);
  return 0;
});

/// Writes what it is asked to paint, one line per call.
class RecordingPainter : public KXUIPainterNull {
 public:
  std::string out;
  void SetColor(KXUIColor const& c) override {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", c.value);
    out += std::string("color ") + text + "\n";
  }
  void DrawLine(KXPoint2 const& a, KXPoint2 const& b, KXFloat w) override {
    out += "line " + N(a.x) + " " + N(a.y) + " " + N(b.x) + " " + N(b.y) + " " + N(w) + "\n";
  }
  void DrawPolyline(KXPoint2 const* p, int n, KXFloat w) override {
    out += "polyline " + N(w) + " " + std::to_string(n);
    for (int i = 0; i < n; ++i) out += " " + N(p[i].x) + " " + N(p[i].y);
    out += "\n";
  }
};

KXProbeVerb dxfDrawVerb("dxf-draw", "FILE", 1, [](std::vector<std::string> const& a) {
  KXDXFParser::Document d;
  if (ReadDrawing(a[0], d)) return 1;
  RecordingPainter painter;
  if (KXDXFParser::Draw(d, painter)) return 1;
  WriteStdout(painter.out);
  return 0;
});

}  // namespace
