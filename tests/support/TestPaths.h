// Where the tests find the source tree and the build products.
#pragma once

#include <cstdlib>
#include <string>

namespace testpaths {

inline std::string SourceDir() {
  const char* v = std::getenv("MRVT_SOURCE_DIR");
  return v ? v : MRVT_FALLBACK_SOURCE_DIR;
}

inline std::string BinaryDir() {
  const char* v = std::getenv("MRVT_BINARY_DIR");
  return v ? v : MRVT_FALLBACK_BINARY_DIR;
}

inline std::string Bin(const std::string& name) { return BinaryDir() + "/bin/" + name; }
inline std::string Lib(const std::string& name) { return BinaryDir() + "/lib/" + name; }

}  // namespace testpaths
