// Verbs of the scene pictures and 2D drawings: render draws a scene into a
// PNG with a painter class through the offscreen image path; vectorize
// prints the vector drawing of a scene's root. SCENE is a file of the probe
// scene text.

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "KX3DDocVisu.h"
#include "KX3DObject.h"
#include "KX3DPainter.h"
#include "KX3DQueries.h"
#include "KX3DScene.h"
#include "KX3DVectorizer.h"
#include "KXError.h"
#include "KXProbe.h"
#include "KXProbeScene.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamFile.h"

using namespace KXProbe;

namespace {

template <class T>
bool Whole(std::string const& text, T& value) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// The document of the scene file, kept open until the verb ends.
struct OpenScene {
  KX3DDocVisu* doc = nullptr;
  ~OpenScene() {
    if (doc) doc->UnlinkDoc();
  }
  int Open(std::string const& path) {
    doc = new KX3DDocVisu;
    doc->LinkDoc();
    KXStreamFile file;
    KXStreamBufferMemory text;
    if (file.OpenRead(Arg(path)) || file.CopyTo(text)) return 1;
    return ReadProbeScene(std::string(reinterpret_cast<char const*>(text.GetBuffer()), text.GetSize64()), *doc);
  }
  KX3DScene* Scene() const { return doc ? doc->Get3DScene().Get() : nullptr; }
};

std::string Hex(KXUIColor colour) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", unsigned(colour.value));
  return text;
}

// render SCENE CLASS QUALITY W H OUT.png: the scene drawn by a new painter
// of the class at the quality (-1: its highest) into a W x H picture, saved
// as PNG (RGBA, top row first).
KXProbeVerb render("render", "SCENE CLASS QUALITY W H OUT.png", 6, [](std::vector<std::string> const& a) {
  int quality = 0, width = 0, height = 0;
  if (!Whole(a[2], quality)) return Fail("render.BadQuality", a[2]);
  if (!Whole(a[3], width) || !Whole(a[4], height) || width < 1 || height < 1 || width > 16384 || height > 16384)
    return Fail("render.BadSize", a[3] + " " + a[4]);
  OpenScene scene;
  if (scene.Open(a[0])) return 1;
  KXUIImageData image;
  if (image.Create(width, height)) return 1;
  (void)image.Fill(KXUIColor(0));
  if (KX3DPainter::CreateImage(R<KX3DScene>(scene.Scene()), image, Arg(a[1]), quality, R<KX3DMaterialShader>(),
                               R<KXObject>()))
    return 1;
  return WriteFile(a[5], [&](KXStreamFile& out) { return image.Save(out, KXUIImageData::PNG); });
});

// vectorize SCENE: the drawing of the scene's root over its box, one line
// per surface, then per edge, then its rectangle (absent without points).
KXProbeVerb vectorize("vectorize", "SCENE", 1, [](std::vector<std::string> const& a) {
  OpenScene scene;
  if (scene.Open(a[0])) return 1;
  KX3DScene* s = scene.Scene();
  R<KX3DObject> const root = s ? s->GetObject() : R<KX3DObject>();
  KXBox box;
  if (root.Get() && KX3DQueries::ComputeBox(root, KXTransform3(), box)) return 1;
  KX3DVectorizer vectorizer;
  if (vectorizer.Start(box)) return 1;
  if (vectorizer.Add(KXTransform3(), root)) return 1;
  (void)vectorizer.End();
  KXTList<KXPoint2> const& points = vectorizer.GetResultPoints();
  KXInteger at = 0;
  std::string out;
  for (KX3DVectorizer::Surface const& surface : vectorizer.GetSurfaces()) {
    out += "surface " + Hex(surface.colour);
    for (int k = 0; k < surface.count; ++k) out += " " + Number9(points[at + k].x) + " " + Number9(points[at + k].y);
    out += "\n";
    at += surface.count;
  }
  for (KX3DVectorizer::Edge const& edge : vectorizer.GetEdges()) {
    out += "edge " + Hex(edge.colour) + " " + Number9(edge.width) + " " + std::to_string(edge.count);
    for (int k = 0; k < edge.count; ++k) out += " " + Number9(points[at + k].x) + " " + Number9(points[at + k].y);
    out += "\n";
    at += edge.count;
  }
  KXRect rect;
  (void)vectorizer.GetRect(rect);
  if (!(rect.left > rect.right))
    out += "rect " + Number9(rect.left) + " " + Number9(rect.top) + " " + Number9(rect.right) + " " +
           Number9(rect.bottom) + "\n";
  WriteStdout(out);
  return 0;
});

}  // namespace
