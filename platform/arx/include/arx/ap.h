// Documents: the open drawing, its input point manager, and the command
// line that strings can be sent to.
#pragma once

#include <arx/db_database.h>
#include <arx/ed.h>

// The open drawing. The stand-in has one document; its database is the
// working database.
class AcApDocument : public AcRxObject {
  ARX_DECLARE_CLASS(AcApDocument)
 public:
  AcDbDatabase* database() const;
  // The drawing's file name is not kept: empty.
  const ACHAR* fileName() const;
  const ACHAR* docTitle() const;
  AcEdInputPointManager* inputPointManager() const;
};

class AcApDocManager : public AcRxObject {
  ARX_DECLARE_CLASS(AcApDocManager)
 public:
  AcApDocument* curDocument() const;
  AcApDocument* mdiActiveDocument() const;
  int documentCount() const { return 1; }
  // Queues the string as the user's typing on the document's command line:
  // '\n', '\r' and ' ' end an answer; the ETX character (3) cancels the
  // prompt that waits (or the next one), as Escape does. Works from a window
  // message that the waiting prompt dispatches. eInvalidInput for a null
  // string or another document.
  Acad::ErrorStatus sendStringToExecute(AcApDocument* document, const ACHAR* text, bool activate = true,
                                        bool wrapUpInactiveDoc = false, bool echoString = true);
};

AcApDocManager* acDocManagerPtr();
#define acDocManager acDocManagerPtr()

inline AcApDocument* curDoc() { return acDocManagerPtr()->curDocument(); }
