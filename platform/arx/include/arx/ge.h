// The geometry library: points, vectors, matrices, planes, curves.
#pragma once

#include <arx/acarray.h>
#include <arx/ge_circarc2d.h>
#include <arx/ge_circarc3d.h>
#include <arx/ge_curve2d.h>
#include <arx/ge_curvecurveint2d.h>
#include <arx/ge_curve3d.h>
#include <arx/ge_ellipsarc2d.h>
#include <arx/ge_ellipsarc3d.h>
#include <arx/ge_entity.h>
#include <arx/ge_interval.h>
#include <arx/ge_knots.h>
#include <arx/ge_line3d.h>
#include <arx/ge_lineseg2d.h>
#include <arx/ge_matrix2d.h>
#include <arx/ge_matrix3d.h>
#include <arx/ge_nurbcurve2d.h>
#include <arx/ge_nurbcurve3d.h>
#include <arx/ge_plane.h>
#include <arx/ge_point2d.h>
#include <arx/ge_point3d.h>
#include <arx/ge_tol.h>
