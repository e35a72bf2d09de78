// The host application's services as the database sees them.
#pragma once

#include <arx/rx.h>

class AcDbHostApplicationServices : public AcRxObject {
  ARX_DECLARE_CLASS(AcDbHostApplicationServices)
 public:
  // The language of the host product, as a Windows LCID (0x409 English).
  LCID productLanguageId() const;
};

AcDbHostApplicationServices* acdbHostApplicationServices();
