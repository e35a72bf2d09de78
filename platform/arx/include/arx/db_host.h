// The host application's services as the database sees them.
#pragma once

#include <arx/rx.h>

class AcDbDatabase;

class AcDbHostApplicationServices : public AcRxObject {
  ARX_DECLARE_CLASS(AcDbHostApplicationServices)
 public:
  // The language of the host product, as a Windows LCID (0x409 English).
  LCID productLanguageId() const;
  // The drawing the host works on: the drawing it opened, or an empty one.
  AcDbDatabase* workingDatabase() const;
  void setWorkingDatabase(AcDbDatabase* database);
};

AcDbHostApplicationServices* acdbHostApplicationServices();
