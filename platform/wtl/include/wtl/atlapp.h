// WTL's message filters, idle handlers and the message loop that runs them.
#pragma once

#include <wtl/atlwin.h>

// Pumps one thread's messages and returns when WM_QUIT arrives. Each message goes to the
// registered filters first and is translated and dispatched only if none takes it. Before blocking
// on an empty queue the loop runs the idle handlers, and does so again only after a message that
// counts as work.
class CMessageFilter {
 public:
  virtual BOOL PreTranslateMessage(MSG* pMsg) = 0;
};

class CIdleHandler {
 public:
  virtual BOOL OnIdle() = 0;
};

class CMessageLoop {
 public:
  // Both arrays hold bare pointers and own nothing, so a filter or handler must be removed before
  // it is destroyed.
  CSimpleArray<CMessageFilter*> m_aMsgFilter;
  CSimpleArray<CIdleHandler*> m_aIdleHandler;
  MSG m_msg{};

  virtual ~CMessageLoop() {}
  BOOL AddMessageFilter(CMessageFilter* pMessageFilter) { return m_aMsgFilter.Add(pMessageFilter); }
  BOOL RemoveMessageFilter(CMessageFilter* pMessageFilter) { return m_aMsgFilter.Remove(pMessageFilter); }
  BOOL AddIdleHandler(CIdleHandler* pIdleHandler) { return m_aIdleHandler.Add(pIdleHandler); }
  BOOL RemoveIdleHandler(CIdleHandler* pIdleHandler) { return m_aIdleHandler.Remove(pIdleHandler); }

  int Run() {
    bool idle = true;
    int idleCount = 0;
    for (;;) {
      // PM_NOREMOVE leaves the message queued for GetMessageW below. The base OnIdle returns
      // FALSE, so one idle pass runs and the loop then blocks.
      while (idle && !::PeekMessageW(&m_msg, nullptr, 0, 0, PM_NOREMOVE))
        if (!OnIdle(idleCount++)) idle = false;
      if (!::GetMessageW(&m_msg, nullptr, 0, 0)) break;
      if (!PreTranslateMessage(&m_msg)) {
        ::TranslateMessage(&m_msg);
        ::DispatchMessageW(&m_msg);
      }
      if (IsIdleMessage(&m_msg)) {
        idle = true;
        idleCount = 0;
      }
    }
    // For WM_QUIT, wParam is the exit code given to PostQuitMessage.
    return static_cast<int>(m_msg.wParam);
  }

  // The filters are asked last-added first; one that takes the message ends it.
  virtual BOOL PreTranslateMessage(MSG* pMsg) {
    for (int i = m_aMsgFilter.GetSize() - 1; i >= 0; --i)
      if (m_aMsgFilter[i] && m_aMsgFilter[i]->PreTranslateMessage(pMsg)) return TRUE;
    return FALSE;
  }
  virtual BOOL OnIdle(int) {
    for (int i = 0; i < m_aIdleHandler.GetSize(); ++i)
      if (m_aIdleHandler[i]) m_aIdleHandler[i]->OnIdle();
    return FALSE;
  }
  static BOOL IsIdleMessage(MSG* pMsg) {
    switch (pMsg->message) {
      case WM_MOUSEMOVE:
      case WM_NCMOUSEMOVE:
      case WM_PAINT:
      case 0x0118:  // the caret's blink
        return FALSE;
      default:
        return TRUE;
    }
  }
};
