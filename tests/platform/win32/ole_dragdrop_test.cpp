// OLE drag and drop driven by the host's input: a drag from one window to
// another ends in Drop, one that ends over nothing or over a target that
// refuses ends in DragLeave, Escape cancels; every COM object's references
// come back to 0, and input queued all at once drives a drag as it would one
// by one. And the COM helpers: registration errors, the drag-image service
// (missing unless a test turns it on), duplicated and released media.
#include <win32/ole2.h>
#include <win32/shlobj.h>

#include <atomic>
#include <cstring>
#include <functional>

#include "WindowFixture.h"

using namespace wintest;

namespace {

std::atomic<int> g_liveObjects{0};

// A COM object of one interface that counts its references and deletes
// itself at 0, and counts the objects alive.
template <class I>
class Counted : public I {
 public:
  explicit Counted(const IID& iid) : m_iid(iid) { ++g_liveObjects; }
  virtual ~Counted() { --g_liveObjects; }
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == m_iid) {
      *object = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = --m_refs;
    if (!left) delete this;
    return left;
  }

 private:
  IID m_iid;
  ULONG m_refs = 1;
};

// Renders one private format: the source window's handle in 4 bytes.
class DataObject : public Counted<IDataObject> {
 public:
  DataObject(CLIPFORMAT format, HWND source) : Counted(IID_IDataObject), m_format(format), m_source(source) {}
  STDMETHODIMP GetData(FORMATETC* f, STGMEDIUM* m) override {
    if (!f || !m) return E_INVALIDARG;
    if (QueryGetData(f) != S_OK) return DV_E_FORMATETC;
    m->tymed = TYMED_HGLOBAL;
    m->hGlobal = GlobalAlloc(GMEM_MOVEABLE, 4);
    uint32_t handle = MrvtHandleValue(m_source);
    std::memcpy(GlobalLock(m->hGlobal), &handle, 4);
    GlobalUnlock(m->hGlobal);
    m->pUnkForRelease = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryGetData(FORMATETC* f) override {
    return f && f->cfFormat == m_format && (f->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
  }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return DATA_S_SAMEFORMATETC; }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC** e) override {
    *e = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP DUnadvise(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  CLIPFORMAT m_format;
  HWND m_source;
};

// Escape cancels, a held button goes on, a released one drops.
class DropSource : public Counted<IDropSource> {
 public:
  DropSource() : Counted(IID_IDropSource) {}
  STDMETHODIMP QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    return (keys & (MK_LBUTTON | MK_RBUTTON)) ? S_OK : DRAGDROP_S_DROP;
  }
  STDMETHODIMP GiveFeedback(DWORD effect) override {
    feedback.push_back(effect);
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }
  std::vector<DWORD> feedback;
};

// Records what it hears; accepts the format with `answer` as its effect.
class DropTarget : public Counted<IDropTarget> {
 public:
  DropTarget(CLIPFORMAT format, DWORD answer) : Counted(IID_IDropTarget), m_format(format), m_answer(answer) {}
  STDMETHODIMP DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    events.push_back(L"enter");
    FORMATETC f{m_format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    m_accepts = data->GetData(&f, &m) == S_OK;
    if (m_accepts) {
      uint32_t handle;
      std::memcpy(&handle, GlobalLock(m.hGlobal), 4);
      GlobalUnlock(m.hGlobal);
      from = MrvtHandleFromValue<HWND>(handle);
      ReleaseStgMedium(&m);
    }
    *effect = m_accepts ? (*effect & m_answer) : DROPEFFECT_NONE;
    return S_OK;
  }
  STDMETHODIMP DragOver(DWORD, POINTL, DWORD* effect) override {
    events.push_back(L"over");
    *effect = m_accepts ? (*effect & m_answer) : DROPEFFECT_NONE;
    return S_OK;
  }
  STDMETHODIMP DragLeave() override {
    events.push_back(L"leave");
    return S_OK;
  }
  STDMETHODIMP Drop(IDataObject*, DWORD, POINTL point, DWORD* effect) override {
    events.push_back(L"drop");
    dropped = POINT{point.x, point.y};
    *effect = m_accepts ? (*effect & m_answer) : DROPEFFECT_NONE;
    return S_OK;
  }
  // The events with repeated "over"s merged into one.
  std::wstring Story() const {
    std::wstring out;
    for (size_t i = 0; i < events.size(); ++i) {
      if (i && events[i] == L"over" && events[i - 1] == L"over") continue;
      out += (out.empty() ? L"" : L" ") + events[i];
    }
    return out;
  }
  std::vector<std::wstring> events;
  HWND from = nullptr;
  POINT dropped{};
  void Answer(DWORD effect) { m_answer = effect; }

 private:
  CLIPFORMAT m_format;
  DWORD m_answer;
  bool m_accepts = false;
};

// The user's moves, one per tick of a timer that the drag loop serves.
std::vector<std::function<void()>> g_moves;
size_t g_nextMove = 0;
void CALLBACK NextMove(HWND, UINT, UINT_PTR, DWORD) {
  if (g_nextMove < g_moves.size()) g_moves[g_nextMove++]();
}

class OleDrag : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    w32sim::UseManualClock();
    format = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"TestDragFormat"));
    source = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 200, 200}, L"source");
    target = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, RECT{300, 0, 500, 200}, L"target");
    child = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, target, RECT{10, 10, 60, 60});
    drop = new DropTarget(format, DROPEFFECT_MOVE);
    ASSERT_EQ(RegisterDragDrop(target, drop), S_OK);
    drop->Release();  // the registration holds it now
  }
  void TearDown() override {
    EXPECT_EQ(RevokeDragDrop(target), S_OK);
    DestroyWindow(source);
    DestroyWindow(target);
    EXPECT_EQ(g_liveObjects, 0);
    EXPECT_EQ(w32sim::RegisteredDropTargets(), 0u);
    w32sim::SetKeyDown(VK_LBUTTON, false);
    WindowTest::TearDown();
  }
  // Presses the left button in the source, then drags through `moves`.
  HRESULT Drag(std::vector<std::function<void()>> moves, DWORD* effect) {
    w32sim::MouseButton(POINT{50, 50}, 0, true);
    g_moves = std::move(moves);
    g_nextMove = 0;
    UINT_PTR timer = SetTimer(nullptr, 0, 10, NextMove);
    auto* data = new DataObject(format, source);
    auto* from = new DropSource();
    HRESULT hr = DoDragDrop(data, from, DROPEFFECT_MOVE, effect);
    feedback = from->feedback;
    data->Release();
    from->Release();
    KillTimer(nullptr, timer);
    return hr;
  }
  static std::function<void()> Move(int x, int y) {
    return [=] { w32sim::MoveCursor(POINT{x, y}); };
  }
  static std::function<void()> Release(int x, int y) {
    return [=] { w32sim::MouseButton(POINT{x, y}, 0, false); };
  }
  CLIPFORMAT format = 0;
  HWND source = nullptr, target = nullptr, child = nullptr;
  DropTarget* drop = nullptr;
  std::vector<DWORD> feedback;
};

TEST_F(OleDrag, ADragFromOneWindowToAnotherEndsInDrop) {
  DWORD effect = 0xFF;
  EXPECT_EQ(Drag({Move(120, 50), Move(330, 40), Move(350, 90), Release(350, 90)}, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
  EXPECT_EQ(drop->Story(), L"enter over drop");
  EXPECT_EQ(drop->from, source);
  EXPECT_EQ(drop->dropped.x, 350);  // screen coordinates
  // Feedback: nothing over the source, the move over the target.
  ASSERT_FALSE(feedback.empty());
  EXPECT_EQ(feedback.front(), static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(feedback.back(), static_cast<DWORD>(DROPEFFECT_MOVE));
}

TEST_F(OleDrag, AChildWithoutATargetOfItsOwnDropsOnItsParentsTarget) {
  DWORD effect = 0;
  EXPECT_EQ(Drag({Move(320, 20), Release(320, 20)}, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
  EXPECT_EQ(drop->Story(), L"enter drop");
}

TEST_F(OleDrag, ADragThatEndsOverNothingOrOverARefusalEndsInDragLeave) {
  struct Case {
    const wchar_t* name;
    DWORD answer;
    std::vector<std::function<void()>> moves;
    const wchar_t* story;
  } cases[] = {
      {L"out of the target and released outside", DROPEFFECT_MOVE,
       {Move(350, 50), Move(360, 60), Move(250, 50), Release(250, 300)}, L"enter over leave"},
      {L"released over a target that refuses", DROPEFFECT_NONE, {Move(350, 50), Release(350, 50)}, L"enter leave"},
  };
  for (Case& c : cases) {
    drop->events.clear();
    drop->Answer(c.answer);
    DWORD effect = 0xFF;
    EXPECT_EQ(Drag(c.moves, &effect), DRAGDROP_S_DROP) << w32sim::ToUtf8(c.name);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE)) << w32sim::ToUtf8(c.name);
    EXPECT_EQ(drop->Story(), c.story) << w32sim::ToUtf8(c.name);
  }
}

TEST_F(OleDrag, EscapeCancelsTheDragWithDragLeave) {
  DWORD effect = 0xFF;
  HRESULT hr = Drag({Move(350, 50), [] { w32sim::KeyEvent(VK_ESCAPE, true); }, Move(360, 50)}, &effect);
  EXPECT_EQ(hr, DRAGDROP_S_CANCEL);
  EXPECT_EQ(effect, 0xFFu);  // not set when cancelled
  EXPECT_EQ(drop->Story(), L"enter leave");
  w32sim::KeyEvent(VK_ESCAPE, false);
  w32sim::PumpMessages();
}

TEST_F(OleDrag, APressAMoveAndAReleaseQueuedTogetherDriveADragThatTheMoveBegins) {
  // A window that starts a drag when the mouse moves with the button down,
  // as a list does with a header item; the script queues all the input
  // before any of it is handled.
  HRESULT hr = E_FAIL;
  DWORD effect = 0xFF;
  auto* data = new DataObject(format, source);
  auto* from = new DropSource();
  HWND dragger = MakeWindow(
      [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_LBUTTONDOWN) SetCapture(w);
        if (m == WM_MOUSEMOVE && (wp & MK_LBUTTON) && hr == E_FAIL) {
          hr = S_FALSE;
          hr = DoDragDrop(data, from, DROPEFFECT_MOVE, &effect);
          ReleaseCapture();
        }
        return DefWindowProcW(w, m, wp, lp);
      },
      WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 300, 200, 500});
  w32sim::MoveCursor(POINT{50, 350});
  w32sim::MouseButton(POINT{50, 350}, 0, true);
  w32sim::MoveCursor(POINT{60, 350});
  w32sim::MoveCursor(POINT{350, 50});
  w32sim::MouseButton(POINT{350, 50}, 0, false);
  w32sim::PumpMessages();
  EXPECT_EQ(hr, DRAGDROP_S_DROP);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
  EXPECT_EQ(drop->Story(), L"enter over drop");
  EXPECT_EQ(drop->dropped.x, 350);
  DestroyWindow(dragger);
  data->Release();
  from->Release();
}

TEST_F(OleDrag, TheDragImageServiceIsThereOnlyWhenATestTurnsItOnAndTakesTheBitmap) {
  void* helper = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER, IID_IDragSourceHelper, &helper),
            REGDB_E_CLASSNOTREG);
  w32sim::UseDragImageService(true);
  w32sim::ClearDragImageCalls();
  size_t gdi = w32sim::LiveGdiObjects();
  IDragSourceHelper* images = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER, IID_IDragSourceHelper,
                             reinterpret_cast<void**>(&images)),
            S_OK);
  IDropTargetHelper* target = nullptr;
  ASSERT_EQ(images->QueryInterface(IID_IDropTargetHelper, reinterpret_cast<void**>(&target)), S_OK);
  EXPECT_EQ(w32sim::LiveDragImageHelpers(), 1u);
  auto* data = new DataObject(format, source);
  SHDRAGIMAGE image{SIZE{30, 20}, POINT{15, 10}, CreateCompatibleBitmap(nullptr, 30, 20), RGB(255, 255, 255)};
  EXPECT_EQ(images->InitializeFromBitmap(&image, data), S_OK);
  POINT at{350, 50};
  EXPECT_EQ(target->DragEnter(this->target, data, &at, DROPEFFECT_MOVE), S_OK);
  EXPECT_EQ(target->Drop(data, &at, DROPEFFECT_MOVE), S_OK);
  EXPECT_EQ(w32sim::DragImageCalls(), (std::vector<std::wstring>{L"InitializeFromBitmap 30x20", L"DragEnter", L"Drop"}));
  EXPECT_EQ(target->Release(), 1u);
  EXPECT_EQ(w32sim::LiveGdiObjects(), gdi + 1);  // the service holds the bitmap ...
  EXPECT_EQ(images->Release(), 0u);
  EXPECT_EQ(w32sim::LiveGdiObjects(), gdi);  // ... and deletes it when it goes
  EXPECT_EQ(w32sim::LiveDragImageHelpers(), 0u);
  data->Release();
  w32sim::UseDragImageService(false);
}

TEST_F(OleDrag, RegistrationsAndTheComHelpers) {
  auto* another = new DropTarget(format, DROPEFFECT_COPY);
  EXPECT_EQ(RegisterDragDrop(target, another), DRAGDROP_E_ALREADYREGISTERED);
  EXPECT_EQ(RegisterDragDrop(nullptr, another), DRAGDROP_E_INVALIDHWND);
  EXPECT_EQ(RegisterDragDrop(source, nullptr), E_INVALIDARG);
  EXPECT_EQ(RevokeDragDrop(source), DRAGDROP_E_NOTREGISTERED);
  EXPECT_EQ(DoDragDrop(nullptr, nullptr, DROPEFFECT_MOVE, nullptr), E_INVALIDARG);
  another->Release();
  // No COM class is registered: the drag-image helpers are not there.
  void* helper = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER, IID_IDragSourceHelper, &helper),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(helper, nullptr);
  EXPECT_EQ(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER, IID_IDropTargetHelper, &helper),
            REGDB_E_CLASSNOTREG);
  // Duplicated global memory is a copy; releasing a medium frees its block
  // or releases its owner instead.
  size_t blocks = w32sim::LiveGlobalBlocks();
  HGLOBAL original = GlobalAlloc(GMEM_MOVEABLE, 4);
  std::memcpy(GlobalLock(original), "abc", 4);
  GlobalUnlock(original);
  auto copy = static_cast<HGLOBAL>(OleDuplicateData(original, CF_UNICODETEXT, 0));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, original);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(copy)), "abc");
  GlobalUnlock(copy);
  STGMEDIUM medium{};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = copy;
  ReleaseStgMedium(&medium);
  EXPECT_EQ(medium.tymed, static_cast<DWORD>(TYMED_NULL));
  EXPECT_EQ(w32sim::LiveGlobalBlocks(), blocks + 1);
  auto* owner = new DropSource();
  owner->AddRef();
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = original;
  medium.pUnkForRelease = owner;
  ReleaseStgMedium(&medium);  // the owner keeps the block
  EXPECT_EQ(w32sim::LiveGlobalBlocks(), blocks + 1);
  EXPECT_EQ(owner->Release(), 0u);
  GlobalFree(original);
  EXPECT_EQ(w32sim::LiveGlobalBlocks(), blocks);
}

}  // namespace
