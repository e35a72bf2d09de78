// The current view, the user coordinate system, the system variables and
// acedTrans.
//
// Display coordinates have their origin at the view's target and their z
// axis along the view direction (towards the viewer); their x axis is the
// world z axis crossed with the direction (the world x axis in a plan
// view), and the view twist turns the picture counter-clockwise.
#include <arx/db.h>
#include <arx/standin.h>
#include <win32/standin.h>

#include <cmath>
#include <map>
#include <mutex>

#include "editor.h"

namespace {

// Recursive because locked code calls back into locked code: ReadVar holds it while ToUser reaches
// UserToWorld, which takes it again.
std::recursive_mutex g_mutex;
// While this is false, or g_viewDatabase differs from the working database, g_view is stale and
// View() fits it anew.
bool g_viewSet = false;
AcDbDatabase* g_viewDatabase = nullptr;
arxed::ViewState g_view;
// Raised by SetView alone; the arxsim functions that change g_view leave the count as it is.
int g_refreshes = 0;
// SetUcs keeps the two axes unit length and perpendicular, so UserToWorld can derive the z axis
// from their cross product.
AcGePoint3d g_ucsOrigin;
AcGeVector3d g_ucsX = AcGeVector3d::kXAxis, g_ucsY = AcGeVector3d::kYAxis;

struct Shorts {
  short snapMode = 0;
  short osMode = 4133;
  short cvport = 2;
} g_shorts;

constexpr int kDefaultScreenWidth = 1600;
constexpr int kDefaultScreenHeight = 1000;

AcDbDatabase* WorkingDb() { return acdbHostApplicationServices()->workingDatabase(); }

// The direction need not be unit length, and a zero one counts as world z. Example: in a plan view
// with a twist of a quarter turn, c is 0 and s is 1, so x becomes world -y and y becomes world +x;
// the world x axis then points up the screen.
void DisplayAxes(const arxed::ViewState& view, AcGeVector3d& x, AcGeVector3d& y, AcGeVector3d& z) {
  z = view.direction.isZeroLength() ? AcGeVector3d::kZAxis : view.direction.normal();
  AcGeVector3d x0 = AcGeVector3d::kZAxis.crossProduct(z);
  // Looking along world z leaves no cross product to normalise. Seen from below, x0 is world -x,
  // so that y0 still comes out as world +y.
  if (x0.length() < 1e-12)
    x0 = z.z >= 0.0 ? AcGeVector3d::kXAxis : -AcGeVector3d::kXAxis;
  else
    x0 = x0.normal();
  AcGeVector3d y0 = z.crossProduct(x0).normal();
  double c = std::cos(view.twist), s = std::sin(view.twist);
  x = x0 * c - y0 * s;
  y = x0 * s + y0 * c;
}

// The view that shows the extents of model space, fitted to the screen.
arxed::ViewState FitExtents() {
  // The defaults give an untwisted plan view with its target at the origin, so display x and y
  // equal world x and y and the box corners below need no transform.
  arxed::ViewState view;
  AcDbDatabase* db = WorkingDb();
  AcDbExtents box;
  AcDbBlockTableRecord* space = nullptr;
  if (db && acdbOpenObject(space, db->currentSpaceId(), AcDb::kForRead) == Acad::eOk) {
    for (const AcDbObjectId& id : space->entityIds()) {
      AcDbEntity* e = nullptr;
      // An entity that cannot be opened, or that has no extents, is left out of the box and does
      // not stop the fit.
      if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) continue;
      AcDbExtents ext;
      if (e->getGeomExtents(ext) == Acad::eOk && !ext.isEmpty()) box.addExt(ext);
      e->close();
    }
    space->close();
  }
  int w, h;
  arxed::ScreenSize(w, h);
  // Reached without a database, with a space that does not open, or with nothing measurable in it.
  // The fallback view has its lower edge at y 0.
  if (box.isEmpty()) {
    view.center.set(6.0, 4.5);
    view.height = 9.0;
    return view;
  }
  AcGePoint3d lo = box.minPoint(), hi = box.maxPoint();
  view.center.set((lo.x + hi.x) / 2.0, (lo.y + hi.y) / 2.0);
  // The larger of the box height and the height its width calls for. On a 1600 x 1000 screen a box
  // 320 wide and 100 high needs 320 * 1000 / 1600 = 200, which the margin below makes 220.
  double height = std::max(hi.y - lo.y, (hi.x - lo.x) * h / std::max(1, w));
  // A single point has no height or width; 1.0 keeps the view height above zero, since
  // WorldToPixel and PixelToWorld divide by it.
  view.height = height > 0.0 ? height * 1.1 : 1.0;
  return view;
}

// The view, fitted to the drawing the first time a drawing is looked at.
arxed::ViewState& View() {
  // The caller must hold g_mutex, as the returned reference is to the shared g_view. One view is
  // kept, so returning to an earlier drawing fits it again.
  AcDbDatabase* db = WorkingDb();
  if (!g_viewSet || db != g_viewDatabase) {
    g_view = FitExtents();
    g_viewSet = true;
    g_viewDatabase = db;
  }
  return g_view;
}

AcGePoint3d ToUser(const AcGePoint3d& world) {
  AcGePoint3d p = world;
  return p.transformBy(arxed::WorldToUser());
}

// A vector takes the rotation but not the shift of the origin, unlike the point overload.
AcGeVector3d ToUser(const AcGeVector3d& world) {
  AcGeVector3d v = world;
  return v.transformBy(arxed::WorldToUser());
}

enum class VarType { kShort, kReal, kPoint, k3dPoint };
// Numbers use v[0] alone; a short survives the trip through double exactly.
struct VarValue {
  VarType type;
  double v[3] = {0.0, 0.0, 0.0};
};

// The name must already be in capitals. On an unknown name out stays untouched, though the view
// has been fitted by then.
bool ReadVar(const std::wstring& name, VarValue& out) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  const arxed::ViewState& view = View();
  auto shortValue = [&](short s) {
    out.type = VarType::kShort;
    out.v[0] = s;
    return true;
  };
  auto realValue = [&](double d) {
    out.type = VarType::kReal;
    out.v[0] = d;
    return true;
  };
  auto point = [&](VarType type, double x, double y, double z) {
    out.type = type;
    out.v[0] = x;
    out.v[1] = y;
    out.v[2] = z;
    return true;
  };
  if (name == L"SNAPMODE") return shortValue(g_shorts.snapMode);
  if (name == L"OSMODE") return shortValue(g_shorts.osMode);
  if (name == L"CVPORT") return shortValue(g_shorts.cvport);
  // FILLMODE and TEXTSIZE are read from the working database, so they change with the drawing,
  // whereas g_shorts is shared by all drawings.
  if (name == L"FILLMODE") return shortValue(WorkingDb() && WorkingDb()->fillmode() ? 1 : 0);
  if (name == L"VIEWMODE") return shortValue(view.viewMode);
  if (name == L"TEXTSIZE") return realValue(WorkingDb() ? WorkingDb()->textsize() : 0.2);
  if (name == L"VIEWSIZE") return realValue(view.height);
  if (name == L"BACKZ") return realValue(view.backClip);
  if (name == L"FRONTZ") return realValue(view.frontClip);
  if (name == L"LENSLENGTH") return realValue(view.lensLength);
  if (name == L"VIEWTWIST") return realValue(view.twist);
  if (name == L"SCREENSIZE") {
    int w, h;
    arxed::ScreenSize(w, h);
    return point(VarType::kPoint, w, h, 0.0);
  }
  // The centre is stored in display coordinates, so it goes through world to user coordinates. In
  // a plan view with target at the origin and centre (6, 4.5), a UCS origin of (1, 1, 0) gives (5,
  // 3.5, 0).
  if (name == L"VIEWCTR") {
    AcGePoint3d c(view.center.x, view.center.y, 0.0);
    c = ToUser(c.transformBy(arxed::DisplayToWorld(view)));
    return point(VarType::k3dPoint, c.x, c.y, c.z);
  }
  if (name == L"TARGET") {
    AcGePoint3d t = ToUser(view.target);
    return point(VarType::k3dPoint, t.x, t.y, t.z);
  }
  if (name == L"VIEWDIR") {
    AcGeVector3d d = ToUser(view.direction);
    return point(VarType::k3dPoint, d.x, d.y, d.z);
  }
  return false;
}

// Reals are refused. The long result lets callers check the range before narrowing to short.
bool IntegerOf(const resbuf* value, long& out) {
  if (value->restype == RTSHORT) {
    out = value->resval.rint;
    return true;
  }
  if (value->restype == RTLONG) {
    out = value->resval.rlong;
    return true;
  }
  return false;
}

std::wstring Number(double d) { return w32sim::FormatWide(L"%.10g", d); }

}  // namespace

namespace arxed {

ViewState CurrentView() {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  return View();
}

void SetView(const ViewState& view) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  // Without this call a first or changed drawing would still look unfitted, and the next View()
  // would overwrite the view stored here.
  View();  // the drawing it belongs to
  g_view = view;
  ++g_refreshes;
}

// Computes a fresh fit and leaves the current view alone.
ViewState ExtentsView() { return FitExtents(); }

int ViewRefreshes() {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  return g_refreshes;
}

AcGeMatrix3d UserToWorld() {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  AcGeMatrix3d m;
  m.setCoordSystem(g_ucsOrigin, g_ucsX, g_ucsY, g_ucsX.crossProduct(g_ucsY));
  return m;
}

AcGeMatrix3d WorldToUser() { return UserToWorld().inverse(); }

// The view's centre is not part of this matrix; WorldToPixel and PixelToWorld apply it separately.
AcGeMatrix3d DisplayToWorld(const ViewState& view) {
  AcGeVector3d x, y, z;
  DisplayAxes(view, x, y, z);
  AcGeMatrix3d m;
  m.setCoordSystem(view.target, x, y, z);
  return m;
}

AcGeMatrix3d WorldToDisplay(const ViewState& view) { return DisplayToWorld(view).inverse(); }

void SetUcs(const AcGePoint3d& origin, const AcGeVector3d& xAxis, const AcGeVector3d& yAxis) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  AcGeVector3d x = xAxis.normal();
  // Removes the part of yAxis that lies along x. With x (1, 0, 0) and yAxis (1, 1, 0) the dot
  // product is 1, which leaves (0, 1, 0).
  AcGeVector3d y = yAxis - x * x.dotProduct(yAxis);
  // A missing x axis or parallel axes define no plane, so the whole system returns to world and
  // the given origin is dropped.
  if (x.isZeroLength() || y.length() < 1e-12) {
    g_ucsOrigin = AcGePoint3d::kOrigin;
    g_ucsX = AcGeVector3d::kXAxis;
    g_ucsY = AcGeVector3d::kYAxis;
    return;
  }
  g_ucsOrigin = origin;
  g_ucsX = x;
  g_ucsY = y.normal();
}

void ScreenSize(int& width, int& height) {
  width = kDefaultScreenWidth;
  height = kDefaultScreenHeight;
  HWND document = adsw_acadDocWnd();
  RECT client{};
  // A client area with no width or height also falls back to the defaults, so both results are
  // positive.
  if (document && GetClientRect(document, &client) && client.right > 0 && client.bottom > 0) {
    width = client.right;
    height = client.bottom;
  }
}

// The height alone sets the scale, and pixel y grows downwards. With centre (6, 4.5), view height
// 9 and a 1600 x 1000 picture, world (6, 9) in a plan view lands on pixel (800, 0), the top edge.
AcGePoint2d WorldToPixel(const ViewState& view, const AcGePoint3d& world, int width, int height) {
  AcGePoint3d d = world;
  d.transformBy(WorldToDisplay(view));
  double scale = height / view.height;
  return AcGePoint2d(width / 2.0 + (d.x - view.center.x) * scale, height / 2.0 - (d.y - view.center.y) * scale);
}

// Depth is lost in a picture, so the result lies on the plane through the target, across the view
// direction.
AcGePoint3d PixelToWorld(const ViewState& view, const AcGePoint2d& pixel, int width, int height) {
  double scale = height / view.height;
  AcGePoint3d d(view.center.x + (pixel.x - width / 2.0) / scale, view.center.y - (pixel.y - height / 2.0) / scale, 0.0);
  return d.transformBy(DisplayToWorld(view));
}

double PixelSize() {
  int w, h;
  ScreenSize(w, h);
  return CurrentView().height / h;
}

}  // namespace arxed

int acedGetVar(const ACHAR* name, resbuf* result) {
  if (!name || !result) return RTERROR;
  VarValue v;
  if (!ReadVar(arxed::Upper(name), v)) return RTERROR;
  switch (v.type) {
    case VarType::kShort:
      result->restype = RTSHORT;
      result->resval.rint = static_cast<short>(v.v[0]);
      break;
    case VarType::kReal:
      result->restype = RTREAL;
      result->resval.rreal = v.v[0];
      break;
    case VarType::kPoint:
    case VarType::k3dPoint:
      result->restype = v.type == VarType::kPoint ? RTPOINT : RT3DPOINT;
      // The third number is written for RTPOINT too; ReadVar sets it to 0 there.
      for (int i = 0; i < 3; ++i) result->resval.rpoint[i] = v.v[i];
      break;
  }
  return RTNORM;
}

int acedSetVar(const ACHAR* name, const resbuf* value) {
  if (!name || !value) return RTERROR;
  std::wstring n = arxed::Upper(name);
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  long i = 0;
  if (n == L"SNAPMODE" || n == L"FILLMODE") {
    if (!IntegerOf(value, i) || i < 0 || i > 1) return RTERROR;
    if (n == L"SNAPMODE") {
      g_shorts.snapMode = static_cast<short>(i);
      return RTNORM;
    }
    return WorkingDb() && WorkingDb()->setFillmode(i != 0) == Acad::eOk ? RTNORM : RTERROR;
  }
  if (n == L"OSMODE") {
    // The upper limit is the largest short, so the cast below keeps the value.
    if (!IntegerOf(value, i) || i < 0 || i > 32767) return RTERROR;
    g_shorts.osMode = static_cast<short>(i);
    return RTNORM;
  }
  if (n == L"CVPORT") {
    // The model space viewport is the only viewport.
    if (!IntegerOf(value, i) || i != 2) return RTERROR;
    return RTNORM;
  }
  if (n == L"TEXTSIZE") {
    double d = 0.0;
    // Whole numbers are accepted as well, so a short 2 sets a text size of 2.0.
    if (value->restype == RTREAL)
      d = value->resval.rreal;
    else if (IntegerOf(value, i))
      d = static_cast<double>(i);
    else
      return RTERROR;
    if (!(d > 0.0) || !std::isfinite(d) || !WorkingDb()) return RTERROR;
    return WorkingDb()->setTextsize(d) == Acad::eOk ? RTNORM : RTERROR;
  }
  return RTERROR;  // unknown, or one of the read-only view variables
}

// Codes are 0 for world, 1 for user and 2 for display coordinates. With a UCS origin of (1, 2, 0),
// point (0, 0, 0) from 1 to 0 gives (1, 2, 0), but as a displacement it stays (0, 0, 0).
int acedTrans(const ads_point point, const resbuf* from, const resbuf* to, int disp, ads_point result) {
  if (!point || !from || !to || !result) return RTERROR;
  if (from->restype != RTSHORT || to->restype != RTSHORT) return RTERROR;
  int f = from->resval.rint, t = to->resval.rint;
  if (f < 0 || f > 2 || t < 0 || t > 2) return RTERROR;
  arxed::ViewState view = arxed::CurrentView();
  AcGeMatrix3d toWorld = f == 0 ? AcGeMatrix3d() : f == 1 ? arxed::UserToWorld() : arxed::DisplayToWorld(view);
  AcGeMatrix3d fromWorld = t == 0 ? AcGeMatrix3d() : t == 1 ? arxed::WorldToUser() : arxed::WorldToDisplay(view);
  // The right-hand matrix acts first: into world, then out to the target system.
  AcGeMatrix3d m = fromWorld * toWorld;
  double out[3];
  if (disp) {
    AcGeVector3d v(point[X], point[Y], point[Z]);
    v.transformBy(m);
    out[0] = v.x, out[1] = v.y, out[2] = v.z;
  } else {
    AcGePoint3d p(point[X], point[Y], point[Z]);
    p.transformBy(m);
    out[0] = p.x, out[1] = p.y, out[2] = p.z;
  }
  // Written after point has been read in full, so both may be the same array.
  for (int i = 0; i < 3; ++i) result[i] = out[i];
  return RTNORM;
}

Acad::ErrorStatus acedSetCurrentView(AcDbViewTableRecord* record, AcDbViewport* viewport) {
  if (!record) return Acad::eNullObjectPointer;
  if (viewport) return Acad::eInvalidInput;
  double height = record->height(), width = record->width();
  if (!std::isfinite(height) || !std::isfinite(width) || !(height > 0.0) || width < 0.0) return Acad::eInvalidInput;
  int w, h;
  arxed::ScreenSize(w, h);
  arxed::ViewState view;
  view.center = record->centerPoint();
  // Grows the height until the record's width fits the screen too, without the margin FitExtents
  // adds.
  view.height = std::max(height, width * h / std::max(1, w));
  view.target = record->target();
  view.direction = record->viewDirection().isZeroLength() ? AcGeVector3d::kZAxis : record->viewDirection();
  view.twist = record->viewTwist();
  view.lensLength = record->lensLength();
  view.frontClip = record->frontClipDistance();
  view.backClip = record->backClipDistance();
  // Bit 16 has the opposite sense to the others: it is set when the front clip is not at the eye.
  view.viewMode = static_cast<short>((record->perspectiveEnabled() ? 1 : 0) | (record->frontClipEnabled() ? 2 : 0) |
                                     (record->backClipEnabled() ? 4 : 0) | (record->frontClipAtEye() ? 0 : 16));
  arxed::SetView(view);
  return Acad::eOk;
}

namespace arxsim {

// Starts from a default ViewState, so any target, direction, twist or clipping is dropped, and
// center.z is ignored. A bad height changes nothing.
void SetViewCenter(const AcGePoint3d& center, double height) {
  if (!(height > 0.0) || !std::isfinite(height)) return;
  arxed::ViewState view;
  view.center.set(center.x, center.y);
  view.height = height;
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  View();
  g_view = view;
}

void ZoomExtents() {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  // Bypasses View(), so the flag and the database must be set here or the next look would fit
  // again.
  g_view = FitExtents();
  g_viewSet = true;
  g_viewDatabase = WorkingDb();
}

bool ZoomView(double factor) {
  if (!std::isfinite(factor) || !(factor > 0.0)) return false;
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  // A factor of 2 halves a height of 9 to 4.5 and so magnifies. View() also makes sure g_view
  // belongs to the working drawing before it is changed.
  const double height = View().height / factor;
  // A valid but extreme factor can still overflow the quotient or bring it to zero; the view then
  // stays as it was.
  if (!std::isfinite(height) || !(height > 0.0)) return false;
  g_view.height = height;
  return true;
}

int ViewRefreshCount() { return arxed::ViewRefreshes(); }

void SetUserCoordinateSystem(const AcGePoint3d& origin, const AcGeVector3d& xAxis, const AcGeVector3d& yAxis) {
  arxed::SetUcs(origin, xAxis, yAxis);
}

// The text carries the trimmed name in capitals, such as "VIEWSIZE = 9"; it is left alone when the
// name is unknown.
bool SystemVariableText(const std::wstring& name, std::wstring& text) {
  std::wstring n = arxed::Upper(arxed::Trim(name));
  VarValue v;
  if (!ReadVar(n, v)) return false;
  switch (v.type) {
    case VarType::kShort: text = n + L" = " + std::to_wstring(static_cast<int>(v.v[0])); break;
    case VarType::kReal: text = n + L" = " + Number(v.v[0]); break;
    case VarType::kPoint: text = n + L" = " + Number(v.v[0]) + L"," + Number(v.v[1]); break;
    case VarType::k3dPoint:
      text = n + L" = " + Number(v.v[0]) + L"," + Number(v.v[1]) + L"," + Number(v.v[2]);
      break;
  }
  return true;
}

}  // namespace arxsim

namespace arxed {

void ResetViewAndVariables() {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  // Clearing the flag is enough to drop the view: the next View() fits it again and records the
  // database.
  g_viewSet = false;
  g_refreshes = 0;
  g_shorts = Shorts();
  g_ucsOrigin = AcGePoint3d::kOrigin;
  g_ucsX = AcGeVector3d::kXAxis;
  g_ucsY = AcGeVector3d::kYAxis;
}

}  // namespace arxed
