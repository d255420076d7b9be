// Iteration graphs: arcs, relations, the nearest common ancestor, the XML
// form, long histories and cycles.

#include <gtest/gtest.h>

#include "KXCMIterationGraph.h"
#include "KXCMTestHelpers.h"
#include "KXTestErrors.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

namespace {

using namespace KXCMTest;

std::string Stored(KXCMIterationGraph const& graph) {
  KXStreamBufferMemory bytes;
  EXPECT_EQ(graph.Stream(bytes), 0);
  return Bytes(bytes);
}

// A graph from "P>C" arcs over iterations named by letters (the roots first).
struct Named {
  KXCMIterationGraph graph;
  KXCMIteration it[26];
  explicit Named(std::vector<std::string> const& arcs) {
    for (int i = 0; i < 26; ++i) it[i] = Iteration(std::string(1, static_cast<char>('a' + i)), i + 1);
    for (std::string const& arc : arcs) {
      if (arc.size() == 1) {
        EXPECT_EQ(graph.AddRoot(it[arc[0] - 'a']), 0);
        continue;
      }
      EXPECT_EQ(graph.AddArc(it[arc[0] - 'a'], it[arc[2] - 'a']), 0) << arc;
    }
  }
  KXCMIteration const& operator[](char c) const { return it[c - 'a']; }
};

TEST(KXCMIterationGraphTest, OneRootStreamsAsOneIteration) {
  KXCMIterationGraph graph;
  KXCMIteration root = Iteration("r", 1);
  ASSERT_EQ(graph.AddRoot(root), 0);
  EXPECT_EQ(Stored(graph), "<IterationGraph>\n  <Iteration ID='" + Text(root) + "'></Iteration>\n</IterationGraph>");
  EXPECT_EQ(Stored(KXCMIterationGraph()), "<IterationGraph></IterationGraph>");
  EXPECT_FAILS_WITH(graph.AddRoot(root), "AddRoot.AlreadyInGraph");
}

TEST(KXCMIterationGraphTest, ArcsNeedAKnownParent) {
  Named g({"a"});
  EXPECT_FAILS_WITH(g.graph.AddArc(g['x'], g['b']), "AddArc.UnknownNode");
  EXPECT_EQ(Argument(0), Text(g['x']));
  ASSERT_EQ(g.graph.AddArc(g['a'], g['b']), 0);
  ASSERT_EQ(g.graph.AddArc(g['a'], g['b']), 0);  // an arc that exists changes nothing
  KXCMIteration b = g['b'];
  KXCMIterationGraph::Node const* node = g.graph.SearchNode(b);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->parents.GetCount(), 1);
  EXPECT_EQ(g.graph.GetNodes().Get(g['a']).children.GetCount(), 1);
}

TEST(KXCMIterationGraphTest, RelationsAndCommonAncestors) {
  typedef KXCMIterationGraph G;
  struct Case {
    char const* what;
    std::vector<std::string> arcs;
    char a, b;
    G::Relation relation;
    char common;  // '-': no common ancestor
  } const cases[] = {
      {"same iteration", {"a"}, 'a', 'a', G::Unrelated, 'a'},
      {"chain, older first", {"x", "x>y", "y>z"}, 'x', 'z', G::Ancestor, 'x'},
      {"chain, newer first", {"x", "x>y", "y>z"}, 'z', 'x', G::Descendant, 'x'},
      {"fork", {"x", "x>y", "x>z"}, 'y', 'z', G::Unrelated, 'x'},
      {"two histories", {"x", "y"}, 'x', 'y', G::Unrelated, '-'},
      // b's nearest generation that reaches an ancestor of a: its first member wins.
      {"merge", {"r", "r>p", "r>q", "p>m", "q>m", "p>s"}, 's', 'm', G::Unrelated, 'p'},
      {"deeper on one side", {"r", "r>p", "p>q", "q>t", "r>u"}, 't', 'u', G::Unrelated, 'r'},
  };
  for (Case const& c : cases) {
    Named g(c.arcs);
    G::Relation relation = G::Ancestor;
    ASSERT_EQ(g.graph.GetRelation(g[c.a], g[c.b], relation), 0) << c.what;
    EXPECT_EQ(relation, c.relation) << c.what;
    KXCMIteration common = Iteration("junk", 99);
    if (c.common == '-') {
      {
        SCOPED_TRACE(c.what);
        EXPECT_FAILS_WITH(g.graph.GetPreviousCommon(g[c.a], g[c.b], common), "GetPreviousCommon.NoCommonAncestor");
      }
      EXPECT_TRUE(!common) << c.what;
      EXPECT_EQ(Argument(0), Text(g[c.b])) << c.what;
      EXPECT_EQ(Argument(1), Text(g[c.a])) << c.what;
    } else {
      ASSERT_EQ(g.graph.GetPreviousCommon(g[c.a], g[c.b], common), 0) << c.what;
      EXPECT_EQ(Text(common), Text(g[c.common])) << c.what;
    }
  }
  Named g({"a"});
  G::Relation relation;
  EXPECT_FAILS_WITH(g.graph.GetRelation(g['a'], g['q'], relation), "GetRelation.UnknownIteration");
  EXPECT_EQ(relation, G::Unrelated);
  KXCMIteration common;
  EXPECT_FAILS_WITH(g.graph.GetPreviousCommon(g['q'], g['a'], common), "GetPreviousCommon.UnknownIteration");
}

TEST(KXCMIterationGraphTest, KeyedIterationsFallBackToTheKeylessNode) {
  KXCMIterationGraph graph;
  ASSERT_EQ(graph.AddRoot(Keyless("v1")), 0);
  // A keyed iteration of that content finds the keyless node at once.
  KXCMIteration keyed = Iteration("v1", 5);
  ASSERT_NE(graph.SearchNode(keyed), nullptr);
  EXPECT_TRUE(keyed.key == Key(5));

  // Keyed nodes: another key of the same content is found through its keyless form.
  KXCMIterationGraph keyedGraph;
  ASSERT_EQ(keyedGraph.AddRoot(Iteration("v2", 1)), 0);
  KXCMIteration other = Iteration("v2", 2);
  EXPECT_NE(keyedGraph.SearchNode(other), nullptr);
  EXPECT_TRUE(other.key.IsEmpty());
  KXCMIteration unknown = Iteration("v3", 3);
  EXPECT_EQ(keyedGraph.SearchNode(unknown), nullptr);
}

TEST(KXCMIterationGraphTest, TextIsStableThroughARoundTrip) {
  Named g({"m", "m>c", "m>b", "b>a", "c>a", "b>d"});
  std::string text = Stored(g.graph);
  // The text the XML writer makes of the tree of the stored form.
  KXXmlDom root;
  root.name = u"IterationGraph";
  std::vector<std::string> ids;
  for (char c : std::string("abcdm")) ids.push_back(Text(g[c]));
  std::sort(ids.begin(), ids.end(), [](std::string const& x, std::string const& y) {
    return x.substr(37) + x.substr(0, 36) < y.substr(37) + y.substr(0, 36);
  });
  for (std::string const& id : ids) {
    KXXmlDom* element = root.children.Add();
    element->name = u"Iteration";
    element->attributes.Set(KXString(u"ID"), FromUtf8(id));
    KXCMIteration it;
    ASSERT_EQ(it.FromString(FromUtf8(id)), 0);
    std::vector<std::string> children;
    KXCMIterationGraph::Node const* node = g.graph.SearchNode(it);
    for (KXInteger i = 0; i < node->children.GetCount(); ++i) children.push_back(Text(node->children.At(i)));
    std::sort(children.begin(), children.end());
    for (std::string const& child : children) {
      KXXmlDom* e = element->children.Add();
      e->name = u"Child";
      e->attributes.Set(KXString(u"ID"), FromUtf8(child));
    }
  }
  KXStreamBufferMemory written;
  ASSERT_EQ(KXXmlParser::Stream(root, written, 1, 0), 0);
  EXPECT_EQ(text, Bytes(written));
  KXCMIterationGraph read;
  KXStreamBufferMemory bytes;
  Fill(bytes, text);
  ASSERT_EQ(read.Unstream(bytes), 0);
  EXPECT_EQ(Stored(read), text);
}

TEST(KXCMIterationGraphTest, ReadingDefects) {
  std::string good = Text(Iteration("g", 1));
  struct Case {
    char const* what;
    std::string xml;
    char const* key;
  } const cases[] = {
      {"not XML", "<IterationGraph>", "ParseSAX.Malformed"},
      {"no ID", "<G><Iteration/></G>", "FromString"},
      {"child without an ID", "<G><Iteration ID=\"" + good + "\"><Child/></Iteration></G>", "FromString"},
      {"bad child ID", "<G><Iteration ID=\"" + good + "\"><Child ID=\"zz\"/></Iteration></G>", "FromString"},
  };
  for (Case const& c : cases) {
    KXStreamBufferMemory bytes;
    Fill(bytes, c.xml);
    KXCMIterationGraph graph;
    {
      SCOPED_TRACE(c.what);
      EXPECT_FAILS_WITH(graph.Unstream(bytes), c.key);
    }
  }
  // The root's name and other elements are not looked at.
  KXStreamBufferMemory bytes;
  Fill(bytes, "<Other><Note/><Iteration ID=\"" + good + "\"><Child ID=\"" + Text(Iteration("h", 2)) +
                  "\"/></Iteration></Other>");
  KXCMIterationGraph graph;
  ASSERT_EQ(graph.Unstream(bytes), 0);
  EXPECT_EQ(graph.GetNodes().GetCount(), 2);
}

// A long history is walked without recursion: a deep one overflowed the stack.
TEST(KXCMIterationGraphTest, LongHistory) {
  constexpr int kLength = 200000;
  KXCMIterationGraph graph;
  std::vector<KXCMIteration> chain;
  chain.reserve(kLength);
  for (int i = 0; i < kLength; ++i) {
    KXCMIteration it = Iteration(std::to_string(i), 0);
    for (int b = 0; b < 4; ++b) it.key.bytes[b] = static_cast<uint8_t>((i + 1) >> (8 * b));
    it.key.bytes[15] = 1;
    chain.push_back(it);
    if (i == 0)
      ASSERT_EQ(graph.AddRoot(it), 0);
    else
      ASSERT_EQ(graph.AddArc(chain[i - 1], it), 0);
  }
  KXCMIterationGraph::Relation relation;
  ASSERT_EQ(graph.GetRelation(chain.front(), chain.back(), relation), 0);
  EXPECT_EQ(relation, KXCMIterationGraph::Ancestor);
  ASSERT_EQ(graph.GetRelation(chain.back(), chain.front(), relation), 0);
  EXPECT_EQ(relation, KXCMIterationGraph::Descendant);
  KXCMIteration common;
  ASSERT_EQ(graph.GetPreviousCommon(chain[kLength / 2], chain.back(), common), 0);
  EXPECT_EQ(Text(common), Text(chain[kLength / 2]));
  KXTHashtable<KXCMIteration> all;
  graph.FindAllParents(chain.back(), all);
  EXPECT_EQ(all.GetCount(), kLength);

  std::string text = Stored(graph);
  KXCMIterationGraph read;
  KXStreamBufferMemory bytes;
  Fill(bytes, text);
  ASSERT_EQ(read.Unstream(bytes), 0);
  EXPECT_EQ(read.GetNodes().GetCount(), kLength);
  ASSERT_EQ(read.GetRelation(chain.front(), chain.back(), relation), 0);
  EXPECT_EQ(relation, KXCMIterationGraph::Ancestor);
}

// Graphs come from outside: a cycle ends every walk.
TEST(KXCMIterationGraphTest, CycleEndsEveryWalk) {
  Named g({"r", "r>x", "c", "c>d", "d>c"});
  KXCMIteration common;
  EXPECT_FAILS_WITH(g.graph.GetPreviousCommon(g['x'], g['d'], common), "GetPreviousCommon.NoCommonAncestor");
  KXCMIterationGraph::Relation relation;
  ASSERT_EQ(g.graph.GetRelation(g['c'], g['d'], relation), 0);
  EXPECT_EQ(relation, KXCMIterationGraph::Ancestor);
  KXTHashtable<KXCMIteration> set;
  g.graph.FindAllParents(g['d'], set);
  EXPECT_EQ(set.GetCount(), 2);
  ASSERT_EQ(g.graph.GetPreviousCommon(g['c'], g['d'], common), 0);
  EXPECT_EQ(Text(common), Text(g['d']));
}

}  // namespace
