// Colours: the standard colour-index palette, and transparency.
#include <arx/cm_color.h>

#include <algorithm>
#include <cmath>

namespace {

// The palette: 1..9 named colours; 10..249 in 24 hues of 15 degrees, each
// with five values (255, 165, 127, 76, 38) in a full and a half-saturated
// shade; 250..255 greys.
Adesk::UInt32 PaletteRGB(int index) {
  static const Adesk::UInt32 named[10] = {0xFFFFFF, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                          0x0000FF, 0xFF00FF, 0xFFFFFF, 0x808080, 0xC0C0C0};
  // Index 0 and anything past 255 have no palette entry and come out white.
  if (index <= 0 || index > 255) return 0xFFFFFF;
  if (index < 10) return named[index];
  if (index >= 250) {
    static const int greys[6] = {51, 91, 132, 173, 214, 255};
    Adesk::UInt32 g = static_cast<Adesk::UInt32>(greys[index - 250]);
    return (g << 16) | (g << 8) | g;
  }
  static const double values[5] = {255, 165, 127, 76, 38};
  // The tens pick the hue and the last digit the shade. Index 31 gives hue (3 - 1) * 15 = 30 and
  // shade 1, so high is 255 and low is 127.
  double hue = (index / 10 - 1) * 15.0;
  int shade = index % 10;
  double high = values[shade / 2];
  // Odd shades raise the floor to half the peak, which halves the saturation; even shades let the
  // weakest channel drop to 0.
  double low = (shade % 2) ? std::floor(high / 2.0) : 0.0;
  // One curve serves all three channels, each reading it 120 degrees further on. Adding 360 first
  // keeps fmod's argument positive, since hue - 240 can be as low as -240. For index 31 the
  // factors are 1, 0.5 and 0, giving (255, 191, 127).
  auto channel = [&](double h) {
    h = std::fmod(h + 360.0, 360.0);
    double f;
    if (h < 60) f = 1.0;
    else if (h < 120) f = (120 - h) / 60.0;
    else if (h < 240) f = 0.0;
    else if (h < 300) f = (h - 240) / 60.0;
    else f = 1.0;
    return static_cast<Adesk::UInt32>(std::lround(low + (high - low) * f));
  };
  return (channel(hue) << 16) | (channel(hue - 120) << 8) | channel(hue - 240);
}

}  // namespace

Adesk::UInt32 AcCmEntityColor::lookUpRGB(Adesk::UInt8 colorIndex) { return PaletteRGB(colorIndex); }

Adesk::UInt8 AcCmEntityColor::lookUpACI(Adesk::UInt8 red, Adesk::UInt8 green, Adesk::UInt8 blue) {
  int best = 1;
  long bestDistance = -1;
  // The counter is an int because an 8-bit one would wrap before reaching 256 and the loop would
  // never end. Starting at 1 keeps 0, which means by-block, out of the results.
  for (int i = 1; i < 256; ++i) {
    Adesk::UInt32 c = PaletteRGB(i);
    long dr = static_cast<long>((c >> 16) & 0xFF) - red;
    long dg = static_cast<long>((c >> 8) & 0xFF) - green;
    long db = static_cast<long>(c & 0xFF) - blue;
    long d = dr * dr + dg * dg + db * db;
    // The strict comparison lets the lowest index win a tie: pure red gives 1 although 10 is the
    // same colour. A negative distance marks that nothing has been compared yet.
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return static_cast<Adesk::UInt8>(best);
}

Acad::ErrorStatus AcCmColor::setColorMethod(AcCmEntityColor::ColorMethod method) {
  switch (method) {
    // These two go through their setters so that the index takes its matching value, 256 or 0; the
    // methods below change only m_Method.
    case AcCmEntityColor::kByLayer: return setByLayer();
    case AcCmEntityColor::kByBlock: return setByBlock();
    case AcCmEntityColor::kByACI:
    case AcCmEntityColor::kByColor:
    case AcCmEntityColor::kNone:
      m_Method = method;
      return Acad::eOk;
    default: return Acad::eInvalidInput;
  }
}

Acad::ErrorStatus AcCmColor::setByLayer() {
  m_Method = AcCmEntityColor::kByLayer;
  m_Index = 256;
  return Acad::eOk;
}

Acad::ErrorStatus AcCmColor::setByBlock() {
  m_Method = AcCmEntityColor::kByBlock;
  m_Index = 0;
  return Acad::eOk;
}

Acad::ErrorStatus AcCmColor::setColorIndex(Adesk::UInt16 colorIndex) {
  if (colorIndex == 256) return setByLayer();
  if (colorIndex == 0) return setByBlock();
  // Checked before any member is written, so a refused index leaves the colour as it was.
  if (colorIndex > 255) return Acad::eInvalidInput;
  m_Method = AcCmEntityColor::kByACI;
  m_Index = colorIndex;
  return Acad::eOk;
}

Acad::ErrorStatus AcCmColor::setRGB(Adesk::UInt8 red, Adesk::UInt8 green, Adesk::UInt8 blue) {
  m_Method = AcCmEntityColor::kByColor;
  m_RGB = (static_cast<Adesk::UInt32>(red) << 16) | (static_cast<Adesk::UInt32>(green) << 8) | blue;
  // The nearest palette entry is stored as well, so colorIndex() has an answer for a true colour.
  m_Index = AcCmEntityColor::lookUpACI(red, green, blue);
  return Acad::eOk;
}

Adesk::UInt16 AcCmColor::colorIndex() const { return m_Index; }

Adesk::UInt32 AcCmColor::getRGB() const {
  if (m_Method == AcCmEntityColor::kByColor) return m_RGB;
  // By-layer's 256 does not fit in the 8-bit parameter, so it is replaced by 7, which is white;
  // by-block's 0 also ends up white through the palette's fallback.
  return AcCmEntityColor::lookUpRGB(static_cast<Adesk::UInt8>(m_Index > 255 ? 7 : m_Index));
}

Adesk::UInt8 AcCmColor::red() const { return static_cast<Adesk::UInt8>((getRGB() >> 16) & 0xFF); }
Adesk::UInt8 AcCmColor::green() const { return static_cast<Adesk::UInt8>((getRGB() >> 8) & 0xFF); }
Adesk::UInt8 AcCmColor::blue() const { return static_cast<Adesk::UInt8>(getRGB() & 0xFF); }

bool AcCmColor::operator==(const AcCmColor& other) const {
  if (m_Method != other.m_Method) return false;
  // Only the value that the method uses is compared, so an RGB left over from an earlier setRGB
  // does not make two indexed colours differ.
  if (m_Method == AcCmEntityColor::kByColor) return m_RGB == other.m_RGB;
  return m_Index == other.m_Index;
}

void AcCmTransparency::setAlphaPercent(double alphaPercent) {
  // The argument is a fraction from 0 to 1, despite its name: 0.5 becomes 127.5 and rounds to 128,
  // while 50 is clamped to 1 and gives 255. NaN and infinities also give 255.
  double clamped = std::isfinite(alphaPercent) ? std::min(1.0, std::max(0.0, alphaPercent)) : 1.0;
  setAlpha(static_cast<Adesk::UInt8>(std::lround(clamped * 255.0)));
}
