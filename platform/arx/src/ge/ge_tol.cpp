// The geometry library's global tolerance.
#include <arx/ge_tol.h>

AcGeTol AcGeContext::gTol;
