/*
 * Moves settings between a SettingsRecord and the controls of two property pages. OnInitDialog
 * sets texts and fonts from a table, loads the record and only then sets m_Created, which tells
 * the sheet that the page may be read. From then on the edits reach the record through
 * ParseFields, the check boxes and radio buttons through SaveToRecord. LoadFromRecord goes the
 * other way and takes its source as an argument, so a page can show values other than those in
 * m_pRecord. WM_DESTROY runs SaveToRecord a last time.
 */
#include "ui/SettingsPages.h"

#include "core/AppContext.h"
#include "ui/DialogFonts.h"
#include "core/MessageIds.h"
#include "core/TextServices.h"

namespace {

// Fonts of the controls, made from the page's dialog font.
constexpr LONG kBoldIncrease = 700;
constexpr LONG kGroupHeightChange = -2;
constexpr LONG kEditHeightChange = 3;


// Maximum of a field, or kNoMaximum.
constexpr double kMaxScaleFactor = 99999.0;
constexpr int kMaxDecimalPlaces = 12;
// Reaches ParseDoubleField as -1.0, so -1 cannot serve as the real limit of a field.
constexpr int kNoMaximum = -1;

enum class ControlFont { kNone, kGroup, kEdit };
// One row of a page's control table. The rows for edits have message 0, because their contents
// come from LoadFromRecord and a text set here would only be overwritten.
struct ControlText {
  int id;
  int message;  // 0: no text is set
  ControlFont font;
};

const ControlText kPage1Controls[] = {
    {IDC_AREA_GROUP, kMsgAreaSettings, ControlFont::kGroup},
    {IDC_SCALE_FACTOR, 0, ControlFont::kEdit},
    {IDC_SCALE_FACTOR_LABEL, kMsgScaleFactor, ControlFont::kNone},
    {IDC_AREA_UNIT, 0, ControlFont::kEdit},
    {IDC_AREA_UNIT_LABEL, kMsgAreaUnitName, ControlFont::kNone},
    {IDC_PERIMETER_UNIT, 0, ControlFont::kEdit},
    {IDC_PERIMETER_UNIT_LABEL, kMsgPerimeterUnitName, ControlFont::kNone},
    {IDC_DECIMAL_PLACES, 0, ControlFont::kEdit},
    {IDC_DECIMAL_PLACES_LABEL, kMsgDecimalPlaces, ControlFont::kNone},
    {IDC_SUPPRESS_ZEROS, kMsgSuppressTrailingZeros, ControlFont::kNone},
    {IDC_INDEX_GROUP, kMsgIndexSettings, ControlFont::kGroup},
    {IDC_INDEX_PREFIX, 0, ControlFont::kEdit},
    {IDC_INDEX_PREFIX_LABEL, kMsgTextPrefix, ControlFont::kNone},
    {IDC_INITIAL_INDEX, 0, ControlFont::kEdit},
    {IDC_INITIAL_INDEX_LABEL, kMsgInitialValue, ControlFont::kNone},
    {IDC_TEXT_GROUP, kMsgTextSettings, ControlFont::kGroup},
    {IDC_TEXT_HEIGHT_STYLE, kMsgUseCurrentTextStyle, ControlFont::kNone},
    {IDC_TEXT_HEIGHT_CUSTOM, kMsgUseCustomTextHeight, ControlFont::kNone},
    {IDC_TEXT_HEIGHT, 0, ControlFont::kEdit},
    {IDC_TABLE_GROUP, kMsgTableSettings, ControlFont::kGroup},
    {IDC_TABLE_HEIGHT_STYLE, kMsgUseCurrentTableStyle, ControlFont::kNone},
    {IDC_TABLE_HEIGHT_CUSTOM, kMsgUseCustomTableTextHeight, ControlFont::kNone},
    {IDC_TABLE_TEXT_HEIGHT, 0, ControlFont::kEdit},
    {IDC_LAYER_GROUP, kMsgInsertLayerSettings, ControlFont::kGroup},
    {IDC_LAYER_CURRENT, kMsgInsertOnCurrentLayer, ControlFont::kNone},
    {IDC_LAYER_CUSTOM, kMsgInsertOnCustomLayer, ControlFont::kNone},
    {IDC_LAYER_NAME, 0, ControlFont::kEdit},
};

// The colour button has no row here; OnInitDialog attaches it to m_wndColor instead.
const ControlText kPage2Controls[] = {
    {IDC_TOLERANCE_GROUP, kMsgToleranceSettings, ControlFont::kGroup},
    {IDC_TOLERANCE_AUTOMATIC, kMsgUseAutomaticTolerance, ControlFont::kNone},
    {IDC_TOLERANCE_CUSTOM, kMsgUseCustomTolerance, ControlFont::kNone},
    {IDC_TOLERANCE, 0, ControlFont::kEdit},
    {IDC_BOUNDARY_GROUP, kMsgBoundarySettings, ControlFont::kGroup},
    {IDC_ISLANDS, kMsgIslandDetection, ControlFont::kNone},
    {IDC_POLYLINE_WIDTH_LABEL, kMsgPolylineWidth, ControlFont::kNone},
    {IDC_POLYLINE_WIDTH, 0, ControlFont::kEdit},
    {IDC_SPLINE_GROUP, kMsgSplineProcessing, ControlFont::kGroup},
    {IDC_SPLINE_STANDARD, kMsgSplineStandardMode, ControlFont::kNone},
    {IDC_SPLINE_ACCELERATED, kMsgSplineAcceleratedMode, ControlFont::kNone},
    {IDC_COLOR_GROUP, kMsgColorSettings, ControlFont::kGroup},
    {IDC_COLOR_CURRENT, kMsgUseCurrentColor, ControlFont::kNone},
    {IDC_COLOR_RANDOM, kMsgUseRandomColor, ControlFont::kNone},
    {IDC_COLOR_FAVORITE, kMsgUseFavoriteColor, ControlFont::kNone},
};

// Sets the page's texts in the host's language and the fonts of its group
// boxes and edits.
template <size_t N>
void SetControlTexts(CWindow page, const ControlText (&controls)[N], HFONT groupFont, HFONT editFont) {
  // N is deduced from the table, so a row can be added without changing a count. The order of the
  // rows does not matter.
  for (const ControlText& c : controls) {
    CWindow control = page.GetDlgItem(c.id);
    if (!control) continue;
    if (c.message) control.SetWindowText(GetText(c.message).c_str());
    // A control does not own the font it is given, so the page has to keep both fonts for as long
    // as its controls exist.
    if (c.font == ControlFont::kGroup) control.SetFont(groupFont);
    if (c.font == ControlFont::kEdit) control.SetFont(editFont);
  }
}

// Enables or disables a control only when its state differs.
void EnableIf(CWindow control, bool enabled) {
  // ParseFields calls this on every tick of the sheet, mostly with nothing to change.
  // IsWindowEnabled gives a BOOL, and the test against FALSE makes it a real bool before the two
  // states are compared.
  if (control && (control.IsWindowEnabled() != FALSE) != enabled) control.EnableWindow(enabled ? TRUE : FALSE);
}

// The radio index of a two-valued mode; other values leave the radio as it is.
void RadioFromMode(int mode, int first, int second, int& radio) {
  // With an unknown mode on a newly opened page the radio keeps its initial 0. The first button is
  // then shown as checked, and the next SaveToRecord replaces the unknown mode with `first`.
  if (mode == first) radio = 0;
  else if (mode == second) radio = 1;
}

// The reverse of RadioFromMode. The data exchange gives -1 when no button of the group is checked,
// and the mode then keeps its value.
void ModeFromRadio(int radio, int first, int second, int& mode) {
  if (radio == 0) mode = first;
  else if (radio == 1) mode = second;
}

// Clearing the handle makes a second call harmless, and a page that was never opened has null
// handles, for which nothing is deleted.
void DeleteFont(HFONT& font) {
  if (font) DeleteObject(font);
  font = nullptr;
}

}  // namespace

// --- General Settings ---------------------------------------------------------------

CSettingsPage1::~CSettingsPage1() {
  // The fonts are not deleted in OnDestroy, because the child controls still exist and use them
  // while the page handles WM_DESTROY.
  DeleteFont(m_SmallFont);
  DeleteFont(m_LargeFont);
}

LRESULT CSettingsPage1::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
  // The sheet finishes its own set-up when its first page opens.
  ::SendMessageW(GetParent(), WM_APP, 0, 0);
  SetWindowText(GetText(kMsgGeneralSettings).c_str());
  const HFONT dialogFont = GetFont();
  m_SmallFont = CreateDerivedFont(dialogFont, kBoldIncrease, kGroupHeightChange);
  m_LargeFont = CreateDerivedFont(dialogFont, kBoldIncrease, kEditHeightChange);
  SetControlTexts(*this, kPage1Controls, m_SmallFont, m_LargeFont);
  LoadFromRecord(*m_pRecord);
  // Set last: the sheet's tick skips the page until then. If it were set before the load, empty
  // controls could be taken into the record.
  m_Created = true;
  return TRUE;
}

// Fills the exchange members first, then DDX_LOAD copies them all to the controls, so the page's
// window must exist. m_pRecord is not changed; OnDefaults of the sheet relies on this and copies
// the defaults into the working record itself.
void CSettingsPage1::LoadFromRecord(const SettingsRecord& record) {
  m_SuppressZerosCheck = record.m_SuppressTrailingZeros;
  RadioFromMode(record.m_TextHeightMode, kHeightOfStyle, kCustomHeight, m_TextHeightRadio);
  RadioFromMode(record.m_TableTextHeightMode, kHeightOfStyle, kCustomHeight, m_TableHeightRadio);
  RadioFromMode(record.m_LayerMode, kCurrentLayer, kCustomLayer, m_LayerRadio);
  m_ScaleFactorText = DoubleToText(record.m_ScaleFactor);
  m_AreaUnitText = record.m_AreaUnitName;
  m_PerimeterUnitText = record.m_PerimeterUnitName;
  m_DecimalPlacesText = IntToText(record.m_DecimalPlaces);
  m_IndexPrefixText = record.m_IndexPrefix;
  m_InitialIndexText = IntToText(record.m_InitialIndex);
  m_TextHeightText = DoubleToText(record.m_TextHeight);
  m_TableTextHeightText = DoubleToText(record.m_TableTextHeight);
  m_LayerNameText = record.GetCustomLayerName();
  DoDataExchange(DDX_LOAD);
}

void CSettingsPage1::SaveToRecord() {
  // This reads the edits into their text members too, but those texts are not copied to the record
  // here. The edits get there only through ParseFields, which checks them.
  DoDataExchange(DDX_SAVE);
  m_pRecord->m_SuppressTrailingZeros = m_SuppressZerosCheck;
  ModeFromRadio(m_TextHeightRadio, kHeightOfStyle, kCustomHeight, m_pRecord->m_TextHeightMode);
  ModeFromRadio(m_TableHeightRadio, kHeightOfStyle, kCustomHeight, m_pRecord->m_TableTextHeightMode);
  // m_LayerMode is an int8_t and cannot bind to the int reference of ModeFromRadio. The local
  // starts with the current mode, so that mode survives when no radio is checked.
  int layerMode = m_pRecord->m_LayerMode;
  ModeFromRadio(m_LayerRadio, kCurrentLayer, kCustomLayer, layerMode);
  m_pRecord->m_LayerMode = static_cast<int8_t>(layerMode);
}

// All edits are parsed, also the disabled ones, so a custom height or layer name stays in the
// record while the style or the current layer is chosen.
void CSettingsPage1::ParseFields() {
  SettingsRecord& r = *m_pRecord;
  ParseDoubleField(r.m_ScaleFactor, kMaxScaleFactor, GetDlgItem(IDC_SCALE_FACTOR));
  ParseDoubleField(r.m_TextHeight, kNoMaximum, GetDlgItem(IDC_TEXT_HEIGHT));
  ParseDoubleField(r.m_TableTextHeight, kNoMaximum, GetDlgItem(IDC_TABLE_TEXT_HEIGHT));
  ParseIntField(GetDlgItem(IDC_DECIMAL_PLACES), kMaxDecimalPlaces, r.m_DecimalPlaces);
  ParseIntField(GetDlgItem(IDC_INITIAL_INDEX), kMaxInitialIndex, r.m_InitialIndex);
  ParseNameField(GetDlgItem(IDC_AREA_UNIT), r.m_AreaUnitName);
  ParseNameField(GetDlgItem(IDC_PERIMETER_UNIT), r.m_PerimeterUnitName);
  ParseNameField(GetDlgItem(IDC_INDEX_PREFIX), r.m_IndexPrefix);
  ParseNameField(GetDlgItem(IDC_LAYER_NAME), r.m_CustomLayerName);
  // The buttons are asked directly, not through m_TextHeightRadio and the like: the sheet calls
  // SaveToRecord after this method, so those members still hold the state of the previous tick.
  EnableIf(GetDlgItem(IDC_TEXT_HEIGHT), IsDlgButtonChecked(IDC_TEXT_HEIGHT_CUSTOM) == BST_CHECKED);
  EnableIf(GetDlgItem(IDC_TABLE_TEXT_HEIGHT), IsDlgButtonChecked(IDC_TABLE_HEIGHT_CUSTOM) == BST_CHECKED);
  EnableIf(GetDlgItem(IDC_LAYER_NAME), IsDlgButtonChecked(IDC_LAYER_CUSTOM) == BST_CHECKED);
}

LRESULT CSettingsPage1::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled) {
  OutputDebugStringW(L"\nWM_DESTROY_1");
  // The child controls still exist during WM_DESTROY, so they can be read. Only modes and the
  // check box are written, which leaves the number floors set by the sheet's OnOK intact.
  SaveToRecord();
  // Lets the message go on to the base class and the default handling.
  handled = FALSE;
  return 0;
}

// --- Accuracy and Boundary --------------------------------------------------------------

CSettingsPage2::~CSettingsPage2() {
  DeleteFont(m_SmallFont);
  DeleteFont(m_LargeFont);
}

LRESULT CSettingsPage2::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
  SetWindowText(GetText(kMsgAccuracyAndBoundary).c_str());
  const HFONT dialogFont = GetFont();
  m_SmallFont = CreateDerivedFont(dialogFont, kBoldIncrease, kGroupHeightChange);
  m_LargeFont = CreateDerivedFont(dialogFont, kBoldIncrease, kEditHeightChange);
  SetControlTexts(*this, kPage2Controls, m_SmallFont, m_LargeFont);
  // Attached before LoadFromRecord, so that the button already has its window when the colour is
  // set and can be repainted. A failure is only logged, and the page opens all the same.
  if (!m_wndColor.SubclassWindow(GetDlgItem(IDC_FAVORITE_COLOR)))
    OutputDebugStringW(L"\nSettings: the colour button could not be attached");
  LoadFromRecord(*m_pRecord);
  m_Created = true;
  return TRUE;
}

void CSettingsPage2::LoadFromRecord(const SettingsRecord& record) {
  m_IslandsCheck = record.m_IslandDetection;
  RadioFromMode(record.m_ToleranceMode, kToleranceAutomatic, kToleranceCustom, m_ToleranceRadio);
  RadioFromMode(record.m_SplineMode, kStandardSplineMode, kAcceleratedSplineMode, m_SplineRadio);
  // The radios list current, random, favourite; the record numbers them
  // current 0, favourite 1, random 2.
  switch (record.m_ColorMode) {
    case kCurrentColor: m_ColorRadio = 0; break;
    case kFavoriteColor: m_ColorRadio = 2; break;
    case kRandomColor: m_ColorRadio = 1; break;
    // The radio keeps its last value, 0 on a newly opened page, and SaveToRecord then stores
    // kCurrentColor.
    default: OutputDebugStringW(L"\n---UNKNOWN"); break;
  }
  m_ToleranceText = DoubleToText(record.m_CustomTolerance);
  m_PolylineWidthText = DoubleToText(record.m_PolylineWidth);
  // The colour does not pass through the data exchange: it is set on the button object directly,
  // and the repaint is asked for only when that object has a window.
  m_wndColor.m_Color = record.m_FavoriteColor;
  if (m_wndColor.IsWindow()) m_wndColor.Invalidate();
  DoDataExchange(DDX_LOAD);
}

void CSettingsPage2::SaveToRecord() {
  DoDataExchange(DDX_SAVE);
  SettingsRecord& r = *m_pRecord;
  r.m_IslandDetection = m_IslandsCheck;
  ModeFromRadio(m_ToleranceRadio, kToleranceAutomatic, kToleranceCustom, r.m_ToleranceMode);
  ModeFromRadio(m_SplineRadio, kStandardSplineMode, kAcceleratedSplineMode, r.m_SplineMode);
  // The reverse of the switch in LoadFromRecord; the two must change together. For example,
  // kFavoriteColor, 1 in the record, is shown as radio 2 and comes back here as kFavoriteColor.
  // With no button checked the mode is kept.
  switch (m_ColorRadio) {
    case 0: r.m_ColorMode = kCurrentColor; break;
    case 1: r.m_ColorMode = kRandomColor; break;
    case 2: r.m_ColorMode = kFavoriteColor; break;
    default: break;
  }
}

void CSettingsPage2::ParseFields() {
  SettingsRecord& r = *m_pRecord;
  ParseDoubleField(r.m_CustomTolerance, kNoMaximum, GetDlgItem(IDC_TOLERANCE));
  ParseDoubleField(r.m_PolylineWidth, kNoMaximum, GetDlgItem(IDC_POLYLINE_WIDTH));
  EnableIf(GetDlgItem(IDC_TOLERANCE), IsDlgButtonChecked(IDC_TOLERANCE_CUSTOM) == BST_CHECKED);
  // Read from the button for the same reason as on the first page: m_ColorRadio is one tick old
  // here. It also decides whether the swatch is read below, so the stored colour stays as it is
  // while another colour mode is chosen.
  const bool favourite = IsDlgButtonChecked(IDC_COLOR_FAVORITE) == BST_CHECKED;
  EnableIf(GetDlgItem(IDC_FAVORITE_COLOR), favourite);
  // The record keeps the colour the swatch shows: Automatic is stored as
  // the default colour, never as the marker, which is no colour.
  if (favourite && m_wndColor.GetSwatchColor() != r.m_FavoriteColor) r.m_FavoriteColor = m_wndColor.GetSwatchColor();
}

LRESULT CSettingsPage2::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled) {
  OutputDebugStringW(L"\nWM_DESTROY_2");
  SaveToRecord();
  handled = FALSE;
  return 0;
}
