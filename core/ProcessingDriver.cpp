#include "core/ProcessingDriver.h"

#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/AppContext.h"
#include "core/MessageBoxes.h"
#include "core/WorkingPlane.h"
#include "common/Settings.h"
#include "engine/Engine.h"

const wchar_t* const kEngineFaultCode = L"Internal Error #757";
const wchar_t* const kOutOfMemoryCode = L"Internal Error #758";
const wchar_t* const kUnexpectedFaultCode = L"Internal Error #759";

namespace {


bool IsCancel(const kvl_exception& e) { return KvlErrorCode(e) == CancelledByUser; }
bool IsEngineFault(const kvl_exception& e) { return KvlErrorCode(e) == KvlInternalEngineError; }

// Replaces every spline that crosses itself by its pieces, which keep the
// spline's source entity. The entries are replaced after the walk, so the
// walk meets neither a removed entry nor a piece.
void SplitSelfIntersectingSplines(CDivData& run) {
  auto& bySource = run.m_Curves.get<BySourceId>();
  std::vector<decltype(bySource.begin())> marked;
  std::vector<std::pair<AcDbObjectId, std::unique_ptr<AcDbEntity>>> noted;
  for (auto it = bySource.begin(); it != bySource.end(); ++it) {
    if (!it->m_Curve || !it->m_Curve->isKindOf(AcDbSpline::desc())) continue;
    std::list<AcRxObject*> pieces;
    SplitSelfIntersectingSpline(it->m_Curve, pieces);
    std::vector<std::unique_ptr<AcRxObject>> owned;
    owned.reserve(pieces.size());
    for (AcRxObject* piece : pieces) owned.emplace_back(piece);
    if (owned.empty()) continue;
    marked.push_back(it);
    for (std::unique_ptr<AcRxObject>& piece : owned) {
      if (AcDbCurve* curve = AcDbCurve::cast(piece.get())) {
        noted.emplace_back(it->m_SourceId, std::unique_ptr<AcDbEntity>(curve));
        piece.release();
      }
    }
  }
  for (auto it : marked) {
    delete it->m_Curve;
    bySource.erase(it);
  }
  for (auto& entry : noted) {
    if (run.m_Curves.insert(CollectedCurve{entry.first, entry.second.get()}).second) entry.second.release();
  }
}

// What a run that ends early leaves: no regions, no elements, no curves.
void DiscardResults(CDivData& run) {
  run.m_Loops.clear();
  run.m_OutlineLoops.clear();
  run.m_ElementGroups.clear();
  DeleteElements(run.m_OpenElements);
  DeleteElements(run.m_ClosedElements);
  run.m_RunCurveList.clear();
  run.ClearCollectedCurves();
}

int RunSteps(CDivData& run) {
  SplitSelfIntersectingSplines(run);
  FilterCollectedCurves(run);
  AcGePlane plane;
  CurvePositionList work;
  if (!ChooseWorkingPlane(run, plane, work)) {
    run.ClearCollectedCurves();
    ShowAreaNotFound();
    return kStatusFailed;
  }
  run.m_RunCurveList.clear();
  ProjectCurvesToWorkingPlane(run, plane, work, run.m_RunCurveList);

  if (SetupTolerances(run.m_ToleranceInfo, run.m_RunCurveList, &SettingsInForce()) != kStatusOk)
    ShowWarningBox(L"Critical FUZZ error.");

  try {
    ConvertCurvesToElements(run.m_RunCurveList, run.m_OpenElements);
    RunGroupStages(run.m_OpenElements, run.m_ClosedElements, run.m_ElementGroups);
  } catch (const kvl_exception& e) {
    if (IsCancel(e) || IsEngineFault(e)) throw;
    // Any other code: the groups worked so far are back in the run's lists
    // and the run goes on with them.
    run.m_ElementGroups.clear();
  }
  SplitCircles(run.m_OpenElements, run.m_ClosedElements);

  run.m_Loops.clear();
  AddClosedElementLoops(run.m_ClosedElements, run.m_Loops);
  // The elements stop asking the database curves, so the run's copies of
  // the curves are freed here rather than at the end of the run.
  ReleaseElementSources(run.m_OpenElements, run.m_ClosedElements);
  run.m_RunCurveList.clear();
  run.ClearCollectedCurves();

  try {
    TraceRegions(run.m_OpenElements, run.m_Loops, run.m_OutlineLoops);
    FilterRegions(run.m_Loops, SettingsInForce().m_IslandDetection > 0);
    DropUnusedElements(run.m_OpenElements, run.m_ClosedElements, run.m_Loops, run.m_OutlineLoops);
    if (run.m_Loops.empty()) ShowAreaNotFound();
  } catch (const kvl_exception& e) {
    if (IsCancel(e) || IsEngineFault(e)) throw;
  }

  if (!run.m_Loops.empty()) g_ProcessState = kProcessRegionsFound;
  run.ClearCollectedCurves();
  return kStatusOk;
}

void EndWithFault(CDivData& run, const wchar_t* code) {
  DiscardResults(run);
  try {
    ShowWarningBox(code);
  } catch (...) {
    // Memory may be short still: the run has ended without regions either
    // way, and nothing may leave the processing thread.
  }
}

}  // namespace

int RunProcessing(CDivData& run) {
  try {
    return RunSteps(run);
  } catch (const kvl_exception& e) {
    if (IsCancel(e)) {
      DiscardResults(run);
      EngineTrace("\nTHROW 2\n");
    } else {
      EndWithFault(run, kEngineFaultCode);
    }
  } catch (const std::bad_alloc&) {
    EndWithFault(run, kOutOfMemoryCode);
  } catch (...) {
    EndWithFault(run, kUnexpectedFaultCode);
  }
  return kStatusOk;
}

void ProcessingThreadProc(CDivData* context) {
  if (!context) return;
  EndAtThreadTop([context] { return RunProcessing(*context); }, kStatusFailed, [context](const std::string& fault) {
    TraceThreadFault("Processing thread", fault);
    context->ClearCollectedCurves();
  });
  Sleep(100);
}

int CDivData::StartProcessingThread() {
  StartRunThread(m_ProcessingThread, &ProcessingThreadProc, THREAD_PRIORITY_HIGHEST, L"\nTHREAD_ERROR 1");
  return kStatusOk;
}
