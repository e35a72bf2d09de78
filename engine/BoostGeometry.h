// Boost.Geometry and its R-tree for the engine files in which GCC 12 reports
// -Wmaybe-uninitialized inside the library: removing values from an R-tree
// reinserts the rest through a heap it takes for uninitialised, and the
// overlay of polygons rescales through a factor it takes for uninitialised.
// Both are false reports. The warning is quieted around these includes only,
// so a file includes this header before any other that brings the library.
#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#pragma GCC diagnostic pop
