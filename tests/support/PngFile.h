// A PNG file that a test wrote, read back as plain pixels (for the tests
// that link cairo).
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct Png {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// An empty picture when the file cannot be read.
inline Png LoadPng(const std::string& path) {
  Png p;
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    p.width = cairo_image_surface_get_width(s);
    p.height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s) / 4;
    const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s));
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) p.pixels.push_back(data[static_cast<size_t>(y) * stride + x] & 0xFFFFFF);
  }
  cairo_surface_destroy(s);
  return p;
}

}  // namespace testsupport
