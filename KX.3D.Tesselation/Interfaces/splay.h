#pragma once
// SplayTree: the sweep status of the monotone partition, a top-down splay
// tree of edges ordered by their key (the edge's x at the sweep line). The
// key of a node is always read from its edge, so that recomputing the edges'
// keys at a new sweep line re-keys the tree in place.
//
// T is a pointer to a record with a double member key. Failures record their
// key in the thread's error list with this header as their source and
// answer 1.

#include "KXError.h"
#include "KXTList.h"

inline constexpr char kKXSplaySource[] = "KX.3D.Tesselation/Interfaces/splay";

template <class T, class KeyType>
struct BTreeNode {
  T data;
  BTreeNode* left = nullptr;
  BTreeNode* right = nullptr;
  int unused = 0;

  explicit BTreeNode(T const& d) : data(d) {}
  KeyType Key() const { return data->key; }
};

template <class T, class KeyType>
class SplayTree {
 public:
  typedef BTreeNode<T, KeyType> Node;

  SplayTree() = default;
  ~SplayTree() { MakeEmpty(); }
  SplayTree(SplayTree const&) = delete;
  SplayTree& operator=(SplayTree const&) = delete;

  Node* Root() const { return _root; }
  int Size() const { return _size; }
  bool IsEmpty() const { return _root == nullptr; }

  /// Adds the edge under its current key, which becomes the root: 0, or 1
  /// with "Insert.StackOverflow" when an edge of the same key is present.
  [[nodiscard]] int Insert(T const& data) {
    Node* node = new Node(data);
    KeyType const key = node->Key();
    if (_root) {
      Splay(key, _root);
      KeyType const rootKey = _root->Key();
      if (key == rootKey) {
        delete node;
        KXError::SetNonSystemError(kKXSplaySource, __LINE__, "Insert.StackOverflow");
        return 1;
      }
      if (key < rootKey) {
        node->left = _root->left;
        node->right = _root;
        _root->left = nullptr;
      } else {
        node->right = _root->right;
        node->left = _root;
        _root->right = nullptr;
      }
    }
    _root = node;
    ++_size;
    return 0;
  }

  /// Removes the node whose key equals key exactly; nothing when none does.
  void Delete(KeyType key) {
    if (!_root) return;
    Splay(key, _root);
    if (_root->Key() != key) return;
    Node* const removed = _root;
    if (!_root->left) {
      _root = _root->right;
    } else {
      Node* const right = _root->right;
      _root = _root->left;
      Splay(key, _root);  // brings the largest key of the left part to the root
      // With keys in order the new root has no right part; keys recomputed
      // out of order (bad input) may leave one, which keeps its place.
      Node* n = _root;
      while (n->right) n = n->right;
      n->right = right;
    }
    delete removed;
    --_size;
  }

  /// Removes the node of the largest key, given back in max (its edge stays
  /// valid; the node is deleted): 0, or 1 on an empty tree.
  int DeleteMax(T& max) {
    if (!_root) return 1;
    Splay(KeyType(1e30), _root);
    Node* const removed = _root;
    max = removed->data;
    _root = removed->left;
    // Keys recomputed out of order (crossing edges of bad input) can leave a
    // right part under the root: it goes under the rightmost node left.
    if (removed->right) {
      if (!_root) {
        _root = removed->right;
      } else {
        Node* n = _root;
        while (n->right) n = n->right;
        n->right = removed->right;
      }
    }
    delete removed;
    --_size;
    return 0;
  }

  /// The node of the largest key smaller than key: 0, or 1 with
  /// "FindMaxSmallerThan.IsEmpty" or "FindMaxSmallerThan._root->_leftNULL".
  [[nodiscard]] int FindMaxSmallerThan(KeyType const& key, Node*& found) {
    found = nullptr;
    if (!_root) {
      KXError::SetNonSystemError(kKXSplaySource, __LINE__, "FindMaxSmallerThan.IsEmpty");
      return 1;
    }
    Splay(key, _root);
    if (_root->Key() < key) {
      found = _root;
      return 0;
    }
    if (!_root->left) {
      KXError::SetNonSystemError(kKXSplaySource, __LINE__, "FindMaxSmallerThan._root->_leftNULL");
      return 1;
    }
    Node* n = _root->left;
    while (n->right) n = n->right;
    found = n;
    return 0;
  }

  /// Deletes every node, whatever the order of their keys.
  void MakeEmpty() {
    KXTList<Node*> stack;
    if (_root) stack.Add(_root);
    while (stack.count) {
      Node* const n = stack[stack.count - 1];
      stack.Remove(stack.count - 1);
      if (n->left) stack.Add(n->left);
      if (n->right) stack.Add(n->right);
      delete n;
    }
    _root = nullptr;
    _size = 0;
  }

  /// Calls visit(node, value) on every node from the smallest key to the
  /// largest. The walk keeps its own stack: a splay tree can be a chain as
  /// long as the tree, which a recursive walk would follow down the thread's
  /// stack.
  template <class Visit>
  void InOrder(Visit&& visit, Node* node, double value) {
    KXTList<Node*> stack;
    while (node || stack.count) {
      while (node) {
        stack.Add(node);
        node = node->left;
      }
      node = stack[stack.count - 1];
      stack.Remove(stack.count - 1);
      visit(node, value);
      node = node->right;
    }
  }

  /// Top-down splay: brings the node of the key, or the last node met on
  /// the way to where it would be, to the root of the subtree.
  static void Splay(KeyType key, Node*& root) {
    if (!root) return;
    Node header(T{});
    Node* leftMax = &header;   // largest node of the left part
    Node* rightMin = &header;  // smallest node of the right part
    Node* t = root;
    for (;;) {
      if (key < t->Key()) {
        if (!t->left) break;
        if (key < t->left->Key()) {  // rotate right
          Node* const y = t->left;
          t->left = y->right;
          y->right = t;
          t = y;
          if (!t->left) break;
        }
        rightMin->left = t;  // link right
        rightMin = t;
        t = t->left;
      } else if (t->Key() < key) {
        if (!t->right) break;
        if (t->right->Key() < key) {  // rotate left
          Node* const y = t->right;
          t->right = y->left;
          y->left = t;
          t = y;
          if (!t->right) break;
        }
        leftMax->right = t;  // link left
        leftMax = t;
        t = t->right;
      } else {
        break;
      }
    }
    leftMax->right = t->left;
    rightMin->left = t->right;
    t->left = header.right;
    t->right = header.left;
    root = t;
  }

 private:
  Node* _root = nullptr;
  int _size = 0;
};
