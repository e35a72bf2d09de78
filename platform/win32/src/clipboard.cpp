// Global memory blocks (with a count of live blocks for tests) and the
// clipboard, which owns the blocks handed to it until it is emptied.
#include <cstdlib>
#include <cstring>

#include "wm.h"

namespace {

// One global memory block. Its bytes live in a vector, so they go away when the map entry is
// erased; `locks` rises only for moveable blocks.
struct Block {
  std::vector<uint8_t> data;
  UINT flags = 0;
  int locks = 0;
};

// Guards `g_blocks` and the contents of its blocks. Code that needs both mutexes takes the
// clipboard's first and this one second; the reverse order could deadlock.
std::mutex g_memMutex;
std::map<uintptr_t, std::unique_ptr<Block>> g_blocks;  // by handle (moveable) or pointer (fixed)

// The caller must hold `g_memMutex`, and the pointer is good only until the block is freed.
Block* FindBlock(HGLOBAL h) {
  auto it = g_blocks.find(reinterpret_cast<uintptr_t>(h));
  return it == g_blocks.end() ? nullptr : it->second.get();
}

// Clipboard state shared by all threads. `openThread` is 0 while closed, and `owner` outlives the
// open session because closing leaves it alone.
struct Clipboard {
  std::mutex mutex;
  DWORD openThread = 0;
  HWND openWindow = nullptr;
  HWND owner = nullptr;
  std::map<UINT, HANDLE> formats;
  std::map<std::wstring, UINT> registered;  // lower-case name -> format
  std::map<UINT, std::wstring> names;
  UINT next = 0xC000;
};
Clipboard& Board() {
  // Never deleted, so the clipboard stays usable while other static objects are being destroyed.
  static Clipboard* c = new Clipboard;
  return *c;
}

void FreeFormatsLocked(Clipboard& c) {
  // The caller holds the clipboard mutex, and GlobalFree takes `g_memMutex` itself, so that one
  // must not be held here. Null entries have nothing to free.
  for (auto& [format, data] : c.formats)
    if (data) GlobalFree(data);
  c.formats.clear();
}

}  // namespace

namespace w32sim {

// Counts blocks still held by the clipboard too.
size_t LiveGlobalBlocks() {
  std::lock_guard<std::mutex> lock(g_memMutex);
  return g_blocks.size();
}

std::wstring ClipboardText() {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> lock(c.mutex);
  auto it = c.formats.find(CF_UNICODETEXT);
  if (it == c.formats.end() || !it->second) return L"";
  std::lock_guard<std::mutex> mem(g_memMutex);
  Block* b = FindBlock(it->second);
  if (!b || b->data.size() < sizeof(wchar_t)) return L"";
  const auto* p = reinterpret_cast<const wchar_t*>(b->data.data());
  // The length is bounded by the block size, so text without a terminator stops at the last whole
  // character.
  return std::wstring(p, wcsnlen(p, b->data.size() / sizeof(wchar_t)));
}

std::vector<UINT> ClipboardFormats() {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> lock(c.mutex);
  std::vector<UINT> out;
  for (auto& [f, d] : c.formats) out.push_back(f);
  return out;
}

// Frees the data and closes the clipboard whichever thread has it open. Registered format names
// and their numbers stay.
void ResetClipboard() {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> lock(c.mutex);
  FreeFormatsLocked(c);
  c.openThread = 0;
  c.openWindow = nullptr;
  c.owner = nullptr;
}

}  // namespace w32sim

extern "C" {

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
  auto b = std::make_unique<Block>();
  b->flags = flags;
  // At least one byte is allocated so that a fixed block of size 0 still has an address to serve
  // as its key.
  b->data.assign(bytes ? bytes : 1, 0);  // zero-filled whether or not GMEM_ZEROINIT asks
  std::lock_guard<std::mutex> lock(g_memMutex);
  // A fixed block's handle is its address; a moveable one gets a small handle.
  uintptr_t key = (flags & GMEM_MOVEABLE) ? w32sim::detail::NewHandleValue()
                                          : reinterpret_cast<uintptr_t>(b->data.data());
  b->data.resize(bytes);  // shrinking keeps the address
  // Moving the unique_ptr leaves the Block and its bytes where they are, so a key taken from the
  // address stays right.
  g_blocks[key] = std::move(b);
  return reinterpret_cast<HGLOBAL>(key);
}

LPVOID WINAPI GlobalLock(HGLOBAL memory) {
  std::lock_guard<std::mutex> lock(g_memMutex);
  Block* b = FindBlock(memory);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Fixed blocks cannot move and so keep no lock count.
  if (b->flags & GMEM_MOVEABLE) ++b->locks;
  return b->data.empty() ? static_cast<void*>(b->data.data()) : b->data.data();
}

BOOL WINAPI GlobalUnlock(HGLOBAL memory) {
  std::lock_guard<std::mutex> lock(g_memMutex);
  Block* b = FindBlock(memory);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!(b->flags & GMEM_MOVEABLE) || b->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  --b->locks;
  SetLastError(NO_ERROR);
  // FALSE has two meanings, told apart by the last error. With two locks, the first unlock gives
  // TRUE and the second gives FALSE with NO_ERROR; a third gives FALSE with ERROR_NOT_LOCKED.
  return b->locks > 0;
}

// Success returns null and failure returns the handle itself. The lock count is not consulted, so
// a locked block is freed as well.
HGLOBAL WINAPI GlobalFree(HGLOBAL memory) {
  std::lock_guard<std::mutex> lock(g_memMutex);
  if (!memory) return nullptr;
  if (g_blocks.erase(reinterpret_cast<uintptr_t>(memory)) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return memory;
  }
  return nullptr;
}

SIZE_T WINAPI GlobalSize(HGLOBAL memory) {
  std::lock_guard<std::mutex> lock(g_memMutex);
  Block* b = FindBlock(memory);
  return b ? b->data.size() : 0;
}

UINT WINAPI GlobalFlags(HGLOBAL memory) {
  std::lock_guard<std::mutex> lock(g_memMutex);
  Block* b = FindBlock(memory);
  // Reports the lock count, capped at 255 (300 locks read as 255), and none of the allocation
  // flags.
  return b ? static_cast<UINT>(std::min(b->locks, 0xFF)) : GMEM_INVALID_HANDLE;
}

HGLOBAL WINAPI GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags) {
  std::lock_guard<std::mutex> lock(g_memMutex);
  Block* b = FindBlock(memory);
  // Resizing may move the bytes, so a block is refused if its address is its handle or if a lock
  // has handed out a pointer.
  if (!b || !(b->flags & GMEM_MOVEABLE) || b->locks > 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  b->data.resize(bytes, 0);
  if (flags & GMEM_ZEROINIT) std::fill(b->data.begin(), b->data.end(), 0);
  return memory;
}

HGLOBAL WINAPI GlobalHandle(LPCVOID pointer) {
  std::lock_guard<std::mutex> lock(g_memMutex);
  // A linear search, since a moveable block's key says nothing about its address.
  for (auto& [key, b] : g_blocks)
    if (b->data.data() == pointer) return reinterpret_cast<HGLOBAL>(key);
  return nullptr;
}

BOOL WINAPI OpenClipboard(HWND owner) {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> lock(c.mutex);
  // The thread that already has it open may open it again, which only replaces the window. Opens
  // are not counted: one close ends them all.
  if (c.openThread && c.openThread != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  c.openThread = GetCurrentThreadId();
  c.openWindow = owner;
  return TRUE;
}

BOOL WINAPI CloseClipboard() {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (c.openThread != GetCurrentThreadId()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  c.openThread = 0;
  c.openWindow = nullptr;
  return TRUE;
}

BOOL WINAPI EmptyClipboard() {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (c.openThread != GetCurrentThreadId()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  FreeFormatsLocked(c);
  // Ownership passes to the window given to OpenClipboard, which is null if none was given.
  c.owner = c.openWindow;
  return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT format, HANDLE data) {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (c.openThread != GetCurrentThreadId()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  auto it = c.formats.find(format);
  // The replaced block is freed here because the clipboard owned it. Setting the same handle again
  // must not free it, or the entry would refer to a dead block.
  if (it != c.formats.end() && it->second && it->second != data) GlobalFree(it->second);
  c.formats[format] = data;
  // Null data is stored as an entry without a block, so the format number is returned to keep
  // success distinct from the null of failure.
  return data ? data : reinterpret_cast<HANDLE>(static_cast<uintptr_t>(format));
}

HANDLE WINAPI GetClipboardData(UINT format) {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (c.openThread != GetCurrentThreadId()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  auto it = c.formats.find(format);
  // The clipboard still owns the returned handle; it dies when the clipboard is emptied or the
  // format is replaced.
  return it == c.formats.end() ? nullptr : it->second;
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.formats.count(format) > 0;
}

int WINAPI CountClipboardFormats() {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> lock(c.mutex);
  return static_cast<int>(c.formats.size());
}

UINT WINAPI EnumClipboardFormats(UINT format) {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> lock(c.mutex);
  // Formats come in ascending order, 0 starting the walk and ending it. With formats 1 and 13
  // present, 0 gives 1, 1 gives 13 and 13 gives 0.
  auto it = format ? c.formats.upper_bound(format) : c.formats.begin();
  return it == c.formats.end() ? 0 : it->first;
}

UINT WINAPI RegisterClipboardFormatW(LPCWSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Clipboard& c = Board();
  std::lock_guard<std::mutex> lock(c.mutex);
  // Names match without regard to case, and the first spelling registered is the one reported
  // back. The first name gets 0xC000, a different second one 0xC001.
  std::wstring key = w32sim::detail::LowerText(name);
  auto it = c.registered.find(key);
  if (it != c.registered.end()) return it->second;
  UINT format = c.next++;
  c.registered[key] = format;
  c.names[format] = name;
  return format;
}

int WINAPI GetClipboardFormatNameW(UINT format, LPWSTR buffer, int size) {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> lock(c.mutex);
  auto it = c.names.find(format);
  if (it == c.names.end() || !buffer || size <= 0) return 0;
  // Leaves room for the terminator: a name of 11 characters and a size of 4 copy 3 characters and
  // return 3.
  int n = std::min<int>(size - 1, static_cast<int>(it->second.size()));
  std::wmemcpy(buffer, it->second.c_str(), static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}

HWND WINAPI GetClipboardOwner() {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.owner;
}

HWND WINAPI GetOpenClipboardWindow() {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.openWindow;
}

}  // extern "C"
