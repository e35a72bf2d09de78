// Host application services.
#include <arx/db_host.h>
#include <arx/standin.h>

#include <atomic>

namespace {
std::atomic<LCID> g_languageId{0x409};
}

ARX_DEFINE_CLASS(AcDbHostApplicationServices, AcRxObject)

LCID AcDbHostApplicationServices::productLanguageId() const { return g_languageId.load(); }

AcDbHostApplicationServices* acdbHostApplicationServices() {
  static AcDbHostApplicationServices* services = new AcDbHostApplicationServices;
  return services;
}

namespace arxsim {
void SetProductLanguageId(LCID id) { g_languageId = id; }
}  // namespace arxsim
