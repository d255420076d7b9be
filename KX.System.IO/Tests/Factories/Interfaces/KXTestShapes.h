#pragma once
// The classes of the test factory table (factories-test.xml); KXTestHexagon
// is left undefined, so its row stays out of the registry.

#include "KXObject.h"
#include "KXString.h"

class KXTestShape : public KXObject {
 public:
  virtual char const* Name() const = 0;
};

class KXTestSquare : public KXTestShape {
 public:
  char const* Name() const override { return "KXTestSquare"; }
};

class KXTestCircle : public KXTestShape {
 public:
  char const* Name() const override { return "KXTestCircle"; }
};

class KXTestTriangle : public KXTestShape {
 public:
  char const* Name() const override { return "KXTestTriangle"; }
};

class KXTestLabel : public KXObject {
 public:
  explicit KXTestLabel(KXString const& text) : _text(text) {}
  KXString const& GetText() const { return _text; }

 private:
  KXString _text;
};

class KXTestTitle : public KXTestLabel {
 public:
  using KXTestLabel::KXTestLabel;
};
