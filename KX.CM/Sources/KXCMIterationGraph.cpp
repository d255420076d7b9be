#include "KXCMIterationGraph.h"

#include "KXError.h"
#include "KXObject.h"
#include "KXStream.h"
#include "KXTList.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"
#include "KXXmlStreamWriter.h"

namespace {

char const kSource[] = "KX.CM/Sources/KXCMIterationGraph";

typedef KXCMIterationGraph::Node Node;

// One level of a depth-first walk: the node and the next of its neighbours
// (children or parents) to follow.
struct Frame {
  Node const* node;
  KXInteger next;
};

int CompareTexts(KXString const& a, KXString const& b, KXObjectRefBase const&) { return a.Compare(b); }

// Adds to a node's children or parents. Most nodes have one of each: a table
// starts with room for one instead of the containers' usual 32, which for a
// long history is most of its memory.
void Link(KXTHashtable<KXCMIteration>& table, KXCMIteration const& iteration) {
  if (!table.entries.items) table.entries._ResizeExact(1);
  table.Insert(iteration);
}

}  // namespace

int KXCMIterationGraph::AddRoot(KXCMIteration const& iteration) {
  int found;
  _nodes.GetCreate(iteration, found);
  if (!found) return 0;
  KXError::SetNonSystemError(kSource, __LINE__, "AddRoot.AlreadyInGraph") << iteration.ToString();
  return 1;
}

int KXCMIterationGraph::AddArc(KXCMIteration const& parent, KXCMIteration const& child) {
  int found;
  Node* parentNode = _nodes.Get(parent, found);
  if (!found) {
    KXError::SetNonSystemError(kSource, __LINE__, "AddArc.UnknownNode") << parent.ToString();
    return 1;
  }
  Link(parentNode->children, child);
  // Adding the child's node may move the nodes: the parent's pointer is not used after.
  Link(_nodes.GetCreate(child, found)->parents, parent);
  return 0;
}

KXCMIterationGraph::Node const* KXCMIterationGraph::SearchNode(KXCMIteration& iteration) const {
  int found;
  Node const* node = _nodes.Get(iteration, found);
  if (found) return node;
  if (iteration.key.IsEmpty()) return nullptr;
  KXCMIteration keyless(iteration.hash, KXKey());
  node = _nodes.Get(keyless, found);
  if (!found) return nullptr;
  iteration = keyless;
  return node;
}

namespace {

// A depth-first walk from start along the parents (up) or the children of
// each node, in the order of a recursive walk, with the levels on a list
// instead of the call stack (histories can be long). enter(it) is asked for
// every iteration met, start first: -1 ends the walk, 0 passes it by, 1 goes
// on below it. 1 when enter ended the walk, else 0.
template <class Enter>
int Walk(KXTDictionary<KXCMIteration, Node> const& nodes, KXCMIteration const& start, bool up, Enter enter) {
  KXTList<Frame> stack;
  auto step = [&](KXCMIteration const& it) {
    int answer = enter(it);
    int found;
    Node const* node = answer > 0 ? nodes.Get(it, found) : nullptr;
    if (answer > 0 && found) stack.Add(Frame{node, 0});
    return answer;
  };
  if (step(start) < 0) return 1;
  while (stack.GetCount()) {
    Frame& top = stack[stack.GetCount() - 1];
    KXTHashtable<KXCMIteration> const& next = up ? top.node->parents : top.node->children;
    if (top.next >= next.GetCount()) {
      stack.Remove(stack.GetCount() - 1);
      continue;
    }
    if (step(next.At(top.next++)) < 0) return 1;
  }
  return 0;
}

}  // namespace

void KXCMIterationGraph::FindAllParents(KXCMIteration const& iteration, KXTHashtable<KXCMIteration>& set) const {
  (void)Walk(_nodes, iteration, true, [&](KXCMIteration const& it) {
    if (set.Contains(it)) return 0;
    set.Insert(it);
    return 1;
  });
}

int KXCMIterationGraph::Search(KXCMIteration const& from, KXCMIteration const& to,
                               KXTHashtable<KXCMIteration>& visited) const {
  if (visited.Contains(from)) return 0;
  bool first = true;
  return Walk(_nodes, from, false, [&](KXCMIteration const& it) {
    if (!first && it == to) return -1;
    first = false;
    if (visited.Contains(it)) return 0;
    visited.Insert(it);
    return 1;
  });
}

int KXCMIterationGraph::GetRelation(KXCMIteration const& a, KXCMIteration const& b, Relation& relation) const {
  relation = Unrelated;
  KXCMIteration first = a, second = b;
  for (KXCMIteration* it : {&first, &second}) {
    if (!SearchNode(*it)) {
      KXError::SetNonSystemError(kSource, __LINE__, "GetRelation.UnknownIteration") << it->ToString();
      return 1;
    }
  }
  KXTHashtable<KXCMIteration> visited;
  if (Search(first, second, visited))
    relation = Ancestor;
  else if (Search(second, first, visited))
    relation = Descendant;
  return 0;
}

int KXCMIterationGraph::GetPreviousCommon(KXCMIteration const& a, KXCMIteration const& b, KXCMIteration& common) const {
  common = KXCMIteration::Null;
  KXCMIteration first = a, second = b;
  for (KXCMIteration* it : {&first, &second}) {
    if (!SearchNode(*it)) {
      KXError::SetNonSystemError(kSource, __LINE__, "GetPreviousCommon.UnknownIteration") << it->ToString();
      return 1;
    }
  }
  KXTHashtable<KXCMIteration> ancestors;
  FindAllParents(first, ancestors);
  // Climbs from b one generation at a time. A member already climbed is not
  // climbed again: in a graph without cycles it would add nothing that was
  // not already looked at, and in one with a cycle the climb would never end.
  KXTHashtable<KXCMIteration> frontier, climbed;
  frontier.Insert(second);
  climbed.Insert(second);
  while (frontier.GetCount()) {
    for (KXInteger i = 0; i < frontier.GetCount(); ++i) {
      if (ancestors.Contains(frontier.At(i))) {
        common = frontier.At(i);
        return 0;
      }
    }
    KXTHashtable<KXCMIteration> next;
    for (KXInteger i = 0; i < frontier.GetCount(); ++i) {
      int found;
      Node const* node = _nodes.Get(frontier.At(i), found);
      if (!found) continue;
      for (KXInteger p = 0; p < node->parents.GetCount(); ++p) {
        KXCMIteration const& parent = node->parents.At(p);
        if (climbed.Contains(parent)) continue;
        climbed.Insert(parent);
        next.Insert(parent);
      }
    }
    frontier = next;
  }
  KXError::SetNonSystemError(kSource, __LINE__, "GetPreviousCommon.NoCommonAncestor")
      << second.ToString() << first.ToString();
  return 1;
}

int KXCMIterationGraph::Stream(KXStream& stream) const {
  // The text of one tree, root "IterationGraph" with one "Iteration" element
  // per node, indented; each node's element is made and written in turn, so
  // that a long history is never held as a tree in memory.
  KXTList<KXCMIteration> order;
  for (KXInteger i = 0; i < _nodes.GetCount(); ++i) order.Add(_nodes.KeyAt(i));
  KXObjectRefBase context;
  order._QuickSort(&SHACompare, context, 0, order.GetCount() - 1);
  KXString const id(u"ID");
  KXXmlStreamWriter writer(stream);
  writer << "<IterationGraph>";
  KXXmlDom element;
  element.name = u"Iteration";
  KXXmlDom child;
  child.name = u"Child";
  KXTList<KXString> texts;
  for (KXCMIteration const& iteration : order) {
    element.attributes.Set(id, iteration.ToString());
    element.children.RemoveAll();
    texts.RemoveAll();
    Node const& node = _nodes.Get(iteration);
    for (KXInteger c = 0; c < node.children.GetCount(); ++c) texts.Add(node.children.At(c).ToString());
    texts._QuickSort(&CompareTexts, context, 0, texts.GetCount() - 1);
    for (KXString const& text : texts) {
      child.attributes.Set(id, text);
      element.children.Add(child);
    }
    writer << "\n";
    writer.WriteElement(element, 2);
  }
  if (order.GetCount()) writer << "\n";
  writer << "</IterationGraph>";
  return writer.Flush();
}

namespace {

// Reads the XML form element by element: the root's "Iteration" children
// become nodes, and their own children arcs. The first failure is kept and
// what follows it is ignored.
class GraphReader : public KXObject {
 public:
  explicit GraphReader(KXCMIterationGraph& graph) : _graph(graph) {}

  void OnStart(KXXmlString const& name) {
    ++_depth;
    if (_failed) return;
    if (_depth == 2) {
      _inIteration = KXXmlString(u"Iteration") == name;
      _hasIteration = false;
    } else if (_depth == 3 && _inIteration) {
      if (!_hasIteration) Fail(KXString());  // an "Iteration" element without its ID
      _childHasID = false;
    }
  }
  void OnAttribute(KXXmlString const&, KXXmlString const& name, KXXmlString const& value) {
    if (_failed || !_inIteration || (_depth != 2 && _depth != 3) || KXXmlString(u"ID") != name) return;
    KXCMIteration iteration;
    if (iteration.FromString(value.text, value.length)) return Fail();
    if (_depth == 2) {
      {
        KXErrorQuietScope quiet;  // a node already there stays as it is
        (void)_graph.AddRoot(iteration);
      }
      _iteration = iteration;
      _hasIteration = true;
      _CheckSize();
      return;
    }
    _childHasID = true;
    if (_graph.AddArc(_iteration, iteration)) return Fail();
    _CheckSize();
  }
  void OnEnd(KXXmlString const&) {
    if (!_failed && _inIteration) {
      if (_depth == 3 && !_childHasID) Fail(KXString());
      if (_depth == 2 && !_hasIteration) Fail(KXString());
    }
    --_depth;
  }

  /// 0, or 1 with the first failure back in the thread's error list.
  int Result() {
    if (!_failed) return 0;
    KXError::GetLastError() = _error;
    return 1;
  }

 private:
  void Fail() {
    _failed = true;
    _error = KXError::GetLastError();
  }
  /// A missing ID, as parsing an empty text reports it.
  void Fail(KXString const& text) {
    KXCMIteration iteration;
    (void)iteration.FromString(text);
    Fail();
  }
  void _CheckSize() {
    if (_graph.GetNodes().GetCount() <= KXCMIterationGraph::kMaxNodes) return;
    KXError::SetNonSystemError(kSource, __LINE__, "Unstream.TooLarge") << _graph.GetNodes().GetCount();
    Fail();
  }

  KXCMIterationGraph& _graph;
  KXInteger _depth = 0;
  bool _inIteration = false, _hasIteration = false, _childHasID = false, _failed = false;
  KXCMIteration _iteration;
  KXError _error;
};

}  // namespace

int KXCMIterationGraph::Unstream(KXStream& stream) {
  _nodes.RemoveAll();
  GraphReader reader(*this);
  if (KXXmlParser::ParseSAX(stream, R<KXObject>(&reader), KXXmlCallback<KXXmlOnStart>(&GraphReader::OnStart),
                            KXXmlCallback<KXXmlOnAttribute>(&GraphReader::OnAttribute), nullptr,
                            KXXmlCallback<KXXmlOnEnd>(&GraphReader::OnEnd), nullptr, nullptr))
    return 1;
  return reader.Result();
}
