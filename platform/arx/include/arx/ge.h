// The geometry library: points, vectors, matrices, planes, curves.
#pragma once

#include <arx/ge_tol.h>
