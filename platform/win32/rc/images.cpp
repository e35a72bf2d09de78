// BITMAP, ICON and CURSOR: resources read from files.
#include "mrc.h"

namespace mrc {
namespace {

// RT_BITMAP holds a .bmp file without its 14-byte file header.
void ParseBitmap(Compiler& c, const ResName& name) {
  c.SkipMemoryFlags();
  std::string file = c.String();
  std::vector<uint8_t> data = c.ReadFile(file, name.pos);
  if (data.size() < 14 || data[0] != 'B' || data[1] != 'M') throw Error(name.pos, "\"" + file + "\" is not a BMP file");
  data.erase(data.begin(), data.begin() + 14);
  c.Add(2, L"", name, std::move(data));
}

// Icons and cursors keep their whole .ico/.cur file under the group type;
// the loader picks the image it needs from the file's directory.
void ParseIcon(Compiler& c, const ResName& name) {
  c.SkipMemoryFlags();
  std::string file = c.String();
  c.Add(14, L"", name, c.ReadFile(file, name.pos));
}

void ParseCursor(Compiler& c, const ResName& name) {
  c.SkipMemoryFlags();
  std::string file = c.String();
  c.Add(12, L"", name, c.ReadFile(file, name.pos));
}

HandlerRegistration g_bitmap("BITMAP", ParseBitmap);
HandlerRegistration g_icon("ICON", ParseIcon);
HandlerRegistration g_cursor("CURSOR", ParseCursor);

}  // namespace
}  // namespace mrc
