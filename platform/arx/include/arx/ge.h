// The geometry library: points, vectors, matrices, planes, curves.
#pragma once

#include <arx/acarray.h>
#include <arx/ge_interval.h>
#include <arx/ge_knots.h>
#include <arx/ge_matrix2d.h>
#include <arx/ge_matrix3d.h>
#include <arx/ge_plane.h>
#include <arx/ge_point2d.h>
#include <arx/ge_point3d.h>
#include <arx/ge_tol.h>
