#pragma once
// Checks shared by the factory's tests: every use count of a factory's
// items recomputed from the links between its registered items.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "KXGMFactory.h"
#include "KXTestText.h"

namespace KXTest {

/// Compares every registered item's use count with the links that the
/// factory's registered items make to it (borders and containers for
/// topology; supports and representations for geometry; one more for the
/// default plane).
inline ::testing::AssertionResult CountsMatchLinks(KXGMFactory& factory, bool defaultPlane = true) {
  KXTList<R<KXTop1Item>> items;
  KXTList<R<KXGeomItem>> geometry;
  factory.GetTop1ItemList(items, -1);
  factory.GetGeomItemList(geometry, -1);
  std::map<KXObject const*, int> expected;
  for (R<KXTop1Item> const& t : items) expected[t.Get()] += 0;
  for (R<KXGeomItem> const& g : geometry) expected[g.Get()] += 0;
  if (KXGeomItem* zero = factory.GetGeomFromTag(0).Get(); zero && defaultPlane) expected[zero] += 1;
  for (R<KXTop1Item> const& t : items) {
    for (int i = 0; i < t->GetNbTopBorder(); ++i)
      if (KXTop1Item* b = t->GetTopBorderItem(i)) expected[b] += 1;
    if (KXTop1Item* c = t->GetContainerItem()) expected[c] += 1;
    if (KXGeomItem* s = t->GetGeomSupportItem()) expected[s] += 1;
    for (int i = 0; i < t->GetNbGeomRep(); ++i)
      if (KXGeomItem* g = t->GetGeomRepItem(i)) expected[g] += 1;
  }
  for (R<KXGeomItem> const& g : geometry)
    if (KXGeomItem* s = g->GetSupportItem()) expected[s] += 1;
  std::string wrong;
  for (R<KXTop1Item> const& t : items)
    if (t->GetNbRef() != expected[t.Get()])
      wrong += Utf8(t->GetDescription2()) + " has " + std::to_string(t->GetNbRef()) + " for " +
               std::to_string(expected[t.Get()]) + "; ";
  for (R<KXGeomItem> const& g : geometry)
    if (g->GetUseCount() != expected[g.Get()])
      wrong += Utf8(g->GetDescription2()) + " has " + std::to_string(g->GetUseCount()) + " for " +
               std::to_string(expected[g.Get()]) + "; ";
  if (wrong.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong;
}

/// Number of registered items that still exist, topology and geometry.
inline int CountTop(KXGMFactory& factory, int dim = -1) {
  KXTList<R<KXTop1Item>> items;
  factory.GetTop1ItemList(items, dim);
  return items.count;
}
inline int CountGeom(KXGMFactory& factory, int dim = -1) {
  KXTList<R<KXGeomItem>> items;
  factory.GetGeomItemList(items, dim);
  return items.count;
}

}  // namespace KXTest
