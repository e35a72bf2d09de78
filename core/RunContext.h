// The run context of one run of the area command: what the run's stages hand
// each other, from the selection sets through the collected curves to the
// engine's element lists. One instance per run, reached through g_Session
// while it lives.
//
// The stages use it strictly one after another (selection on the main
// thread, reading on the reader thread, processing on the processing
// thread, the interactive stage on the main thread), so no member is locked.
#pragma once

#include <arx/acarray.h>
#include <arx/ads.h>
#include <arx/db.h>
#include <arx/ge.h>

#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index/tag.hpp>
#include <boost/multi_index_container.hpp>
#include <boost/thread/thread.hpp>

#include <atomic>
#include <list>
#include <string>

#include "engine/Engine.h"
#include "core/DatabaseServices.h"

// One collected curve: the selected entity it came from and the curve, a
// free copy owned by the container. The reader may also keep an entity of
// another kind whose explode was not applicable; the curve filter removes it.
struct CollectedCurve {
  AcDbObjectId m_SourceId;
  AcDbEntity* m_Curve = nullptr;
};
struct ByCurvePointer {};
struct BySourceId {};
// First view: unique by the curve pointer; second: by the source id, the
// entries of one source in the order they were added.
typedef boost::multi_index_container<
    CollectedCurve,
    boost::multi_index::indexed_by<
        boost::multi_index::ordered_unique<boost::multi_index::tag<ByCurvePointer>,
                                           boost::multi_index::member<CollectedCurve, AcDbEntity*,
                                                                      &CollectedCurve::m_Curve>>,
        boost::multi_index::ordered_non_unique<boost::multi_index::tag<BySourceId>,
                                               boost::multi_index::member<CollectedCurve, AcDbObjectId,
                                                                          &CollectedCurve::m_SourceId>>>>
    CollectedCurves;
typedef CollectedCurves::index<BySourceId>::type CurvesBySource;
// A position in the source-id view; the working-plane lists hold these.
typedef CurvesBySource::iterator CurvePosition;

class CDivData {
 public:
  CDivData();
  ~CDivData();
  CDivData(const CDivData&) = delete;
  CDivData& operator=(const CDivData&) = delete;

  // True when the pick-first set taken by the constructor holds entities.
  bool HasImpliedSelection();
  // Prompts for objects: 100 when a non-empty set was selected, else 700.
  int SelectObjects();
  // Deletes every collected curve and empties the container; returns 100.
  int ClearCollectedCurves();
  // Start the reader (normal priority) and the processing thread (highest
  // priority) on g_Session; both return 100. The reader defines the first
  // (SelectionReader.cpp), the processing driver the second
  // (ProcessingDriver.cpp), so that the run context calls neither.
  int StartReaderThread();
  int StartProcessingThread();

  // The found regions, and the outer outlines shown over them. Loops refer
  // to the elements of m_OpenElements and m_ClosedElements.
  CKvlClosedLoopList m_Loops;
  CKvlClosedLoopList m_OutlineLoops;
  // The transient entities of the hover highlight, owned while listed.
  std::list<AcDbEntity*> m_HoverEntities;
  boost::thread m_ProcessingThread;
  boost::thread m_ReaderThread;
  CollectedCurves m_Curves;
  // The set being read: selected here, or the pick-first set moved over by
  // the reader, which frees it.
  ads_name m_WorkingSet = {0, 0};
  ads_name m_ImpliedSet = {0, 0};
  double m_HighlightWidth = 0.0;
  double m_AppliedHighlightWidth = 0.0;
  AcArray<int> m_Viewports{0, 8};
  std::list<AcDbEntity*> m_OutlineHatches;
  // The groups in which the driver runs the cleanup stages.
  std::list<ElementGroup> m_ElementGroups;
  // The block table record that owns the first selected entity.
  AcDbObjectId m_OwnerBlockId;
  AcDbObjectId m_OutputLayerId;
  AcGePlane m_WorkingPlane;
  // The engine's main element list, and the closed elements that become
  // regions by themselves.
  CKvlElementList m_OpenElements;
  CKvlElementList m_ClosedElements;
  // The layers that were locked when the run started.
  ObjectIdDeque m_LockedLayers;
  // The run's database curves, projected onto the working plane; elements
  // made from them keep their positions. The curves are not owned here.
  RunCurveList m_RunCurveList;
  // The length statistics the tolerances were derived from.
  ToleranceInfo m_ToleranceInfo;

 private:
  // Relocks the layers and erases the temporary block; safe to call twice.
  void RestoreDrawing();
  bool m_DrawingRestored = false;
};

// The keyword callback of the selection prompt: opens the settings sheet or
// the About box and returns null, so the prompt goes on.
resbuf* SelectionKeywordCallback(const wchar_t* keyword);

// Starts `body` on the running context in `member` at the priority (the
// failure text is traced when the priority cannot be set). The reader and
// the processing driver start their threads with it.
void StartRunThread(boost::thread& member, void (*body)(CDivData*), int priority, const wchar_t* failure);
// The debugger's line for a fault that ended a run's thread at its top.
void TraceThreadFault(const char* where, const std::string& fault);

// The run's values. The running context, while it lives: written by its
// constructor and destructor on the host's main thread; read by the reader,
// processing and dialog threads in between.
extern CDivData* g_Session;
// How far the run came, g_ProcessState: set to kProcessReading by the reader
// thread when it starts, to kProcessCurvesRead when it collected curves,
// and to kProcessRegionsFound by the processing thread; read by the
// processing dialog's worker and, after the dialog, by the area command.
constexpr int kProcessReading = 0;
constexpr int kProcessCurvesRead = 1;
constexpr int kProcessRegionsFound = 2;
extern std::atomic<int> g_ProcessState;
// Class names whose entities the reader explodes like polylines, and model
// space of the working database: written by the run context's constructor
// on the host's main thread; read by the reader thread.
extern std::list<std::wstring> g_ExplodeClassNames;
extern AcDbObjectId g_ModelSpaceId;
