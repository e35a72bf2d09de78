// Selection sets, the pick-first set and the selection prompt.
//
// A selection answer is one of:
//   W x1,y1 x2,y2   window: entities entirely inside the box
//   C x1,y1 x2,y2   crossing: entities inside the box or crossing its edges
//   ALL             every selectable entity
//   H 2F 30 ...     entities by their handles (hexadecimal)
//   a keyword       the keyword callback is called and the prompt goes on
// W and C without corners ask for them. An empty answer ends the prompt;
// Escape cancels it. Boxes are in user coordinates and are tested on the
// view (display coordinates), as a box drawn on the screen is.
#include <arx/db.h>
#include <arx/standin.h>
#include <win32/standin.h>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "../gi/gi_scene.h"
#include "editor.h"

namespace {

// Turns a mode string, a typed answer or a pick-first set into a list of entity ids and keeps it
// under a number the caller holds. Box and ALL selections look through the entities shown in the
// current space; boxes are compared with each entity's outline in display coordinates. Prompted
// answers pass through ParseAnswer and are merged into one set without duplicates until the prompt
// ends. A set that is not empty is stored in g_sets, where the acedSS functions find it until it
// is freed. The stored sets, the pick-first ids and the callback share one mutex, which is not
// held while a prompt waits or the callback runs.
constexpr Adesk::LongPtr kSetWord = 0x53534554;  // word 1 of a selection set's name

// Guards the four variables below. It is not recursive: code that holds it must not call NewSet or
// LivePickFirst, which lock it themselves.
std::mutex g_mutex;
std::map<Adesk::LongPtr, std::vector<AcDbObjectId>> g_sets;
// Only counts up, even across ResetSelection, so the name of a freed set does not come to mean a
// later one. Starting at 1 keeps 0 free for the empty name.
Adesk::LongPtr g_nextSet = 1;
std::vector<AcDbObjectId> g_pickFirst;
AcEdSSGetKwordCallback g_callback = nullptr;

void NewSet(const std::vector<AcDbObjectId>& ids, ads_name ss) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Adesk::LongPtr n = g_nextSet++;
  g_sets[n] = ids;
  ss[0] = n;
  ss[1] = kSetWord;
}

// The caller holds g_mutex, and uses the pointer only while it does, since acedSSFree may erase
// the set afterwards. A name without kSetWord, such as an entity's, finds nothing.
const std::vector<AcDbObjectId>* FindSetLocked(const ads_name ss) {
  if (!ss || ss[1] != kSetWord) return nullptr;
  auto it = g_sets.find(ss[0]);
  return it == g_sets.end() ? nullptr : &it->second;
}

std::vector<std::wstring> Words(const std::wstring& text) {
  std::vector<std::wstring> out;
  std::wistringstream in(text);
  std::wstring w;
  while (in >> w) out.push_back(w);
  return out;
}

// --- Which entities can be selected, and what they look like -----------------------
struct Candidate {
  AcDbObjectId id;
  std::vector<arxgi::Primitive> primitives;
};

// With geometry false the entities are only tested for being shown and their primitives stay
// empty, which is enough for ALL and handles. Without a working database or a readable current
// space the list is empty.
std::vector<Candidate> Candidates(bool geometry) {
  std::vector<Candidate> out;
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbBlockTableRecord* space = nullptr;
  if (!db || acdbOpenObject(space, db->currentSpaceId(), AcDb::kForRead) != Acad::eOk) return out;
  // The ids are copied so that the space can be closed before its entities are opened.
  std::vector<AcDbObjectId> ids = space->entityIds();
  space->close();
  out.reserve(ids.size());
  // A quarter of a pixel, but at least 1e-9 so that the value stays positive: a pixel size of 0.4
  // gives 0.1, and 0 gives 1e-9.
  arxgi::SceneBuilder builder(std::max(arxed::PixelSize() * 0.25, 1e-9));
  for (const AcDbObjectId& id : ids) {
    AcDbEntity* e = nullptr;
    // An entity that does not open for reading is left out, and the others are still offered.
    if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) continue;
    Candidate c{id, {}};
    bool shown = geometry ? builder.Add(e, c.primitives) : builder.IsShown(e);
    e->close();
    if (shown) out.push_back(std::move(c));
  }
  return out;
}

// An upright rectangle with its edges included; z is ignored. It needs x0 <= x1 and y0 <= y1,
// which SelectBox provides.
struct Box {
  double x0, y0, x1, y1;
  bool Has(const AcGePoint3d& p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
  // Whether the segment meets the box (clipped against each slab).
  bool Meets(const AcGePoint3d& a, const AcGePoint3d& b) const {
    // t runs from 0 at a to 1 at b, and each axis narrows the part that lies in the box. For the
    // box 0,0 to 10,10 and the segment -5,5 to 5,5, x gives 0.5 to 1.5, cut to 0.5 to 1; y is
    // constant and within the box, so the segment meets it.
    double t0 = 0.0, t1 = 1.0;
    double d[2] = {b.x - a.x, b.y - a.y};
    double lo[2] = {x0 - a.x, y0 - a.y}, hi[2] = {x1 - a.x, y1 - a.y};
    for (int i = 0; i < 2; ++i) {
      // A segment that does not move along this axis would divide by zero. It is either outside
      // the slab for its whole length or not limited by it.
      if (std::fabs(d[i]) < 1e-300) {
        if (lo[i] > 0.0 || hi[i] < 0.0) return false;
        continue;
      }
      double u = lo[i] / d[i], v = hi[i] / d[i];
      // A segment running toward smaller coordinates reaches the high side first.
      if (u > v) std::swap(u, v);
      t0 = std::max(t0, u);
      t1 = std::min(t1, v);
      if (t0 > t1) return false;
    }
    return true;
  }
};

// The entity's outline points in display coordinates, ring by ring.
std::vector<std::vector<AcGePoint3d>> Outline(const Candidate& c, const AcGeMatrix3d& toDisplay, std::vector<bool>& closed) {
  // One flag is appended to closed for each ring, so closed must arrive empty for the indexes to
  // match.
  std::vector<std::vector<AcGePoint3d>> rings;
  for (const auto& p : c.primitives) {
    for (const auto& ring : p.rings) {
      rings.emplace_back();
      for (AcGePoint3d q : ring) rings.back().push_back(q.transformBy(toDisplay));
      closed.push_back(p.closed || p.kind == arxgi::Primitive::kFill);
    }
  }
  return rings;
}

// Testing the points is enough: a rectangle that holds both ends of a segment holds all of it. An
// entity without points is not inside.
bool Inside(const Candidate& c, const Box& box, const AcGeMatrix3d& toDisplay) {
  std::vector<bool> closed;
  auto rings = Outline(c, toDisplay, closed);
  bool any = false;
  for (const auto& ring : rings)
    for (const auto& p : ring) {
      if (!box.Has(p)) return false;
      any = true;
    }
  return any;
}

bool Crosses(const Candidate& c, const Box& box, const AcGeMatrix3d& toDisplay) {
  std::vector<bool> closed;
  auto rings = Outline(c, toDisplay, closed);
  for (size_t r = 0; r < rings.size(); ++r) {
    const auto& ring = rings[r];
    for (size_t i = 0; i < ring.size(); ++i) {
      if (box.Has(ring[i])) return true;
      if (i + 1 < ring.size() && box.Meets(ring[i], ring[i + 1])) return true;
    }
    // The edge from the last point back to the first is not stored. With two points it would be
    // the segment already tested.
    if (closed[r] && ring.size() > 2 && box.Meets(ring.back(), ring.front())) return true;
  }
  return false;
}

std::vector<AcDbObjectId> SelectBox(const AcGePoint3d& userA, const AcGePoint3d& userB, bool crossing) {
  arxed::ViewState view = arxed::CurrentView();
  AcGeMatrix3d toDisplay = arxed::WorldToDisplay(view);
  // The right-hand matrix applies first: user to world, then world to display.
  AcGeMatrix3d userToDisplay = toDisplay * arxed::UserToWorld();
  AcGePoint3d a = userA, b = userB;
  a.transformBy(userToDisplay);
  b.transformBy(userToDisplay);
  // Sorted after the transformation, because a turned view can swap which corner is left or lower.
  // Corners 10,0 and 0,5 in display coordinates give x 0 to 10 and y 0 to 5.
  Box box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  std::vector<AcDbObjectId> out;
  for (const Candidate& c : Candidates(true))
    if (crossing ? Crosses(c, box, toDisplay) : Inside(c, box, toDisplay)) out.push_back(c.id);
  return out;
}

std::vector<AcDbObjectId> SelectAll() {
  const std::vector<Candidate> candidates = Candidates(false);
  std::vector<AcDbObjectId> out;
  out.reserve(candidates.size());
  for (const Candidate& c : candidates) out.push_back(c.id);
  return out;
}

// Bad words and unknown handles each add a note and the rest are still selected, so the result may
// be empty with notes. The ids follow the order of the words.
std::vector<AcDbObjectId> SelectHandles(const std::vector<std::wstring>& words, std::wstring& notes) {
  std::vector<Candidate> candidates = Candidates(false);
  std::vector<AcDbObjectId> out;
  for (const std::wstring& word : words) {
    std::wstring w = word;
    wchar_t* end = nullptr;
    unsigned long long handle = std::wcstoull(w.c_str(), &end, 16);
    // The whole word must be read as a number in base 16: 2F gives 47, while 2G stops at G and is
    // refused. Zero is what wcstoull returns for no digits, and is refused as well.
    if (w.empty() || !end || *end || handle == 0) {
      notes += L"\n\"" + w + L"\" is not a handle.";
      continue;
    }
    auto it = std::find_if(candidates.begin(), candidates.end(),
                           [&](const Candidate& c) { return c.id.handle() == handle; });
    if (it == candidates.end())
      notes += L"\nNo selectable entity has the handle " + arxed::Upper(w) + L".";
    else
      out.push_back(it->id);
  }
  return out;
}

// kSelected may come with no ids and with notes in the message. kNotSelection leaves the answer
// free to be tried as a keyword, while kError means a known form with wrong arguments.
enum class Parsed { kSelected, kNotSelection, kCancelled, kError };

// One selection answer. With `ask`, missing corners are asked for.
Parsed ParseAnswer(const std::wstring& answer, bool ask, std::vector<AcDbObjectId>& found, std::wstring& message) {
  std::vector<std::wstring> words = Words(answer);
  if (words.empty()) return Parsed::kNotSelection;
  std::wstring first = arxed::Upper(words[0]);
  while (!first.empty() && first[0] == L'_') first = first.substr(1);
  if (first == L"W" || first == L"WINDOW" || first == L"C" || first == L"CROSSING") {
    // After the test above, the first letter alone tells the two box forms apart.
    bool crossing = first[0] == L'C';
    std::vector<AcGePoint3d> corners;
    for (size_t i = 1; i < words.size(); ++i) {
      AcGePoint3d p;
      if (!arxed::ParsePoint(words[i], p)) {
        message = L"\n\"" + words[i] + L"\" is not a point.";
        return Parsed::kError;
      }
      corners.push_back(p);
    }
    if (corners.size() > 2) {
      message = L"\nA box takes two corners.";
      return Parsed::kError;
    }
    // Only the missing corners are asked for: W 0,0 asks for the opposite one. A line that is no
    // point, an empty one included, repeats the question; cancelling gives up the whole answer.
    while (corners.size() < 2) {
      if (!ask) {
        message = L"\n" + words[0] + L" takes two corners: " + words[0] + L" x1,y1 x2,y2";
        return Parsed::kError;
      }
      arxed::Answer a = arxed::Ask(corners.empty() ? L"\nSpecify first corner:" : L"\nSpecify opposite corner:", false);
      if (a.kind != arxed::AnswerKind::kLine) return Parsed::kCancelled;
      AcGePoint3d p;
      if (arxed::ParsePoint(a.text, p))
        corners.push_back(p);
      else
        w32sim::ConsoleWrite(L"\nInvalid point.");
    }
    found = SelectBox(corners[0], corners[1], crossing);
    return Parsed::kSelected;
  }
  if (first == L"ALL") {
    if (words.size() > 1) {
      message = L"\nALL takes nothing after it.";
      return Parsed::kError;
    }
    found = SelectAll();
    return Parsed::kSelected;
  }
  if (first == L"H" || first == L"HANDLE") {
    std::vector<std::wstring> handles;
    for (size_t i = 1; i < words.size(); ++i) {
      std::wstring w = words[i];
      size_t at = 0;
      // Handles may be joined by commas: 2F,30 gives 2F here and the 30 after the last comma is
      // added below. Empty pieces are dropped.
      for (size_t comma; (comma = w.find(L',', at)) != std::wstring::npos; at = comma + 1)
        if (comma > at) handles.push_back(w.substr(at, comma - at));
      if (at < w.size()) handles.push_back(w.substr(at));
    }
    if (handles.empty()) {
      message = L"\nH takes the handles of entities: H 2F 30";
      return Parsed::kError;
    }
    found = SelectHandles(handles, message);
    return Parsed::kSelected;
  }
  return Parsed::kNotSelection;
}

// The set a prompt is choosing: the ids in the order they were first
// found, and the same ids hashed in one array (open addressing, at most
// seven tenths full), so that merging an answer costs a constant per id
// found, however large the set has grown, and allocates nothing per id.
class ChosenSet {
 public:
  // False when the id is in the set already.
  bool Insert(const AcDbObjectId& id) {
    // Zero marks an empty slot in m_Slots, so an id whose key is zero cannot be stored there and
    // is remembered by m_HasNull instead.
    const Adesk::IntPtr key = id.asOldId();
    if (key == 0) {
      if (m_HasNull) return false;
      m_HasNull = true;
    } else {
      // Must come before Find, which needs a table that is not empty and has a free slot to stop
      // at; growing also moves the slots, so a pointer from an earlier Find would be stale. 16
      // slots take 11 keys (110 <= 112); the twelfth makes it 32.
      if (10 * (m_Count + 1) > 7 * m_Slots.size()) Grow(m_Count + 1);
      Adesk::IntPtr* slot = Find(key);
      if (*slot == key) return false;
      *slot = key;
      ++m_Count;
    }
    ids.push_back(id);
    return true;
  }
  void Reserve(size_t count) {
    // Grown by at least half again, so that many small answers do not copy
    // the ids each time.
    if (count > ids.capacity()) ids.reserve(std::max(count, ids.capacity() + ids.capacity() / 2));
    // Makes room for the whole answer at once, as if it held no duplicates, so Insert need not
    // rehash on the way.
    if (10 * count > 7 * m_Slots.size()) Grow(count);
  }

  // Read and finally moved out by the callers, but extended only through Insert, or the hashed
  // keys would no longer match.
  std::vector<AcDbObjectId> ids;

 private:
  // The slot that holds key, or the empty one where it would go.
  Adesk::IntPtr* Find(Adesk::IntPtr key) {
    // Works as a mask because Grow keeps the size a power of two.
    const size_t mask = m_Slots.size() - 1;
    // The low bits of a product depend only on the low bits of the key, so the index is taken from
    // bit 20 upward. The shift binds tighter than the &.
    size_t at = (static_cast<size_t>(key) * 0x9E3779B97F4A7C15ull) >> 20 & mask;
    while (m_Slots[at] != 0 && m_Slots[at] != key) at = (at + 1) & mask;
    return &m_Slots[at];
  }
  // Room for count keys at most seven tenths full.
  void Grow(size_t count) {
    // For 20 keys, 16 slots are too few (112 < 200) and 32 are enough (224 >= 200).
    size_t size = 16;
    while (7 * size < 10 * count) size *= 2;
    std::vector<Adesk::IntPtr> old(size, 0);
    // After the swap m_Slots is the larger, empty table. Every key is placed anew, because its
    // slot depends on the size.
    old.swap(m_Slots);
    for (Adesk::IntPtr key : old)
      if (key != 0) *Find(key) = key;
  }

  std::vector<Adesk::IntPtr> m_Slots;
  // Keys in m_Slots; the null id is not counted, as it takes no slot.
  size_t m_Count = 0;
  bool m_HasNull = false;
};

// Adds what was found, reporting as the command line does.
void Merge(ChosenSet& chosen, const std::vector<AcDbObjectId>& found) {
  // With 3 ids chosen and 2 found, one of them known, the text is "2 found (1 duplicate), 4
  // total". One answer can repeat an id by itself, as H 2F 2F does.
  size_t before = chosen.ids.size(), duplicates = 0;
  chosen.Reserve(before + found.size());
  for (const AcDbObjectId& id : found)
    if (!chosen.Insert(id)) ++duplicates;
  std::wstring text = L"\n" + std::to_wstring(found.size()) + L" found";
  if (duplicates) text += L" (" + std::to_wstring(duplicates) + L" duplicate)";
  if (before > 0 || duplicates) text += L", " + std::to_wstring(chosen.ids.size()) + L" total";
  w32sim::ConsoleWrite(text);
}

// RTNORM may come back with nothing chosen, when the first answer is empty; acedSSGet turns that
// into RTERROR. Cancelling or the end of input gives RTCAN.
int Prompt(const std::wstring& prompt, const arxed::Keywords* keywords, bool single, ChosenSet& chosen) {
  for (;;) {
    arxed::Answer a = arxed::Ask(L"\n" + prompt, false);
    if (a.kind != arxed::AnswerKind::kLine) return RTCAN;
    if (a.text.empty()) return RTNORM;
    std::vector<AcDbObjectId> found;
    std::wstring message;
    Parsed parsed = ParseAnswer(a.text, true, found, message);
    if (parsed == Parsed::kCancelled) return RTCAN;
    // Keywords are tried only after the selection forms, so a typed C or ALL is a selection even
    // when a keyword would match it.
    if (parsed == Parsed::kNotSelection && keywords) {
      std::wstring keyword = arxed::MatchKeyword(*keywords, a.text);
      if (!keyword.empty()) {
        // Copied under the lock and called without it, since the callback may itself call
        // functions here that take the mutex.
        AcEdSSGetKwordCallback callback;
        {
          std::lock_guard<std::mutex> lock(g_mutex);
          callback = g_callback;
        }
        if (callback) {
          if (resbuf* result = callback(keyword.c_str())) acutRelRb(result);
        }
        continue;  // the prompt goes on
      }
    }
    if (parsed == Parsed::kNotSelection) {
      w32sim::ConsoleWrite(L"\n*Invalid selection*\nExpects W, C, ALL, H handles" +
                           std::wstring(keywords ? L" or a keyword" : L"") + L".");
      continue;
    }
    // Shown before the error test because a successful H answer can carry notes too.
    if (!message.empty()) w32sim::ConsoleWrite(message);
    if (parsed == Parsed::kError) continue;
    Merge(chosen, found);
    // Single mode ends at the first answer that leaves something chosen, which may be several
    // entities; an answer that finds nothing prompts again.
    if (single && !chosen.ids.empty()) return RTNORM;
  }
}

// Entities erased since they were picked are dropped from the returned copy; g_pickFirst itself is
// not changed.
std::vector<AcDbObjectId> LivePickFirst() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<AcDbObjectId> out;
  for (const auto& id : g_pickFirst)
    if (id.isValid() && !id.isErased()) out.push_back(id);
  return out;
}

}  // namespace

// pt1 and pt2 depend on the mode: the two corners for W and C, but with no mode letter the prompt
// texts (:$) and the keyword list (:K). Each RTNORM creates a set that stays until acedSSFree or
// ResetSelection.
int acedSSGet(const ACHAR* mode, const void* pt1, const void* pt2, const resbuf* filter, ads_name ss) {
  if (!ss) return RTERROR;
  // Cleared first, so that every later failure leaves a name that finds no set.
  ss[0] = ss[1] = 0;
  if (filter) {
    OutputDebugStringW(L"acedSSGet: selection filters are not supported\n");
    return RTERROR;
  }
  std::wstring m = mode ? mode : L"";
  while (!m.empty() && m[0] == L'_') m = m.substr(1);
  size_t colon = m.find(L':');
  std::wstring main = arxed::Upper(m.substr(0, colon));
  bool prompts = false, keywords = false, single = false;
  // Each pass reads the text between one colon and the next. For _:$:K the underscore is already
  // gone, main is empty and the options are $ and K.
  for (size_t at = colon; at != std::wstring::npos && at < m.size(); at = m.find(L':', at + 1)) {
    std::wstring option = arxed::Upper(m.substr(at + 1, m.find(L':', at + 1) == std::wstring::npos
                                                              ? std::wstring::npos
                                                              : m.find(L':', at + 1) - at - 1));
    if (option == L"$")
      prompts = true;
    else if (option == L"K")
      keywords = true;
    else if (option == L"S")
      single = true;
    else {
      OutputDebugStringW((L"acedSSGet: the mode option :" + option + L" is not supported\n").c_str());
      return RTERROR;
    }
  }
  std::vector<AcDbObjectId> chosen;
  int status = RTNORM;
  if (main == L"I") {
    chosen = LivePickFirst();
  } else if (main == L"A" || main == L"ALL") {
    chosen = SelectAll();
  } else if (main == L"W" || main == L"C") {
    if (!pt1 || !pt2) return RTERROR;
    const ads_real* a = static_cast<const ads_real*>(pt1);
    const ads_real* b = static_cast<const ads_real*>(pt2);
    chosen = SelectBox(AcGePoint3d(a[X], a[Y], a[Z]), AcGePoint3d(b[X], b[Y], b[Z]), main == L"C");
  } else if (main.empty()) {
    std::wstring prompt = L"Select objects:";
    if (prompts && pt1) {
      const ACHAR* const* texts = static_cast<const ACHAR* const*>(pt1);
      if (texts[0] && *texts[0]) prompt = texts[0];
    }
    arxed::Keywords list;
    // A null pt2 gives an empty list, so no answer matches a keyword.
    if (keywords) list = arxed::ParseKeywords(static_cast<const ACHAR*>(pt2));
    ChosenSet prompted;
    status = Prompt(prompt, keywords ? &list : nullptr, single, prompted);
    chosen = std::move(prompted.ids);
  } else {
    OutputDebugStringW((L"acedSSGet: the mode " + m + L" is not supported\n").c_str());
    return RTERROR;
  }
  if (status != RTNORM) return status;
  // An empty selection is reported as an error and no set is made for it.
  if (chosen.empty()) return RTERROR;
  NewSet(chosen, ss);
  return RTNORM;
}

int acedSSLength(const ads_name ss, Adesk::Int32* length) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto* set = FindSetLocked(ss);
  // An unknown set still stores 0 in length, beside the RTERROR.
  if (length) *length = set ? static_cast<Adesk::Int32>(set->size()) : 0;
  return set && length ? RTNORM : RTERROR;
}

int acedSSName(const ads_name ss, Adesk::Int32 index, ads_name entity) {
  if (!entity) return RTERROR;
  // An index out of range leaves the name zeroed, so a loop can also stop on RTERROR without
  // asking for the length.
  entity[0] = entity[1] = 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto* set = FindSetLocked(ss);
  if (!set || index < 0 || static_cast<size_t>(index) >= set->size()) return RTERROR;
  entity[0] = (*set)[static_cast<size_t>(index)].asOldId();
  return RTNORM;
}

// The caller's name is not changed, and freeing it a second time gives RTERROR.
int acedSSFree(const ads_name ss) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!FindSetLocked(ss)) return RTERROR;
  g_sets.erase(ss[0]);
  return RTNORM;
}

int acedSSSetFirst(const ads_name pickSet, const ads_name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // A null or all-zero name clears the pick-first set; another name that finds no set is an error
  // and changes nothing.
  if (!pickSet || (pickSet[0] == 0 && pickSet[1] == 0)) {
    g_pickFirst.clear();
    return RTNORM;
  }
  const auto* set = FindSetLocked(pickSet);
  if (!set) return RTERROR;
  // A copy, so the caller may free the set afterwards.
  g_pickFirst = *set;
  return RTNORM;
}

int acedSSGetKwordCallbackPtr(AcEdSSGetKwordCallback* callback) {
  if (!callback) return RTERROR;
  std::lock_guard<std::mutex> lock(g_mutex);
  *callback = g_callback;
  return RTNORM;
}

int acedSSSetKwordCallbackPtr(AcEdSSGetKwordCallback callback) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Null removes the callback; matched keywords then only bring the prompt back.
  g_callback = callback;
  return RTNORM;
}

namespace arxed {

// Never prompts: with ask false a missing corner is an error, so kCancelled does not arise here.
// The error text is written only when false is returned.
bool SelectByAnswer(const std::wstring& answer, std::vector<AcDbObjectId>& ids, std::wstring& error) {
  ids.clear();
  std::wstring message;
  Parsed parsed = ParseAnswer(answer, false, ids, message);
  if (parsed == Parsed::kSelected) {
    // The notes (handles that name nothing ...) stand on lines of their
    // own, before whatever the caller writes next.
    if (!message.empty()) w32sim::ConsoleWrite(message + L"\n");
    return true;
  }
  error = parsed == Parsed::kNotSelection ? L"expects W x1,y1 x2,y2, C x1,y1 x2,y2, ALL or H handles" : Trim(message);
  return false;
}

// Names handed out before this find nothing afterwards.
void ResetSelection() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_sets.clear();
  g_pickFirst.clear();
  g_callback = nullptr;
}

}  // namespace arxed

namespace arxsim {

void SetPickFirst(const std::vector<AcDbObjectId>& ids) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Stored unchecked; erased and invalid ids are filtered when the set is read.
  g_pickFirst = ids;
}

std::vector<AcDbObjectId> PickFirst() { return LivePickFirst(); }

bool SelectEntities(const std::wstring& answer, std::vector<AcDbObjectId>& ids, std::wstring& error) {
  return arxed::SelectByAnswer(answer, ids, error);
}

// Counts the sets made by acedSSGet and not yet freed; the pick-first set is not among them.
int OpenSelectionSetCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return static_cast<int>(g_sets.size());
}

}  // namespace arxsim
