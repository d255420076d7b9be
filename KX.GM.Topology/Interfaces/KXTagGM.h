#pragma once
// The element and attribute names of the kernel XML that the topology items
// and the kernel's writers share.

inline constexpr char16_t KXTagGMTitle[] = u"Topology";
inline constexpr char16_t KXTagGMFactory[] = u"GMFactory";
inline constexpr char16_t KXTagGMTopology[] = u"GMTopology";
inline constexpr char16_t KXTagGMGeometry[] = u"GMGeometry";
inline constexpr char16_t KXTagGMParams[] = u"GMParams";
inline constexpr char16_t KXTagGMSolidSet[] = u"GM_SoSet";
inline constexpr char16_t KXTagGMSolid[] = u"GM_So";
inline constexpr char16_t KXTagGMShell[] = u"GM_Sh";
inline constexpr char16_t KXTagGMFace[] = u"GM_Fa";
inline constexpr char16_t KXTagGMWire[] = u"GM_Wi";
inline constexpr char16_t KXTagGMEdge[] = u"GM_Ed";
inline constexpr char16_t KXTagGMVertex[] = u"GM_Vx";
inline constexpr char16_t KXTagGMSemanTypes[] = u"S_Types";
inline constexpr char16_t KXTagGMBorders[] = u"Bords";
inline constexpr char16_t KXTagGMGeomSupp[] = u"GeomSupp";
inline constexpr char16_t KXTagGMGeomReps[] = u"GeomReps";
inline constexpr char16_t KXTagGMType[] = u"Type";
inline constexpr char16_t KXTagGMSupportType[] = u"SuppType";
inline constexpr char16_t KXTagGMOrient[] = u"Orient";
inline constexpr char16_t KXTagGMID[] = u"ID";
inline constexpr char16_t KXTagGMSupportID[] = u"SuppID";
