// Layouts of the compiled dialog, menu, accelerator and string-table
// resources, written by the resource compiler and read by the loaders. All
// numbers are little-endian 32-bit; text is wchar_t, counted, unterminated.
//
//   text:   u32 count, wchar_t[count]
//   name:   u32 kind (0 none, 1 id, 2 text), then u32 id or text
//
//   dialog: u32 'MDLG', style, exStyle, helpId, i32 x, y, cx, cy,
//           name menu, name class, text caption,
//           u32 pointSize (0: no font), weight, italic, charset, text face,
//           u32 controlCount, then per control:
//           u32 helpId, style, exStyle, i32 x, y, cx, cy, u32 id,
//           name class (ids 0x80-0x85: Button, Edit, Static, ListBox,
//           ScrollBar, ComboBox), name text, u32 dataSize, data padded to 4
//   menu:   u32 'MMNU', items; items: u32 count, then per item:
//           u32 type (MFT_), state (MFS_), id, helpId, popup (0/1), text,
//           and for a popup its items
//   accelerators: u32 'MACC', u32 count, then per entry u32 fVirt, key, cmd
//   strings: a block of 16 texts for the ids (block - 1) * 16 ... + 15
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace w32sim {
namespace layout {

constexpr uint32_t kDialogMagic = 0x474C444D;  // "MDLG"
constexpr uint32_t kMenuMagic = 0x554E4D4D;    // "MMNU"
constexpr uint32_t kAccelMagic = 0x4343414D;   // "MACC"

struct Name {
  uint32_t kind = 0;  // 0 none, 1 id, 2 text
  uint32_t id = 0;
  std::wstring text;
};

// Reads a compiled resource; every read past the end sets `bad`.
class Reader {
 public:
  Reader(const void* data, size_t size) : m_Data(static_cast<const uint8_t*>(data)), m_Size(size) {}
  uint32_t U32() {
    uint32_t v = 0;
    if (m_At + 4 > m_Size) {
      bad = true;
      return 0;
    }
    std::memcpy(&v, m_Data + m_At, 4);
    m_At += 4;
    return v;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  std::wstring Text() {
    uint32_t n = U32();
    std::wstring s;
    if (n > (m_Size - m_At) / 4) {
      bad = true;
      return s;
    }
    for (uint32_t i = 0; i < n; ++i) s += static_cast<wchar_t>(U32());
    return s;
  }
  Name ReadName() {
    Name n;
    n.kind = U32();
    if (n.kind == 1) n.id = U32();
    else if (n.kind == 2) n.text = Text();
    return n;
  }
  std::vector<uint8_t> Bytes(uint32_t n) {
    std::vector<uint8_t> out;
    if (n > m_Size - m_At) {
      bad = true;
      return out;
    }
    out.assign(m_Data + m_At, m_Data + m_At + n);
    m_At += (n + 3u) & ~3u;
    if (m_At > m_Size) m_At = m_Size;
    return out;
  }
  bool bad = false;

 private:
  const uint8_t* m_Data;
  size_t m_Size;
  size_t m_At = 0;
};

}  // namespace layout
}  // namespace w32sim
