#pragma once
// KXCMIterationGraph: the history of one repository document, a graph whose
// nodes are its iterations and whose arcs run from an iteration to the ones
// made from it (a merge has two parents). Nodes are found with the equality
// of iterations, so a keyless iteration finds a node of the same content.
//
// Graphs come from the repository service and may be long (one node per
// version) or even hold a cycle: every walk keeps its own stack instead of
// recursing, and the common-ancestor search climbs each node once. Reading
// refuses more than 1,000,000 nodes.
//
// Stored form: XML, root "IterationGraph", one "Iteration" element per node
// (attribute "ID", the iteration text) in iteration order, holding one
// "Child" element per child (attribute "ID") in text order; parents follow
// from the children. The same graph always gives the same text.

#include "KXCMIteration.h"
#include "KXTDictionary.h"
#include "KXTHashtable.h"

class KXStream;

class KXCMIterationGraph {
 public:
  struct Node {
    KXTHashtable<KXCMIteration> children;
    KXTHashtable<KXCMIteration> parents;
  };

  /// Result of GetRelation(a, b).
  enum Relation : KXInteger {
    Descendant = 0,  // a descends from b
    Ancestor = 1,    // b descends from a
    Unrelated = 2    // neither, or the same iteration
  };

  /// Bound of a graph read from outside.
  static constexpr KXInteger kMaxNodes = 1000000;

  /// Adds a node without arcs: 0, or 1 with "AddRoot.AlreadyInGraph" (text).
  [[nodiscard]] int AddRoot(KXCMIteration const& iteration);
  /// Records that child was made from parent (adding child as a node when
  /// needed): 0, or 1 with "AddArc.UnknownNode" (the parent's text).
  [[nodiscard]] int AddArc(KXCMIteration const& parent, KXCMIteration const& child);
  /// The node of the iteration, else (for a keyed one) of the keyless
  /// iteration of its content, which then replaces the argument; null when
  /// none.
  Node const* SearchNode(KXCMIteration& iteration) const;
  /// Adds the iteration and all its ancestors to set, depth first.
  void FindAllParents(KXCMIteration const& iteration, KXTHashtable<KXCMIteration>& set) const;
  /// 1 when to descends from from (a depth-first walk down the children that
  /// skips what visited holds and adds what it passes), else 0.
  int Search(KXCMIteration const& from, KXCMIteration const& to, KXTHashtable<KXCMIteration>& visited) const;
  /// 0 with the relation of a to b, or 1 with "GetRelation.UnknownIteration".
  [[nodiscard]] int GetRelation(KXCMIteration const& a, KXCMIteration const& b, Relation& relation) const;
  /// The nearest common ancestor seen from b: 0, or 1 with
  /// "GetPreviousCommon.UnknownIteration" or
  /// "GetPreviousCommon.NoCommonAncestor" (texts of b and a); common is then
  /// null.
  [[nodiscard]] int GetPreviousCommon(KXCMIteration const& a, KXCMIteration const& b, KXCMIteration& common) const;

  /// Writes the XML form: the writer's result.
  [[nodiscard]] int Stream(KXStream& stream) const;
  /// Replaces the graph by the one read: 0, or 1 with the parser's error,
  /// "FromString" (a bad ID), "AddArc.UnknownNode" or "Unstream.TooLarge"
  /// (the node count); what was read before a failure stays.
  [[nodiscard]] int Unstream(KXStream& stream);

  KXTDictionary<KXCMIteration, Node> const& GetNodes() const { return _nodes; }
  void RemoveAll() { _nodes.RemoveAll(); }

 private:
  KXTDictionary<KXCMIteration, Node> _nodes;
};
