// The document manager and its one document: the working drawing.
#include <arx/ap.h>
#include <arx/db.h>

#include "../ed/editor.h"

// Serves a single, lazily created document through a single manager: drawing access is forwarded
// to the host's working database, and text sent to the document joins the editor's typing queue.
ARX_DEFINE_CLASS(AcApDocument, AcRxObject)
ARX_DEFINE_CLASS(AcApDocManager, AcRxObject)

namespace {

AcApDocument& TheDocument() {
  static AcApDocument document;
  return document;
}

}  // namespace

AcDbDatabase* AcApDocument::database() const { return acdbHostApplicationServices()->workingDatabase(); }

const ACHAR* AcApDocument::fileName() const { return L""; }

const ACHAR* AcApDocument::docTitle() const { return L"Drawing1"; }

AcEdInputPointManager* AcApDocument::inputPointManager() const {
  static AcEdInputPointManager manager;
  return &manager;
}

AcApDocument* AcApDocManager::curDocument() const { return &TheDocument(); }

AcApDocument* AcApDocManager::mdiActiveDocument() const { return &TheDocument(); }

Acad::ErrorStatus AcApDocManager::sendStringToExecute(AcApDocument* document, const ACHAR* text, bool, bool, bool) {
  // A null document stands for the only one, while null text or a foreign document is refused
  // before anything is queued. The three flags are ignored.
  if (!text || (document && document != &TheDocument())) return Acad::eInvalidInput;
  arxed::QueueTyping(text);
  return Acad::eOk;
}

AcApDocManager* acDocManagerPtr() {
  static AcApDocManager manager;
  return &manager;
}
