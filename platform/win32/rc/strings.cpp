// STRINGTABLE: strings grouped in blocks of sixteen ids, as the loader finds
// them (block = id / 16 + 1); several tables merge into the same blocks.
#include "mrc.h"
#include "resource_layouts.h"

namespace mrc {

// Each entry of a table is merged at once: the block of sixteen strings that holds its id is
// fetched from the compiler, or started empty, then decoded, given the new text and encoded again
// in full. Between entries a block exists only as resource data of type 6, which is how a later
// table in the same language adds to an earlier one.
void WriteText(Blob& out, const std::wstring& text);

namespace {

std::vector<std::wstring> ReadBlock(const std::vector<uint8_t>& data) {
  std::vector<std::wstring> texts(16);
  w32sim::layout::Reader r(data.data(), data.size());
  for (auto& s : texts) s = r.Text();
  return texts;
}

void ParseStringTable(Compiler& c, const ResName& at) {
  TokenStream& t = c.Tokens();
  c.SkipMemoryFlags();
  while (!t.Peek().IsPunct("{")) {
    Token o = t.Take();
    if (o.IsIdent("LANGUAGE")) {
      c.Expression();
      t.Expect(",");
      c.Expression();
    } else if (!o.IsIdent("CHARACTERISTICS") && !o.IsIdent("VERSION")) {
      throw Error(o.pos, "unknown STRINGTABLE option '" + o.text + "'");
    } else {
      c.Expression();
    }
  }
  t.Expect("{");
  while (!t.TakeIf("}")) {
    SourcePos pos = t.Peek().pos;
    int64_t id = c.Expression();
    if (id < 0 || id > 0xFFFF) throw Error(pos, "a string id is 0 to 65535");
    t.TakeIf(",");
    std::wstring text = Widen(c.String(), pos);
    ResName block;
    // Id 37 goes to block 37 / 16 + 1 = 3 and slot 37 % 16 = 5. The largest id, 65535, gives block
    // 4096, so the cast loses nothing.
    block.id = static_cast<uint16_t>(id / 16 + 1);
    block.pos = at.pos;
    std::vector<uint8_t>* existing = c.FindData(6, block);
    std::vector<std::wstring> texts = existing ? ReadBlock(*existing) : std::vector<std::wstring>(16);
    std::wstring& slot = texts[static_cast<size_t>(id % 16)];
    if (!slot.empty()) throw Error(pos, "string " + std::to_string(id) + " is defined twice");
    slot = text;
    Blob out;
    for (const auto& s : texts) WriteText(out, s);
    if (existing) *existing = out.bytes;
    else c.Add(6, L"", block, out.bytes);
  }
}

HandlerRegistration g_strings("STRINGTABLE", ParseStringTable, false);

}  // namespace
}  // namespace mrc
