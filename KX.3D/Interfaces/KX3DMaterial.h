#pragma once
// KX3DMaterial: how a surface looks. A diffuse colour given as hue,
// saturation and lightness with an opacity; reflection, emission, roughness
// and bump strength; up to four textures (colour, normal map, reflection
// map, light map) with the operators that place the colour texture (first
// texture coordinate set) and the light map (second set).
//
// Materials are shared by many objects and owned outside the scene graph
// (by the document or the loader that made them). A material owns the
// textures in its slots; materials that show one image hold separate
// textures over one shared data stream. Its name is not a field: the
// formats keep names in dictionaries of their own.

#include "KX3DTexture.h"
#include "KX3DTextureOperator.h"
#include "KXChangeLog.h"
#include "KXObject.h"
#include "KXType.h"
#include "KXUIColor.h"

class KX3DMaterial : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// Bits of flags.
  enum Flag : KXUInteger {
    ShadowLightMap = 1,  // the light map holds shadows
  };

  /// Black (lightness 0), opaque, bump strength 1, no textures.
  KX3DMaterial() = default;
  /// Copies would delete the textures twice: use Copy or Duplicate.
  KX3DMaterial(KX3DMaterial const&) = delete;
  KX3DMaterial& operator=(KX3DMaterial const&) = delete;
  /// Deletes the textures in the four slots.
  ~KX3DMaterial() override;

  /// The diffuse colour: hue, saturation, lightness diffusion and alpha
  /// opacity (KXUIColor::FromHSL).
  KXUIColor GetDiffuseColor() const { return KXUIColor::FromHSL(opacity, hue, saturation, diffusion); }
  /// Copies this material into the target (nothing for a null target or
  /// this material itself): the scalar values and flags, both texture
  /// operators, and in each slot a duplicate of this material's texture (the
  /// target's former textures are deleted; slots this material leaves empty
  /// end empty).
  void Copy(R<KX3DMaterial> const& target) const;
  /// A new material, owned by the caller, made as a copy of this one.
  R<KX3DMaterial> Duplicate() const;

  /// Hue of the diffuse colour, in degrees.
  KXFloat hue = 0;
  /// Saturation of the diffuse colour, 0 to 1.
  KXFloat saturation = 0;
  /// Lightness of the diffuse colour, 0 to 1.
  KXFloat diffusion = 0;
  /// Light emitted by the surface.
  KXFloat emissive = 0;
  /// Amount of environment reflection.
  KXFloat reflection = 0;
  /// Alpha of the surface, 1 opaque; 0 or less also makes it unpickable.
  KXFloat opacity = 1;
  KXFloat roughness = 0;
  /// Places the colour texture.
  KX3DTextureOperator textureOperator;
  /// Colour texture, owned.
  R<KX3DTexture> texture;
  /// Normal (bump) map, owned.
  R<KX3DTexture> normalMap;
  /// Reflection map, owned.
  R<KX3DTexture> reflectionMap;
  /// Places the light map.
  KX3DTextureOperator lightMapOperator;
  /// Light map, owned.
  R<KX3DTexture> lightMap;
  /// Strength of the normal map.
  KXFloat bumpIntensity = 1;
  KXUInteger flags = 0;
};

/// The undo record of a material's eight scalar values: one "Material"
/// element with the attributes "_hue", "_saturation", "_diffusion",
/// "_reflection", "_opacity", "_roughness", "_emissive" and
/// "_bumpIntensity", in that order. Textures, operators and flags are not
/// part of it.
class KX3DMaterial_CL : public KXChangeLogItem {
 public:
  explicit KX3DMaterial_CL(KXString const& className) : KXChangeLogItem(className) {}

  /// Writes the eight values: 0.
  [[nodiscard]] int SaveXML(R<KXObject> const& object, KXXmlDom& element) override;
  /// Reads the eight values back (a missing attribute reads as 0) and
  /// announces the material (KX3DEvents::ModifiedMaterial): 0.
  [[nodiscard]] int RollbackXML(KXXmlDom const& element, R<KXObject> const& object) override;
  /// A new material with the defaults: 0.
  [[nodiscard]] int Instanciate(KXObject*& object) override;
};
