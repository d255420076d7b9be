// The solid boolean's records: how the classification records are set, the
// order in which relimitation points and cut points are sorted, and the
// names of the position codes with which the records are described.

#include "KXGMBooleanOpe.h"

namespace {
int CompareParam(double a, double b) { return a < b - 1e-10 ? -1 : (a > b + 1e-10 ? 1 : 0); }
int CompareInt(long a, long b) { return a < b ? -1 : (a > b ? 1 : 0); }
long TagOf(R<KXTop1Item> const& item) { return item.Get() ? item->GetTopTag() : -1; }

/// Appends "_TAG" for the item a position code refers to, if any.
void AppendTag(KXString& text, R<KXTop1Item> const& item) {
  if (!item.Get()) return;
  text += u"_";
  text += KXString::Format(item->GetTopTag());
}

/// Appends "NAME_TAG" (or "NAME" without item) in the short names.
void AppendShortCode(KXString& text, KXGMBooleanOpe::KXGMBoolType type, R<KXTop1Item> const& item) {
  KXString name;
  KXGMBooleanOpe::GetDescriptionType(type, name, 1);
  text += name;
  AppendTag(text, item);
}
}  // namespace

void KXGMBooleanOpe::KXGMBoolInfo::Set(KXGMBoolType type, R<KXTop1Item> const& side, int first) {
  if (first) {
    firstType = type;
    firstItem = side;
  } else {
    secondType = type;
    secondItem = side;
  }
}

void KXGMBooleanOpe::KXGMBoolInfo::SetInitBool(R<KXTop1Item> const& classified) {
  item = classified;
  firstType = secondType = UNDEF;
  firstItem = nullptr;
  secondItem = nullptr;
}

void KXGMBooleanOpe::KXGMIntPoc::Set(double p, double pOnEdge, KXGMBoolType t, R<KXTop1Item> const& i,
                                     R<KXGeomCurve2D> const& c, R<KXGeomCurve2D> const& e) {
  param = p;
  paramOnEdge = pOnEdge;
  type = t;
  item = i;
  curve = c;
  edgeCurve = e;
}

void KXGMBooleanOpe::KXGMIntPoec::SetInit(double p) {
  param = p;
  firstValue1 = firstValue2 = secondValue1 = secondValue2 = kUnset;
  firstType = secondType = UNDEF;
  firstItem = nullptr;
  secondItem = nullptr;
}

void KXGMBooleanOpe::KXGMIntPoec::SetPoec(double value1, double value2, KXGMBoolType type, R<KXTop1Item> const& item,
                                          int first) {
  if (item.Get() && type == ON_EDGE && item->IsTopType(KXTop1Item::Vertex)) type = ON_VERTEX;
  if (first) {
    firstValue1 = value1;
    firstValue2 = value2;
    firstType = type;
    firstItem = item;
  } else {
    secondValue1 = value1;
    secondValue2 = value2;
    secondType = type;
    secondItem = item;
  }
}

int KXGMBooleanOpe::IntPocSort(KXGMIntPoc const& a, KXGMIntPoc const& b) {
  if (int const c = CompareParam(a.param, b.param)) return c;
  if (int const c = CompareInt(a.type, b.type)) return c;
  return CompareInt(TagOf(a.item), TagOf(b.item));
}

int KXGMBooleanOpe::IntPoecSort(KXGMIntPoec const& a, KXGMIntPoec const& b) {
  if (int const c = CompareParam(a.param, b.param)) return c;
  if (int const c = CompareInt(a.firstType, b.firstType)) return c;
  if (int const c = CompareInt(TagOf(a.firstItem), TagOf(b.firstItem))) return c;
  if (int const c = CompareInt(a.secondType, b.secondType)) return c;
  return CompareInt(TagOf(a.secondItem), TagOf(b.secondItem));
}

void KXGMBooleanOpe::GetDescriptionType(KXGMBoolType const& type, KXString& out, int shortForm) {
  struct Name {
    KXGMBoolType code;
    char16_t const* longForm;
    char16_t const* shortForm;
  };
  static Name const kNames[] = {
      {UNDEF, u"UNDEF", u"??"},           {ON_VERTEX, u"ON_VERTEX", u"ON_V"},
      {ON_VERTEX_ON, u"ON_VERTEX_ON", u"ON_V_ON"}, {IN_EDGE, u"IN_EDGE", u"IN_E"},
      {ON_EDGE, u"ON_EDGE", u"ON_E"},     {CUT_EDGE, u"CUT_EDGE", u"CUT_E"},
      {CONF_EDGE, u"CONF_EDGE", u"CONF_E"}, {ON_EDGE_ON, u"ON_EDGE_ON", u"ON_E_ON"},
      {ON_EDGE_OUT, u"ON_EDGE_OUT", u"ON_E_OU"}, {UNDEF_FACE, u"UNDEF_FACE", u"??_F"},
      {OUT_FACE, u"OUT_FACE", u"OUT_F"},  {IN_FACE, u"IN_FACE", u"IN_F"},
      {ON_FACE, u"ON_FACE", u"ON_F"},     {ON_FACE_OUT, u"ON_FACE_OUT", u"ON_F_O"},
      {OUT_SOLID, u"OUT_SOLID", u"OUT_S"}, {IN_SOLID, u"IN_SOLID", u"IN_S"},
      {UNDEF_SOLID, u"????", u"??"},
  };
  for (Name const& n : kNames)
    if (n.code == type) {
      out = KXString(shortForm ? n.shortForm : n.longForm);
      return;
    }
  out = KXString(shortForm ? u"??" : u"????");
}

void KXGMBooleanOpe::GetDescriptionTypeTopo(KXGMIntPoec const& record, KXString& text) {
  AppendShortCode(text, record.firstType, record.firstItem);
  text += u" & ";
  AppendShortCode(text, record.secondType, record.secondItem);
}

void KXGMBooleanOpe::GetDescriptionTypeTopo(KXGMIntPoc const& record, KXString& text) {
  GetDescriptionType(record.type, text, 0);
  AppendTag(text, record.item);
}
