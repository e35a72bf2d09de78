// WTL's multi-pane status bar: panes named by ids, the default pane (id 0)
// taking what the others leave.
#pragma once

#include <wtl/atlctrls.h>

#include <vector>

// Maps pane ids to the numbered parts of a status bar and lays the parts out. SetPanes records the
// ids and gives each a starting width, UpdatePanesLayout turns the widths into right edges for
// SetParts, and WM_SIZE repeats that. Text calls look the id up first. The window must exist
// before SetPanes, since the layout measures its client area.
#define ID_DEFAULT_PANE 0
#define ATL_IDW_STATUS_BAR 0xE801
#define ATL_IDS_IDLEMESSAGE 0xE001

template <class T, class TBase = CStatusBarCtrl>
class CMultiPaneStatusBarCtrlImpl : public CWindowImpl<T, TBase> {
 public:
  using CWindowImpl<T, TBase>::StartWindowProc;
  DECLARE_WND_SUPERCLASS(nullptr, TBase::GetWndClassName())

  // Width of a pane other than the default one; the text measure comes with
  // the painting layer.
  int m_cxPaneDefault = 100;

  HWND Create(HWND hWndParent, LPCWSTR lpstrText,
              DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | SBARS_SIZEGRIP,
              UINT nID = ATL_IDW_STATUS_BAR) {
    return CWindowImpl<T, TBase>::Create(hWndParent, nullptr, lpstrText, dwStyle, 0, nID);
  }
  HWND Create(HWND hWndParent, UINT nTextID = ATL_IDS_IDLEMESSAGE,
              DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | SBARS_SIZEGRIP,
              UINT nID = ATL_IDW_STATUS_BAR) {
    wchar_t text[128] = L"";
    ::LoadStringW(_Module.GetResourceInstance(), nTextID, text, 128);
    return Create(hWndParent, text, dwStyle, nID);
  }

  // Resets every width to m_cxPaneDefault, so SetPaneWidth calls must follow it.
  BOOL SetPanes(int* pPanes, int nPanes, bool bSetText = true) {
    m_panes.assign(pPanes, pPanes + nPanes);
    m_widths.assign(static_cast<size_t>(nPanes), m_cxPaneDefault);
    BOOL ok = UpdatePanesLayout();
    if (ok && bSetText)
      for (int i = 0; i < nPanes; ++i)
        if (m_panes[static_cast<size_t>(i)] != ID_DEFAULT_PANE) {
          // A pane's id doubles as the id of its initial string; the layout comes first so that
          // the part exists.
          wchar_t text[128] = L"";
          ::LoadStringW(_Module.GetResourceInstance(), static_cast<UINT>(m_panes[static_cast<size_t>(i)]), text, 128);
          this->SetText(i, text);
        }
    return ok;
  }
  int GetPaneIndex(int nPaneID) const {
    // Before SetPanes the bar has a single part, which the default id reaches.
    if (m_panes.empty()) return nPaneID == ID_DEFAULT_PANE ? 0 : -1;
    for (size_t i = 0; i < m_panes.size(); ++i)
      if (m_panes[i] == nPaneID) return static_cast<int>(i);
    return -1;
  }
  BOOL SetPaneText(int nPaneID, LPCWSTR lpstrText, int nType = 0) {
    int i = GetPaneIndex(nPaneID);
    return i < 0 ? FALSE : this->SetText(i, lpstrText, nType);
  }
  BOOL GetPaneText(int nPaneID, LPWSTR lpstrText, int* pcchLength = nullptr, int* pnType = nullptr) const {
    int i = GetPaneIndex(nPaneID);
    if (i < 0) return FALSE;
    int n = this->GetText(i, lpstrText, pnType);
    if (pcchLength) *pcchLength = n;
    return TRUE;
  }
  BOOL SetPaneWidth(int nPaneID, int cxWidth) {
    int i = GetPaneIndex(nPaneID);
    // The empty check matters: the default id then yields index 0, but m_widths has no element.
    if (i < 0 || m_panes.empty()) return FALSE;
    m_widths[static_cast<size_t>(i)] = cxWidth;
    return UpdatePanesLayout();
  }
  // With a client width of 500 and panes 0, 7, 9 of widths 100 and 80 for the last two, fixed is
  // 180, the default pane gets 320 and the edges are 320, 420, 500. If the others need more than
  // the client has, the default pane shrinks to 0.
  BOOL UpdatePanesLayout() {
    if (m_panes.empty()) return TRUE;
    RECT client;
    this->GetClientRect(&client);
    int fixed = 0;
    for (size_t i = 0; i < m_panes.size(); ++i)
      if (m_panes[i] != ID_DEFAULT_PANE) fixed += m_widths[i];
    std::vector<int> edges(m_panes.size());
    int x = 0;
    for (size_t i = 0; i < m_panes.size(); ++i) {
      x += m_panes[i] == ID_DEFAULT_PANE ? std::max(0, static_cast<int>(client.right) - fixed) : m_widths[i];
      edges[i] = x;
    }
    return this->SetParts(static_cast<int>(edges.size()), edges.data());
  }

  BEGIN_MSG_MAP(CMultiPaneStatusBarCtrlImpl)
  MESSAGE_HANDLER(WM_SIZE, OnSize)
  END_MSG_MAP()

  LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&) {
    // The control resizes itself first, so that the layout measures the new width.
    LRESULT r = this->DefWindowProc(uMsg, wParam, lParam);
    UpdatePanesLayout();
    return r;
  }

 private:
  // Parallel to m_widths: the same index means the same pane and status bar part.
  std::vector<int> m_panes;
  std::vector<int> m_widths;
};

class CMultiPaneStatusBarCtrl : public CMultiPaneStatusBarCtrlImpl<CMultiPaneStatusBarCtrl> {
 public:
  DECLARE_WND_SUPERCLASS(L"WTL_MultiPaneStatusBar", CStatusBarCtrl::GetWndClassName())
};
