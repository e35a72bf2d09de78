// Colours and transparency of entities and layers.
#pragma once

#include <arx/rx.h>

class AcCmEntityColor {
 public:
  enum ColorMethod : Adesk::UInt8 {
    kByLayer = 0xC0,
    kByBlock = 0xC1,
    kByColor = 0xC2,
    kByACI = 0xC3,
    kByPen = 0xC4,
    kForeground = 0xC5,
    kLayerOff = 0xC6,
    kLayerFrozen = 0xC7,
    kNone = 0xC8,
  };
  enum ACIcolorMethod : Adesk::UInt16 {
    kACIbyBlock = 0,
    kACIforeground = 7,
    kACIbyLayer = 256,
    kACIclear = 0,
    kACIRed = 1,
    kACIYellow = 2,
    kACIGreen = 3,
    kACICyan = 4,
    kACIBlue = 5,
    kACIMagenta = 6,
    kACIWhite = 7,
    kACIStandard = 7,
    kACImax = 255,
    kACInone = 257,
  };
  // The RGB value of a colour index of the standard palette, packed as
  // 0x00RRGGBB; index 0 and 256 (by block, by layer) give white.
  static Adesk::UInt32 lookUpRGB(Adesk::UInt8 colorIndex);
  // The index of the palette colour nearest to an RGB value (1..255).
  static Adesk::UInt8 lookUpACI(Adesk::UInt8 red, Adesk::UInt8 green, Adesk::UInt8 blue);
};

// A colour: by layer (the default), by block, a colour index or an RGB value.
class AcCmColor {
 public:
  AcCmColor() = default;

  AcCmEntityColor::ColorMethod colorMethod() const { return m_Method; }
  Acad::ErrorStatus setColorMethod(AcCmEntityColor::ColorMethod method);

  bool isByLayer() const { return m_Method == AcCmEntityColor::kByLayer; }
  bool isByBlock() const { return m_Method == AcCmEntityColor::kByBlock; }
  bool isByColor() const { return m_Method == AcCmEntityColor::kByColor; }
  bool isByACI() const { return m_Method == AcCmEntityColor::kByACI; }
  bool isForeground() const { return m_Method == AcCmEntityColor::kByACI && m_Index == 7; }
  bool isNone() const { return m_Method == AcCmEntityColor::kNone; }

  Acad::ErrorStatus setByLayer();
  Acad::ErrorStatus setByBlock();
  Acad::ErrorStatus setForeground() { return setColorIndex(7); }
  // 0 is by block, 256 by layer, 1..255 a palette colour; anything else is
  // refused with eInvalidInput.
  Acad::ErrorStatus setColorIndex(Adesk::UInt16 colorIndex);
  Acad::ErrorStatus setRGB(Adesk::UInt8 red, Adesk::UInt8 green, Adesk::UInt8 blue);
  Acad::ErrorStatus setRed(Adesk::UInt8 red) { return setRGB(red, green(), blue()); }
  Acad::ErrorStatus setGreen(Adesk::UInt8 green) { return setRGB(red(), green, blue()); }
  Acad::ErrorStatus setBlue(Adesk::UInt8 blue) { return setRGB(red(), green(), blue); }

  // The colour index: 256 by layer, 0 by block, the index of an index
  // colour, the nearest palette index of an RGB colour.
  Adesk::UInt16 colorIndex() const;
  // The RGB value: the set one, or the palette's value of an index colour.
  Adesk::UInt8 red() const;
  Adesk::UInt8 green() const;
  Adesk::UInt8 blue() const;
  Adesk::UInt32 getRGB() const;

  bool operator==(const AcCmColor& other) const;
  bool operator!=(const AcCmColor& other) const { return !(*this == other); }

 private:
  AcCmEntityColor::ColorMethod m_Method = AcCmEntityColor::kByLayer;
  Adesk::UInt16 m_Index = 256;
  Adesk::UInt32 m_RGB = 0;
};

// Transparency by layer (the default), by block, or an alpha value.
class AcCmTransparency {
 public:
  enum transparencyMethod { kByLayer = 0, kByBlock, kByAlpha, kErrorValue };

  AcCmTransparency() = default;
  explicit AcCmTransparency(Adesk::UInt8 alpha) { setAlpha(alpha); }
  explicit AcCmTransparency(double alphaPercent) { setAlphaPercent(alphaPercent); }

  transparencyMethod method() const { return m_Method; }
  void setMethod(transparencyMethod method) { m_Method = method; }
  bool isByLayer() const { return m_Method == kByLayer; }
  bool isByBlock() const { return m_Method == kByBlock; }
  bool isByAlpha() const { return m_Method == kByAlpha; }
  bool isClear() const { return m_Method == kByAlpha && m_Alpha == 0; }
  bool isSolid() const { return m_Method == kByAlpha && m_Alpha == 255; }

  // Alpha 0 is clear, 255 opaque.
  void setAlpha(Adesk::UInt8 alpha) {
    m_Method = kByAlpha;
    m_Alpha = alpha;
  }
  Adesk::UInt8 alpha() const { return m_Alpha; }
  // 0.0 clear .. 1.0 opaque; values outside are clamped.
  void setAlphaPercent(double alphaPercent);
  double alphaPercent() const { return m_Alpha / 255.0; }

  bool operator==(const AcCmTransparency& other) const {
    return m_Method == other.m_Method && (m_Method != kByAlpha || m_Alpha == other.m_Alpha);
  }
  bool operator!=(const AcCmTransparency& other) const { return !(*this == other); }

 private:
  transparencyMethod m_Method = kByLayer;
  Adesk::UInt8 m_Alpha = 255;
};
