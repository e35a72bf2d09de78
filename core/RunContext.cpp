/*
 * Sets up the state that a run's stages share, fills it from the selection prompt and takes it
 * apart again. The constructor publishes the context in g_Session and unlocks the locked layers,
 * and SelectObjects puts the user's choice into m_WorkingSet. StartRunThread hands g_Session to a
 * worker, so a context must exist before a thread is started. A selection-set name of two zeros
 * stands for no set.
 */
#include "core/RunContext.h"

#include <arx/ed.h>
#include <win32/base.h>
#include <win32/user.h>

#include <boost/bind/bind.hpp>
#include <boost/format.hpp>

#include <vector>

#include "core/AppContext.h"
#include "core/BlockReader.h"
#include "common/KvlException.h"
#include "core/MessageBoxes.h"
#include "core/MessageIds.h"
#include "core/DialogHandOver.h"
#include "core/SettingsFile.h"

CDivData* g_Session = nullptr;
std::atomic<int> g_ProcessState{kProcessReading};
std::list<std::wstring> g_ExplodeClassNames;
AcDbObjectId g_ModelSpaceId;

namespace {

const wchar_t* const kTempBlockName = L"Kvl_Tmp_Btr_1";

// Vertical-application objects and proxies, exploded like polylines.
const wchar_t* const kExplodeClassNames[] = {L"AeccDbLotLine",   L"AeccDbFeatureLine", L"AeccDbAlignment",
                                             L"AeccDbSurfaceTin", L"AcmPartList",       L"AmgStdPart",
                                             L"AcDbZombieEntity"};

bool IsNullName(const ads_name name) { return name[0] == 0 && name[1] == 0; }

// The search goes on behind the inserted text, so a replacement that contains `what` is not
// replaced again: "a" to "aa" turns "ab" into "aab" and ends. `what` must not be empty, or the
// loop would not end.
void ReplaceAll(std::wstring& text, const std::wstring& what, const std::wstring& with) {
  for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}


}  // namespace

CDivData::CDivData() {
  AcDbDatabase* database = acdbHostApplicationServices()->workingDatabase();
  g_ModelSpaceId = LookupBlockRecord(ACDB_MODEL_SPACE, database);
  GetTempBlockRecord(kTempBlockName);
  g_Session = this;
  g_CancelRequested = false;
  // When the call fails there is no set to own; the zeroed name keeps the destructor from freeing
  // one.
  if (acedSSGet(L"_I", nullptr, nullptr, nullptr, m_ImpliedSet) != RTNORM) {
    m_ImpliedSet[0] = 0;
    m_ImpliedSet[1] = 0;
  }
  g_ExplodeClassNames.assign(std::begin(kExplodeClassNames), std::end(kExplodeClassNames));
  // The list is taken before the unlocking, while the locks can still be seen; RestoreDrawing
  // relocks from it.
  SaveLockedLayers(m_LockedLayers);
  SetLayersLocked(m_LockedLayers, false);
}

CDivData::~CDivData() {
  // The loops name elements, so they go first.
  m_Loops.clear();
  m_OutlineLoops.clear();
  RestoreDrawing();
  m_ElementGroups.clear();
  DeleteElements(m_OpenElements);
  DeleteElements(m_ClosedElements);
  ClearCollectedCurves();
  for (AcDbEntity* entity : m_HoverEntities) delete entity;
  m_HoverEntities.clear();
  for (AcDbEntity* entity : m_OutlineHatches) delete entity;
  m_OutlineHatches.clear();
  // The reader zeroes a name once it has moved or freed the set, so no set is freed twice here.
  if (!IsNullName(m_WorkingSet)) acedSSFree(m_WorkingSet);
  if (!IsNullName(m_ImpliedSet)) acedSSFree(m_ImpliedSet);
  if (g_Session == this) g_Session = nullptr;
}

void CDivData::RestoreDrawing() {
  if (m_DrawingRestored) return;
  m_DrawingRestored = true;
  DeleteTempBlockRecord(true);
  SetLayersLocked(m_LockedLayers, true);
  m_LockedLayers.clear();
}

bool CDivData::HasImpliedSelection() {
  Adesk::Int32 length = 0;
  if (acedSSLength(m_ImpliedSet, &length) != RTNORM) length = 0;
  return length != 0;
}

int CDivData::ClearCollectedCurves() {
  // The container orders by pointer value and source id, not by the entity's contents, so the
  // entities may go before their entries.
  for (const CollectedCurve& entry : m_Curves) delete entry.m_Curve;
  m_Curves.clear();
  return kStatusOk;
}

int CDivData::SelectObjects() {
  m_Loops.clear();
  m_OutlineLoops.clear();
  DeleteElements(m_OpenElements);
  DeleteElements(m_ClosedElements);
  ClearCollectedCurves();

  AcEdSSGetKwordCallback saved = nullptr;
  acedSSGetKwordCallbackPtr(&saved);
  acedSSSetKwordCallbackPtr(&SelectionKeywordCallback);

  std::wstring prompt = GetText(kMsgSelectObjectsPrompt);
  ReplaceAll(prompt, L"$d1", GetText(kMsgKeywordSettings));
  ReplaceAll(prompt, L"$d2", GetText(kMsgKeywordAbout));
  const std::wstring keywords = GetText(kMsgSelectionKeywords);
  OutputDebugStringW((boost::wformat(L"Key: %s, Prompt: %s ") % keywords % prompt).str().c_str());

  const ACHAR* prompts[2] = {prompt.c_str(), L""};
  // Zeroing after the free keeps a failed prompt from leaving the name of a freed set behind.
  if (!IsNullName(m_WorkingSet)) acedSSFree(m_WorkingSet);
  m_WorkingSet[0] = 0;
  m_WorkingSet[1] = 0;
  const int status = acedSSGet(L"_:$:K", prompts, keywords.c_str(), nullptr, m_WorkingSet);
  int result = kStatusFailed;
  if (status == RTNORM) {
    Adesk::Int32 length = 0;
    if (acedSSLength(m_WorkingSet, &length) != RTNORM) length = 0;
    if (length > 0) result = kStatusOk;
  } else {
    OutputDebugStringW((boost::wformat(L"SSret: %d") % status).str().c_str());
  }
  acedSSSetKwordCallbackPtr(saved);
  return result;
}

resbuf* SelectionKeywordCallback(const wchar_t* keyword) {
  const std::wstring typed = keyword ? keyword : L"";
  if (NamesEqualNoCase(typed, L"SEttings")) {
    std::vector<wchar_t> title;
    GetTextVector(title, kMsgProgramSettings);
    SettingsRecord chosen;
    // The globals are checked after the sheet has closed: with either of them null, the chosen
    // values are dropped.
    if (RunSettingsSheet(title.data(), adsw_acadMainWnd(), GetActiveWindow(), chosen) && g_pSettings &&
        g_pAppContext) {
      g_pSettings->CopyFrom(chosen);
      SaveSettingsEverywhere(*g_pSettings, *g_pAppContext);
    }
  }
  if (NamesEqualNoCase(typed, L"ABout")) ShowAboutBox(adsw_acadMainWnd());
  return nullptr;
}

// The thread gets the value g_Session has at this call. It may run before `member` holds its
// handle and before the priority is set, so `body` must not count on either.
void StartRunThread(boost::thread& member, void (*body)(CDivData*), int priority, const wchar_t* failure) {
  boost::thread started(boost::bind(body, g_Session));
  member.swap(started);
  if (!SetThreadPriority(member.native_handle(), priority)) OutputDebugStringW(failure);
}

void TraceThreadFault(const char* where, const std::string& fault) {
  // The fault goes in as a character pointer because a wide stream can print narrow characters
  // that way, but not a std::string.
  OutputDebugStringW((boost::wformat(L"\n%s ended on an unexpected error: %s") % where % fault.c_str()).str().c_str());
}
