#pragma once
// KXTop1Shell: a set of faces (its borders, each with orientation 1).

#include "KXTop1Item.h"

class KXTop1Face;

class KXTop1Shell : public KXTop1Item {
  KX_DECLARE_TYPE()

 public:
  KXTop1Shell();
  explicit KXTop1Shell(R<KXTop1Shell> const& source);
  ~KXTop1Shell() override;
  void ClearShell(int) {}

  using KXTop1Item::GetFaces;
  KXTList<R<KXTop1Item>> GetFaces() const { return _borders; }
  R<KXTop1Item> GetFace(int i) const { return GetTopBorderItem(i); }
  void AddFace(R<KXTop1Face> const& face);
  void SetFaces(KXTList<R<KXTop1Item>> const& faces);
  /// Every edge of its faces is used by exactly two faces.
  int IsClosed() const;
  void Get3DBox(KXDBox& box) const;
  /// 1 without faces, else 0; records nothing.
  [[nodiscard]] int IsValid(short) const { return _borders.count ? 0 : 1; }
  void GetDescription(KXString& out) const;
};
