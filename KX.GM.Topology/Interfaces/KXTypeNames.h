#pragma once
// The semantic type names that the kernel's items carry and that the
// catalogue's semantic-type services build on.

#include "KXString.h"

/// The name that stands for every type ("Unknown").
extern KXString const KXTypeUnknown;

// The types the kernel gives the faces and edges of the solids it extrudes.
// Constant texts: no start-up order between libraries matters.
inline constexpr char16_t KXTypeBottom[] = u"Bottom";
inline constexpr char16_t KXTypeTop[] = u"Top";
inline constexpr char16_t KXTypeVertical[] = u"Vertical";
inline constexpr char16_t KXTypeHorizontal[] = u"Horizontal";
inline constexpr char16_t KXTypeWall[] = u"Wall";
inline constexpr char16_t KXTypeInvisible[] = u"Invisible";
inline constexpr char16_t KXTypeIntersection[] = u"Intersection";
