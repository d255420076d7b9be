#pragma once
// KXSTLParser: the reader of ASCII STL files. A file becomes one geometry
// with a light grey material, referenced from the caller's group; its
// coordinates are taken as they are. Corners are welded per facet normal:
// facets that share a corner and have the same normal share its vertex.
//
// The text is read line by line: "solid" with an optional name, then facets
// ("facet normal NX NY NZ", "outer loop", three "vertex X Y Z", "endloop",
// "endfacet"), then "endsolid" with an optional name. Keywords and numbers
// may be indented and separated by runs of blanks. Binary STL is recognised
// (a zero byte in the first line, or a size of 84 + 50 n bytes for the n
// triangles its header announces) and refused. Lines are read up to 4,096
// bytes; the rest of a longer one is skipped. Blank lines are skipped.

#include "KX3DGroup.h"
#include "KXObject.h"
#include "KXType.h"

class KXStream;

class KXSTLParser : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// Reads the stream and appends one reference to the new geometry to the
  /// group, whose sphere is then recomputed: 0, or 1 with the group
  /// unchanged and "Parse.SyntaxError" (the line's number) for a line out of
  /// place, "SplitLine.SyntaxError" (the text) for too few numbers,
  /// "Parse.Unsupported" for a binary file, "ReadLine.EndOfFile" (the last
  /// line's number) when the file ends before "endsolid", the stream's
  /// error, or
  /// "Set.TooManyVertices" from the geometry.
  [[nodiscard]] static int Parse(KXStream& stream, KX3DGroup& group);

  /// Points tokens[0 .. count - 1] at the first count words of the text
  /// (words end at a blank, a tab or the end; runs of them separate words):
  /// 0, or 1 with "SplitLine.SyntaxError" (the text) when the text has
  /// fewer words.
  [[nodiscard]] static int SplitLine(char const* text, char const** tokens, int count);
};
