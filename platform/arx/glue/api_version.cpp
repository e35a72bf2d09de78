// Linked into every module: tells the host which interface version the module
// was built against.
#include <arx/rx.h>
#include <arx/standin.h>

extern "C" __attribute__((visibility("default"))) int acrxGetApiVersion() { return arxsim::kApiVersion; }
