// The kernel XML: KXGMFactory::Stream writes a set of topology items with
// everything they are built on; UnStream loads such a document into the
// factory in three passes (geometry, topology, stored numbers).
//
// A loaded document is outside data. An element whose tag the factory
// already has (or a tag it cannot register) is skipped, so no unregistered
// item keeps other items' use counts raised; a border is taken only when it
// is of the next lower kind, so no file can make a cycle; a 2D curve's
// support is taken only when it is a surface and a point's only when it is a
// curve; numbers that are not finite are refused and B-spline data goes
// through the checked creators.

#include <cmath>
#include <climits>

#include "KXError.h"
#include "KXGMFactory.h"
#include "KXGMFactoryStream.h"
#include "KXGeomBSpline2D.h"
#include "KXGeomBSplineSurf.h"
#include "KXGeomLine2D.h"
#include "KXGeomPlane.h"
#include "KXGeomPointOnCrv.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamFile.h"
#include "KXTagGM.h"
#include "KXTop1Shell.h"
#include "KXTop1Solid.h"
#include "KXXmlParser.h"

namespace {

char const kSource[] = "KX.GM.Factory/Sources/KXGMFactory_Stream";

// The number before position end (exclusive) from start, through the
// locale-independent conversion of KXString.
double Number(KXString const& text, KXInteger start, KXInteger end) {
  if (end <= start) return 0;
  return KXString(text.Get() + start, end - start).ToDouble();
}

int ReadDoubleError() {
  KXError::SetNonSystemError(kSource, __LINE__, "KXReadDouble.Error");
  return 1;
}

int ReadListError(KXTList<double>& list) {
  list.RemoveAll();
  KXError::SetNonSystemError(kSource, __LINE__, "KXReadListDouble.Error");
  return 1;
}

// ---- Writing ----------------------------------------------------------------

bool IsWrittenKind(KXTop1Item::TopType type) {
  return type == KXTop1Item::SolidSet || type == KXTop1Item::Solid || type == KXTop1Item::Face ||
         type == KXTop1Item::Wire || type == KXTop1Item::Edge;
}

// Border levels below the first item: what the writer walks down to.
int DepthOf(KXTop1Item const* first) {
  if (!first) return -1;
  switch (first->GetTopType()) {
    case KXTop1Item::SolidSet:
      return 6;
    case KXTop1Item::Solid:
      return 5;
    case KXTop1Item::Face:
      return 3;
    case KXTop1Item::Wire:
      return 2;
    case KXTop1Item::Edge:
      return 1;
    default:
      return -1;
  }
}

// ---- Reading ----------------------------------------------------------------

// The kind of border an item of that kind may have.
KXTop1Item::TopType BorderKindOf(KXTop1Item::TopType type) {
  switch (type) {
    case KXTop1Item::Edge:
      return KXTop1Item::Vertex;
    case KXTop1Item::Wire:
      return KXTop1Item::Edge;
    case KXTop1Item::Face:
      return KXTop1Item::Wire;
    case KXTop1Item::Shell:
      return KXTop1Item::Face;
    case KXTop1Item::Solid:
      return KXTop1Item::Shell;
    case KXTop1Item::SolidSet:
      return KXTop1Item::Solid;
    default:
      return KXTop1Item::Undefined;
  }
}

bool UsableTag(int tag) { return tag >= 0 && tag != INT_MAX; }

int Tag(KXXmlDom const& element, char16_t const* key) { return element.GetAttribute(key).ToInt(); }

// The child of that name among the first count children, or null.
KXXmlDom const* ChildAmongFirst(KXXmlDom const& element, char16_t const* name, int count) {
  for (int i = 0; i < count && i < element.children.count; ++i)
    if (element.children[i].name == name) return &element.children[i];
  return nullptr;
}

// Frees a geometry item that will not be registered, giving its support's use
// back first.
void Drop(KXGeomItem* item) {
  if (!item) return;
  item->SetSupport(R<KXGeomItem>());
  delete item;
}

}  // namespace

int KXReadDouble(KXXmlDom const& element, KXString const& key, double& a, double& b, double& c, int n) {
  b = -999;
  KXString const text = element.GetAttribute(key);
  if (text.IsEmpty() || (n != 2 && n != 3)) return ReadDoubleError();
  KXInteger const length = text.Length();
  KXInteger const first = text.Find(u',');
  if (first < 0) return ReadDoubleError();
  double x, y, z;
  if (n == 2) {
    if (text.Find(u',', first + 1) >= 0) return ReadDoubleError();
    x = Number(text, 0, first);
    y = z = Number(text, first + 1, length);
  } else {
    KXInteger const second = text.Find(u',', first + 1);
    if (second < 0) return ReadDoubleError();
    x = Number(text, 0, first);
    y = Number(text, first + 1, second);
    z = Number(text, second + 1, length);
  }
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return ReadDoubleError();
  a = x;
  b = y;
  c = z;
  return 0;
}

int KXReadListDouble(KXXmlDom const& element, KXString const& key, KXTList<double>& list) {
  list.RemoveAll();
  KXString const text = element.GetAttribute(key);
  if (text.IsEmpty()) return ReadListError(list);
  char16_t const* units = text.Get();
  KXInteger const length = text.Length();
  KXInteger values = 0;
  for (KXInteger i = 0; i < length; ++i)
    if (units[i] == u',') ++values;
  if (values > KXReadListDoubleMax) return ReadListError(list);
  KXInteger start = 0;
  for (KXInteger i = 0; i < length; ++i) {
    if (units[i] != u',') continue;
    double const v = Number(text, start, i);
    if (!std::isfinite(v)) return ReadListError(list);
    list.Add(v);
    start = i + 1;
  }
  return 0;
}

int KXReadOneDouble(KXXmlDom const& element, KXString const& key, double& value) {
  double const v = element.GetAttribute(key).ToDouble();
  if (!std::isfinite(v)) return ReadDoubleError();
  value = v;
  return 0;
}

int KXGMFactory::Stream(KXFilePath const& path, KXTList<R<KXTop1Item>>& items) const {
  KXXmlDom root;
  root.name = KXTagGMTitle;
  root.attributes.Set(u"version", u"2");

  // Topology, deepest items first.
  int const depth = DepthOf(items.count ? items[0].Get() : nullptr);
  for (int level = depth; level >= 0; --level) {
    for (int i = 0; i < items.count; ++i) {
      KXTop1Item const* item = items[i].Get();
      if (!item || !IsWrittenKind(item->GetTopType())) continue;
      if (level == 0) {
        item->Stream(root);
        continue;
      }
      KXTList<R<KXTop1Item>> below;
      item->GetTopBordersLevel(static_cast<short>(level), below, 1);
      for (int k = 0; k < below.count; ++k)
        if (KXTop1Item const* b = below[k].Get()) b->Stream(root);
    }
  }

  // Geometry: surfaces, then curves, then points, each once.
  KXTList<R<KXGeomItem>> geometry;
  for (int i = 0; i < items.count; ++i) {
    KXTop1Item const* item = items[i].Get();
    if (!item || !IsWrittenKind(item->GetTopType())) continue;
    KXTList<R<KXTop1Item>> family;
    item->AddFamillyAndRep(family, geometry);
    // The item's own support and representations.
    KXTList<R<KXGeomItem>> own;
    item->GetGeomReps(own);
    if (item->GetGeomSupportItem()) own.Add(R<KXGeomItem>(item->GetGeomSupportItem()));
    for (int k = 0; k < own.count; ++k) {
      if (!own[k].Get()) continue;
      geometry.Add(own[k]);
      KXTList<R<KXGeomItem>> supports;
      own[k]->GetSupports(supports);
      for (int s = 0; s < supports.count; ++s) geometry.Add(supports[s]);
    }
  }
  for (int i = 0; i < geometry.count; ++i)
    if (KXGeomItem* g = geometry[i].Get()) g->SetCollected(0);
  for (int dim = 2; dim >= 0; --dim) {
    for (int i = 0; i < geometry.count; ++i) {
      KXGeomItem* g = geometry[i].Get();
      if (!g || g->IsCollected() || g->GetGeomDimension() != dim) continue;
      g->Stream(root);
      g->SetCollected(1);
    }
  }
  for (int i = 0; i < geometry.count; ++i)
    if (KXGeomItem* g = geometry[i].Get()) g->SetCollected(0);

  // The stored numbers of the items that still exist.
  for (KXInteger i = 0; i < _itemParams.GetCount(); ++i) {
    KXTop1Item const* item = _itemParams.KeyAt(i).Get();
    if (!item) continue;
    KXXmlDom& element = *root.children.Add();
    element.name = KXTagGMParams;
    element.attributes.Set(KXTagGMID, KXString::Format(item->GetTopTag()));
    KXString values;
    KXTList<double> const& list = _itemParams.ValueAt(i);
    for (int k = 0; k < list.count; ++k) {
      values += KXString::FormatExact(list[k]);
      values += u",";
    }
    element.attributes.Set(KXTagGMParams, values);
  }

  KXStreamBufferMemory memory;
  if (KXXmlParser::Stream(root, memory, 1, 1)) return 1;
  if (memory.SetPos64(0)) return 1;
  // The file is replaced whole: a failed write leaves the old one.
  KXStreamFile file;
  if (file.OpenWriteAtomic(path)) return 1;
  if (memory.CopyTo(file)) {
    file.Abandon();
    return 1;
  }
  return file.Close();
}

int KXGMFactory::UnStream(KXStream& stream) {
  KXXmlDom root;
  if (KXXmlParser::Parse(stream, root)) return 1;
  return UnStream(root);
}

int KXGMFactory::UnStream(KXXmlDom const& root) {
  ClearFactory(0);

  // 1. Geometry.
  for (int i = 0; i < root.children.count; ++i) {
    KXXmlDom const& e = root.children[i];
    int const tag = Tag(e, KXTagGMID);
    if (!UsableTag(tag) || GetGeomFromTag(tag).Get()) continue;
    R<KXGeomItem> support;
    if (!!e.GetAttribute(KXTagGMSupportID)) support = GetGeomFromTag(Tag(e, KXTagGMSupportID));
    R<KXGeomSurf> surface;
    if (support.Get() && support->GetGeomDimension() == 2) surface = R<KXGeomSurf>(&support->_As<KXGeomSurf>());
    R<KXGeomCurve> curve;
    if (support.Get() && support->GetGeomDimension() == 1) curve = R<KXGeomCurve>(&support->_As<KXGeomCurve>());

    KXGeomItem* made = nullptr;
    double ax = 0, ay = 0, az = 0, bx = 0, by = 0, bz = 0, cx = 0, cy = 0, cz = 0;
    if (e.name == u"Plane") {
      if (KXReadDouble(e, u"PtO", ax, ay, az, 3) || KXReadDouble(e, u"vNorm", bx, by, bz, 3) ||
          KXReadDouble(e, u"vX", cx, cy, cz, 3))
        continue;
      made = new KXGeomPlane(KXDPoint3(ax, ay, az), KXDVector3(bx, by, bz), KXDVector3(cx, cy, cz));
    } else if (e.name == u"Line2D") {
      if (KXReadDouble(e, u"PtO", ax, ay, az, 2) || KXReadDouble(e, u"vDir", bx, by, bz, 2)) continue;
      made = new KXGeomLine2D(KXDPoint2(ax, az), KXDVector2(bx, bz), surface);
    } else if (e.name == u"PtOC") {
      double t = 0;
      if (!curve.Get() || KXReadOneDouble(e, u"T", t)) continue;
      made = new KXGeomPointOnCrv(curve, t);
    } else if (e.name == u"BS2D_L" || e.name == u"BS2D_C" || e.name == u"BS2D_E" || e.name == u"BS_2D") {
      auto* bs = new KXGeomBSpline2D();
      int failed = 1;
      if (e.name == u"BS2D_L") {
        if (!KXReadDouble(e, u"Pt_0", ax, ay, az, 2) && !KXReadDouble(e, u"Pt_1", bx, by, bz, 2))
          failed = bs->CreateFromSegment(KXDPoint2(ax, az), KXDPoint2(bx, bz), surface);
      } else if (e.name == u"BS2D_C" || e.name == u"BS2D_E") {
        double rx = 0, ry = 0;
        bool const ellipse = e.name == u"BS2D_E";
        if (!KXReadDouble(e, u"PtO", ax, ay, az, 2) && !KXReadOneDouble(e, u"RadX", rx) &&
            !(ellipse && KXReadOneDouble(e, u"RadY", ry)) && !KXReadDouble(e, u"vX", bx, by, bz, 2) &&
            !KXReadDouble(e, u"vY", cx, cy, cz, 2)) {
          failed = ellipse ? bs->CreateFromEllipse(KXDPoint2(ax, az), KXDVector2(bx, bz), KXDVector2(cx, cz), rx, ry,
                                                   surface)
                           : bs->CreateFromCircle(KXDPoint2(ax, az), KXDVector2(bx, bz), KXDVector2(cx, cz), rx,
                                                  surface);
        }
      } else {
        KXTList<double> knots, values;
        if (!KXReadListDouble(e, u"Knots", knots) && !KXReadListDouble(e, u"ContPts", values) &&
            values.count % 2 == 0) {
          KXTList<KXDPoint2> points;
          for (int k = 0; k + 1 < values.count; k += 2) points.Add(KXDPoint2(values[k], values[k + 1]));
          // A B-spline of degree p needs p + 1 knots more than points,
          // p from 1 to points - 1, and knots that do not decrease.
          int const degree = knots.count - points.count - 1;
          bool ok = points.count >= 2 && degree >= 1 && degree < points.count && knots[knots.count - 1] > knots[0];
          for (int k = 1; ok && k < knots.count; ++k) ok = knots[k] >= knots[k - 1];
          if (ok) {
            bs->SetInfo(points, knots, surface);
            failed = 0;
          }
        }
      }
      if (failed) {
        Drop(bs);
        continue;
      }
      made = bs;
    } else if (e.name == u"BS_Cyl" || e.name == u"BS_Cone" || e.name == u"BS_Sph" || e.name == u"BS_Tor") {
      double rx = 0, ry = 0, ld = 0, lu = 0;
      if (KXReadDouble(e, u"PtO", ax, ay, az, 3) || KXReadOneDouble(e, u"RadX", rx) ||
          KXReadOneDouble(e, u"RadY", ry) || KXReadOneDouble(e, u"LD", ld) || KXReadOneDouble(e, u"LU", lu) ||
          KXReadDouble(e, u"vX", bx, by, bz, 3) || KXReadDouble(e, u"vY", cx, cy, cz, 3))
        continue;
      auto* surf = new KXGeomBSplineSurf();
      if (surf->CreateCanonic(e.GetAttribute(u"TypeBS").ToInt(), KXDPoint3(ax, ay, az), KXDVector3(bx, by, bz),
                              KXDVector3(cx, cy, cz), rx, ry, ld, lu)) {
        Drop(surf);
        continue;
      }
      made = surf;
    }
    if (made) AddGeomItemWithTag(R<KXGeomItem>(made), tag);
  }

  // 2. Topology.
  for (int i = 0; i < root.children.count; ++i) {
    KXXmlDom const& e = root.children[i];
    KXTop1Item* made = nullptr;
    if (e.name == KXTagGMVertex)
      made = new KXTop1Vertex();
    else if (e.name == KXTagGMEdge)
      made = new KXTop1Edge();
    else if (e.name == KXTagGMWire)
      made = new KXTop1Wire();
    else if (e.name == KXTagGMFace)
      made = new KXTop1Face();
    else if (e.name == KXTagGMShell)
      made = new KXTop1Shell();
    else if (e.name == KXTagGMSolid)
      made = new KXTop1Solid();
    else
      continue;
    int const tag = Tag(e, KXTagGMID);
    if (!UsableTag(tag) || GetTopFromTag(tag).Get()) {
      delete made;
      continue;
    }
    R<KXTop1Item> item(made);
    AddTopItemWithTag(item, tag);

    if (KXXmlDom const* borders = ChildAmongFirst(e, KXTagGMBorders, 1)) {
      KXTop1Item::TopType const kind = BorderKindOf(made->GetTopType());
      for (int k = 0; k < borders->children.count; ++k) {
        KXXmlDom const& b = borders->children[k];
        R<KXTop1Item> border = GetTopFromTag(Tag(b, KXTagGMID));
        if (!border.Get() || border->GetTopType() != kind) continue;
        made->AddTopBorder(border, static_cast<short>(Tag(b, KXTagGMOrient)), 0);
      }
    }
    if (KXXmlDom const* reps = ChildAmongFirst(e, KXTagGMGeomReps, 2)) {
      for (int k = 0; k < reps->children.count; ++k) {
        KXXmlDom const& g = reps->children[k];
        R<KXGeomItem> geom = GetGeomFromTag(Tag(g, KXTagGMID));
        if (geom.Get()) made->AddGeomRep(geom, static_cast<short>(Tag(g, KXTagGMOrient)), 0);
      }
    }
    if (KXXmlDom const* supp = ChildAmongFirst(e, KXTagGMGeomSupp, 3)) {
      R<KXGeomItem> geom = GetGeomFromTag(Tag(*supp, KXTagGMSupportID));
      if (geom.Get()) made->SetGeomSupport(geom, static_cast<short>(Tag(*supp, KXTagGMOrient)));
    }
    if (made->GetTopType() == KXTop1Item::Solid) made->_As<KXTop1Solid>().PutContainer();
    if (KXXmlDom const* types = ChildAmongFirst(e, KXTagGMSemanTypes, 4)) {
      for (KXInteger k = 0; k < types->attributes.GetCount(); ++k)
        made->AddType(KXTop1Item::DecodeXmlName(types->attributes.KeyAt(k)), 0);
    }
  }

  // 3. Stored numbers.
  for (int i = 0; i < root.children.count; ++i) {
    KXXmlDom const& e = root.children[i];
    if (e.name != KXTagGMParams) continue;
    R<KXTop1Item> item = GetTopFromTag(Tag(e, KXTagGMID));
    if (!item.Get()) continue;
    KXTList<double> values;
    (void)KXReadListDouble(e, KXTagGMParams, values);  // empty after an error
    SetParams(item, values);
  }
  return 0;
}
