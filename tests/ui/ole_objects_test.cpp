// The hand-written OLE objects on their own: the data object (rendering on
// demand, a new block on every GetData, the answers of QueryGetData, copies
// that own their data), the format enumerator's edge cases, the drop
// source's answers, the drop target's effects from the keys and a target
// that accepts other formats only, and the interfaces each one answers.
#include <gtest/gtest.h>

#include <win32/standin.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/listctrl/OleDragDrop.h"

namespace {

const CLIPFORMAT kHeader = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"HEADERCLIPBOARDFORMAT"));

// Renders 4 bytes holding a number that grows with every rendering.
class CountingData : public CDataObject {
 public:
  CountingData() {
    FORMATETC entry = StandardFormat(kHeader);
    STGMEDIUM empty{};
    SetData(&entry, &empty, TRUE);
  }
  BOOL OnRenderData(const FORMATETC& format, STGMEDIUM* medium, BOOL) override {
    if (format.cfFormat != kHeader) return FALSE;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = GlobalAlloc(GMEM_MOVEABLE, 4);
    ULONG value = ++renders;
    std::memcpy(GlobalLock(medium->hGlobal), &value, 4);
    GlobalUnlock(medium->hGlobal);
    return TRUE;
  }
  ULONG renders = 0;
};

ULONG BlockValue(HGLOBAL block) {
  ULONG value = 0;
  std::memcpy(&value, GlobalLock(block), 4);
  GlobalUnlock(block);
  return value;
}

TEST(OleObjects, GetDataRendersAnEmptyEntryIntoANewBlockOnEveryCall) {
  size_t blocks = w32sim::LiveGlobalBlocks();
  auto* data = new CountingData();
  FORMATETC format = StandardFormat(kHeader);
  STGMEDIUM first{}, second{};
  ASSERT_EQ(data->GetData(&format, &first), S_OK);
  ASSERT_EQ(data->GetData(&format, &second), S_OK);
  EXPECT_NE(first.hGlobal, second.hGlobal);
  EXPECT_EQ(GlobalSize(first.hGlobal), 4u);
  EXPECT_EQ(BlockValue(first.hGlobal), 1u);
  EXPECT_EQ(BlockValue(second.hGlobal), 2u);
  ReleaseStgMedium(&first);
  ReleaseStgMedium(&second);
  // What does not match an entry is not rendered.
  struct Case {
    const char* name;
    FORMATETC format;
  } misses[] = {
      {"another format", StandardFormat(CF_UNICODETEXT)},
      {"another medium", FORMATETC{kHeader, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM}},
      {"another aspect", FORMATETC{kHeader, nullptr, DVASPECT_ICON, -1, TYMED_HGLOBAL}},
  };
  for (Case& c : misses) {
    STGMEDIUM medium{};
    EXPECT_EQ(data->GetData(&c.format, &medium), DV_E_FORMATETC) << c.name;
    EXPECT_EQ(medium.tymed, static_cast<DWORD>(TYMED_NULL)) << c.name;
  }
  EXPECT_EQ(data->GetData(nullptr, &first), E_INVALIDARG);
  EXPECT_EQ(data->GetData(&format, nullptr), E_INVALIDARG);
  EXPECT_EQ(data->renders, 2u);
  EXPECT_EQ(data->Release(), 0u);
  EXPECT_EQ(w32sim::LiveGlobalBlocks(), blocks);
}

TEST(OleObjects, QueryGetDataNamesWhatDoesNotMatch) {
  auto* data = new CountingData();
  struct Case {
    const char* name;
    FORMATETC format;
    HRESULT result;
  } cases[] = {
      {"the header format", StandardFormat(kHeader), S_OK},
      {"another medium", FORMATETC{kHeader, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM | TYMED_GDI}, DV_E_TYMED},
      {"another format", StandardFormat(CF_UNICODETEXT), DV_E_CLIPFORMAT},
      {"the icon aspect", FORMATETC{kHeader, nullptr, DVASPECT_ICON, -1, TYMED_HGLOBAL}, DV_E_DVASPECT},
      {"any medium of the format", FORMATETC{kHeader, nullptr, DVASPECT_CONTENT, -1, 0x7F}, S_OK},
  };
  for (Case& c : cases) EXPECT_EQ(data->QueryGetData(&c.format), c.result) << c.name;
  EXPECT_EQ(data->QueryGetData(nullptr), E_INVALIDARG);
  EXPECT_EQ(data->renders, 0u);  // asking renders nothing
  data->Release();
  auto* empty = new CDataObject();
  FORMATETC header = StandardFormat(kHeader);
  EXPECT_EQ(empty->QueryGetData(&header), DV_E_TYMED);
  empty->Release();
}

TEST(OleObjects, SetDataKeepsEntriesInOrderAndACopyOwnsItsData) {
  size_t blocks = w32sim::LiveGlobalBlocks();
  auto* data = new CDataObject();
  auto block = [](ULONG value) {
    STGMEDIUM m{};
    m.tymed = TYMED_HGLOBAL;
    m.hGlobal = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(m.hGlobal), &value, 4);
    GlobalUnlock(m.hGlobal);
    return m;
  };
  FORMATETC format = StandardFormat(CF_UNICODETEXT);
  // Kept as a copy: the caller's block stays the caller's.
  STGMEDIUM mine = block(7);
  ASSERT_EQ(data->SetData(&format, &mine, FALSE), S_OK);
  // Handed over: a second entry of the same format, which the first hides.
  STGMEDIUM given = block(8);
  ASSERT_EQ(data->SetData(&format, &given, TRUE), S_OK);
  STGMEDIUM out{};
  ASSERT_EQ(data->GetData(&format, &out), S_OK);
  EXPECT_NE(out.hGlobal, mine.hGlobal);
  EXPECT_EQ(BlockValue(out.hGlobal), 7u);
  ReleaseStgMedium(&out);
  ReleaseStgMedium(&mine);
  EXPECT_EQ(data->SetData(nullptr, &mine, TRUE), E_INVALIDARG);
  EXPECT_EQ(data->SetData(&format, nullptr, TRUE), E_INVALIDARG);

  // A block whose owner releases it: the data object's copy and the copy it
  // gives out are their own, and every block goes when they do.
  class Owner : public COleObject<IUnknown> {
   public:
    Owner() : COleObject(IID_IUnknown) {}
  };
  auto* owner = new Owner();
  STGMEDIUM owned = block(9);
  owned.pUnkForRelease = owner;
  FORMATETC other = StandardFormat(kHeader);
  ASSERT_EQ(data->SetData(&other, &owned, FALSE), S_OK);
  ASSERT_EQ(data->GetData(&other, &out), S_OK);
  EXPECT_EQ(out.pUnkForRelease, nullptr);
  EXPECT_EQ(BlockValue(out.hGlobal), 9u);
  ReleaseStgMedium(&out);
  EXPECT_EQ(data->Release(), 0u);
  GlobalFree(owned.hGlobal);
  EXPECT_EQ(owner->Release(), 0u);
  EXPECT_EQ(w32sim::LiveGlobalBlocks(), blocks);
}

TEST(OleObjects, TheEnumeratorsEdgeCases) {
  auto* data = new CDataObject();
  FORMATETC a = StandardFormat(kHeader), b = StandardFormat(CF_UNICODETEXT);
  STGMEDIUM empty{};
  data->SetData(&a, &empty, TRUE);
  data->SetData(&b, &empty, TRUE);
  IEnumFORMATETC* formats = reinterpret_cast<IEnumFORMATETC*>(1);
  EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &formats), E_NOTIMPL);
  EXPECT_EQ(formats, nullptr);
  EXPECT_EQ(data->EnumFormatEtc(DATADIR_GET, nullptr), E_POINTER);
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
  EXPECT_EQ(data->Release(), 0u);  // the enumerator keeps its own copy

  FORMATETC out[3]{};
  ULONG fetched = 99;
  // Skip to the end, then nothing is left.
  EXPECT_EQ(formats->Skip(2), S_OK);
  EXPECT_EQ(formats->Next(1, out, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  // Skipping past the end does not move.
  formats->Reset();
  EXPECT_EQ(formats->Skip(3), S_FALSE);
  EXPECT_EQ(formats->Next(1, out, &fetched), S_OK);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(out[0].cfFormat, kHeader);
  EXPECT_EQ(formats->Skip(2), S_FALSE);  // one is left
  // More than one without a count to fill is refused and copies nothing.
  out[0] = FORMATETC{};
  EXPECT_EQ(formats->Next(2, out, nullptr), S_FALSE);
  EXPECT_EQ(out[0].cfFormat, 0);
  // One without a count is fine; fewer than asked is S_FALSE with the count.
  EXPECT_EQ(formats->Next(1, out, nullptr), S_OK);
  EXPECT_EQ(out[0].cfFormat, CF_UNICODETEXT);
  formats->Reset();
  EXPECT_EQ(formats->Next(3, out, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(formats->Next(0, out, &fetched), S_FALSE);
  EXPECT_EQ(formats->Next(1, nullptr, &fetched), S_FALSE);
  // A clone goes on from the same place, on its own.
  formats->Reset();
  formats->Skip(1);
  IEnumFORMATETC* clone = nullptr;
  EXPECT_EQ(formats->Clone(nullptr), E_POINTER);
  ASSERT_EQ(formats->Clone(&clone), S_OK);
  EXPECT_EQ(clone->Next(1, out, &fetched), S_OK);
  EXPECT_EQ(out[0].cfFormat, CF_UNICODETEXT);
  EXPECT_EQ(formats->Next(1, out, &fetched), S_OK);
  EXPECT_EQ(out[0].cfFormat, CF_UNICODETEXT);
  EXPECT_EQ(clone->Release(), 0u);
  EXPECT_EQ(formats->Release(), 0u);
}

TEST(OleObjects, TheDropSourceGoesOnWhileAButtonIsHeld) {
  auto* source = new CDropSource();
  struct Case {
    BOOL escape;
    DWORD keys;
    HRESULT result;
  } cases[] = {
      {TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL}, {FALSE, MK_LBUTTON, S_OK}, {FALSE, MK_RBUTTON, S_OK},
      {FALSE, MK_SHIFT, DRAGDROP_S_DROP},    {FALSE, 0, DRAGDROP_S_DROP},
  };
  for (const Case& c : cases) EXPECT_EQ(source->QueryContinueDrag(c.escape, c.keys), c.result) << c.keys;
  EXPECT_EQ(source->GiveFeedback(DROPEFFECT_MOVE), DRAGDROP_S_USEDEFAULTCURSORS);
  EXPECT_EQ(source->Release(), 0u);
}

// A target that takes CF_UNICODETEXT with whatever effect it is offered.
class TextTarget : public CDropTarget {
 public:
  TextTarget() : CDropTarget(nullptr) { AddSupportedFormat(CF_UNICODETEXT); }
  DWORD OnDragEnter(const FORMATETC&, const STGMEDIUM&, DWORD, POINT) override { return offered; }
  DWORD OnDragOver(const FORMATETC&, const STGMEDIUM&, DWORD, POINT) override { return offered; }
  BOOL OnDrop(const FORMATETC&, const STGMEDIUM&, DWORD, POINT) override { return TRUE; }
  DWORD offered = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
};

TEST(OleObjects, TheDropTargetsEffectFollowsTheKeysAmongTheEffectsAllowed) {
  auto* target = new TextTarget();
  auto* text = new CDataObject();
  FORMATETC format = StandardFormat(CF_UNICODETEXT);
  STGMEDIUM medium{};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = GlobalAlloc(GMEM_MOVEABLE, 2);
  text->SetData(&format, &medium, TRUE);
  const DWORD all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  struct Case {
    DWORD keys;
    DWORD offered;
    DWORD effect;
  } cases[] = {
      {0, all, DROPEFFECT_COPY},
      {0, DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_MOVE},
      {0, DROPEFFECT_LINK, DROPEFFECT_LINK},
      {0, DROPEFFECT_NONE, DROPEFFECT_NONE},
      {MK_CONTROL, all, DROPEFFECT_COPY},
      {MK_CONTROL, DROPEFFECT_MOVE, DROPEFFECT_NONE},
      {MK_SHIFT, all, DROPEFFECT_MOVE},
      {MK_SHIFT, DROPEFFECT_COPY, DROPEFFECT_NONE},
      {MK_CONTROL | MK_SHIFT, all, DROPEFFECT_LINK},
      {MK_CONTROL | MK_SHIFT, DROPEFFECT_MOVE, DROPEFFECT_NONE},
  };
  POINTL at{0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.keys) + " of " + std::to_string(c.offered));
    target->offered = c.offered;
    DWORD effect = all;
    EXPECT_EQ(target->DragEnter(text, MK_LBUTTON | c.keys, at, &effect), S_OK);
    EXPECT_EQ(effect, c.effect);
    effect = all;
    EXPECT_EQ(target->DragOver(MK_LBUTTON | c.keys, at, &effect), S_OK);
    EXPECT_EQ(effect, c.effect);
    effect = c.offered;  // what the source allows, as the drop hears it
    EXPECT_EQ(target->Drop(text, c.keys, at, &effect), S_OK);
    EXPECT_EQ(effect, c.effect);
  }
  DWORD effect = all;
  EXPECT_EQ(target->DragEnter(nullptr, 0, at, &effect), E_INVALIDARG);
  EXPECT_EQ(target->Drop(nullptr, 0, at, &effect), E_INVALIDARG);

  // Data of another format only: no effect in any state.
  auto* header = new CountingData();
  effect = all;
  EXPECT_EQ(target->DragEnter(header, MK_LBUTTON, at, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  effect = all;
  target->DragOver(MK_LBUTTON, at, &effect);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  effect = all;
  target->Drop(header, 0, at, &effect);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(header->renders, 0u);
  EXPECT_EQ(header->Release(), 0u);

  // A drag that is entered and never left: the target lets go of its data.
  size_t blocks = w32sim::LiveGlobalBlocks();
  target->DragEnter(text, MK_LBUTTON, at, &effect);
  EXPECT_EQ(w32sim::LiveGlobalBlocks(), blocks + 1);
  EXPECT_EQ(target->Release(), 0u);
  EXPECT_EQ(w32sim::LiveGlobalBlocks(), blocks);
  EXPECT_EQ(text->Release(), 0u);
}

TEST(OleObjects, EachObjectAnswersIUnknownAndItsOwnInterfaceOnly) {
  auto* data = new CDataObject();
  auto* source = new CDropSource();
  auto* target = new CDropTarget(nullptr);
  IEnumFORMATETC* formats = nullptr;
  data->EnumFormatEtc(DATADIR_GET, &formats);
  struct Case {
    const char* name;
    IUnknown* object;
    const IID* own;
  } cases[] = {
      {"data object", data, &IID_IDataObject},
      {"drop source", source, &IID_IDropSource},
      {"drop target", target, &IID_IDropTarget},
      {"enumerator", formats, &IID_IEnumFORMATETC},
  };
  const IID* all[] = {&IID_IDataObject, &IID_IDropSource, &IID_IDropTarget, &IID_IEnumFORMATETC, &IID_IStream};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* out = nullptr;
    EXPECT_EQ(c.object->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, c.object);
    for (const IID* iid : all) {
      out = reinterpret_cast<void*>(1);
      HRESULT hr = c.object->QueryInterface(*iid, &out);
      if (iid == c.own) {
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(out, c.object);
      } else {
        EXPECT_EQ(hr, E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
      }
    }
    EXPECT_EQ(c.object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    // The object's own reference, the IUnknown one and the interface one.
    EXPECT_EQ(c.object->Release(), 2u);
    EXPECT_EQ(c.object->Release(), 1u);
    EXPECT_EQ(c.object->Release(), 0u);
  }
}

}  // namespace
