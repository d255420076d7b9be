#pragma once
// KXGenericNaming1: where the kernel's faces, solids and solid sets come
// from. A graph of naming nodes, one per named item, each pointing to the
// nodes of the items it was made from (its fathers), and a table of the
// origin specifications (the design-model objects that made them) of the
// solids that contain kernel items.
//
// The graph is global, shared by every factory. Its nodes live in an arena
// owned by the graph: their addresses stay stable, a node outlives its item
// (the item reads null once deleted, so the ancestry of the items made from
// it still passes through it), and every node is freed when the program
// ends. The graph is made on first use and torn down at exit after the
// global factory. Walks remember the nodes they visited, so shared ancestry
// is walked once.
//
// Lookups with a null or deleted item answer null or nothing: a null
// reference would otherwise match the stale key of a deleted item.

#include "KXObject.h"
#include "KXTDictionary.h"
#include "KXTList.h"
#include "KXTop1Item.h"
#include "KXType.h"

class KXGN1Node {
 public:
  explicit KXGN1Node(R<KXTop1Item> const& item) : item(item) {}

  /// The origin specification of the given class (or a class derived from
  /// it) reached first depth-first from this node, or null.
  R<KXObject> GetOriginSpec1(KXType const& type) const;
  /// Appends the items of this node and of its ancestors that pass the
  /// origin test, each once, in first-visit order.
  void GetAncestorsFromSpecType(KXType const& type, KXTList<R<KXTop1Item>>& list) const;
  /// Empties list, then appends each existing father item once. Returns 1.
  int GetFathers(KXTList<R<KXTop1Item>>& list) const;
  /// Appends a father (a null node is not added).
  void AddFather(KXGN1Node* father) {
    if (father) fathers.Add(father);
  }

  /// The nodes of the items this node's item was made from, in order.
  KXTList<KXGN1Node*> fathers;
  /// The named item; reads null once the item is deleted.
  R<KXTop1Item> item;
};

class KXGenericNaming1 {
 public:
  typedef KXTDictionary<R<KXTop1Item>, KXGN1Node*> NodeTable;
  typedef KXTDictionary<R<KXTop1Item>, R<KXObject>> SpecTable;

  /// A new node for the item (no fathers), replacing the item's node in the
  /// table; null for a null item.
  static KXGN1Node* CreateNode(R<KXTop1Item> const& item);
  /// The item's node, or null.
  static KXGN1Node* GetNode(R<KXTop1Item> const& item);
  /// Empties the item's node and removes the item's entry (the node stays).
  static void OnDeleteTopItem(R<KXTop1Item> const& item);
  /// Removes the item's entries from both tables; its node stays in the
  /// graph with its item.
  static void RemoveEntries(R<KXTop1Item> const& item);
  /// Adds the father item's node to the item's node, when both have one.
  static void AddFather(R<KXTop1Item> const& item, R<KXTop1Item> const& father);
  /// The item's node's GetOriginSpec1, or null.
  static R<KXObject> GetOriginSpec(KXType const& type, R<KXTop1Item> const& item);
  /// The item's node's GetAncestorsFromSpecType, or nothing.
  static void GetAncestorsFromSpecType(KXType const& type, R<KXTop1Item> const& item,
                                       KXTList<R<KXTop1Item>>& list);
  /// The origin specification recorded for a container, or null.
  static R<KXObject> GetGeom1Spec(R<KXTop1Item> const& container);
  /// Records (or, for a null spec, removes) a container's origin.
  static void SetGeom1Spec(R<KXTop1Item> const& container, R<KXObject> const& spec);

  /// The tables themselves (_dicoTop1GN, _dicoGeom1Spec).
  static NodeTable& GetNodeTable();
  static SpecTable& GetSpecTable();
  /// Number of nodes the arena holds.
  static int GetNodeCount();
};
