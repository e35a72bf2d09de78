// The two pages of the settings sheet. Each page works on the sheet's working
// record (`m_pRecord`): it loads the record into its controls when it opens
// and when the sheet's "Defaults" is pressed; `ParseFields` takes its edits
// into the record, correcting bad input in place, and `SaveToRecord` its
// check boxes and radio buttons. The sheet calls both ten times a second and
// on OK; the page saves its states once more when it closes.
//
// A page exists only once its tab has been shown; `m_Created` says so, and
// the sheet leaves a page alone until then.
#pragma once

#include <win32/windows.h>
#include <wtl/atl.h>

#include <string>

#include "ui/ColorButton.h"
#include "common/Settings.h"
#include "resources/resource.h"

class CSettingsPage1 : public CPropertyPageImpl<CSettingsPage1>, public CWinDataExchange<CSettingsPage1> {
 public:
  enum { IDD = IDD_SETTINGS_GENERAL };

  CSettingsPage1() = default;
  ~CSettingsPage1() override;
  CSettingsPage1(const CSettingsPage1&) = delete;
  CSettingsPage1& operator=(const CSettingsPage1&) = delete;

  SettingsRecord* m_pRecord = nullptr;
  bool m_Created = false;

  void LoadFromRecord(const SettingsRecord& record);
  void SaveToRecord();
  // Reads every edit into the record and applies the enable rules.
  void ParseFields();

  BEGIN_MSG_MAP(CSettingsPage1)
  MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
  MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
  CHAIN_MSG_MAP(CPropertyPageImpl<CSettingsPage1>)
  REFLECT_NOTIFICATIONS()
  END_MSG_MAP()

  BEGIN_DDX_MAP(CSettingsPage1)
  DDX_CHECK(IDC_SUPPRESS_ZEROS, m_SuppressZerosCheck)
  DDX_RADIO(IDC_TEXT_HEIGHT_STYLE, m_TextHeightRadio)
  DDX_RADIO(IDC_TABLE_HEIGHT_STYLE, m_TableHeightRadio)
  DDX_RADIO(IDC_LAYER_CURRENT, m_LayerRadio)
  DDX_TEXT(IDC_SCALE_FACTOR, m_ScaleFactorText)
  DDX_TEXT(IDC_AREA_UNIT, m_AreaUnitText)
  DDX_TEXT(IDC_PERIMETER_UNIT, m_PerimeterUnitText)
  DDX_TEXT(IDC_DECIMAL_PLACES, m_DecimalPlacesText)
  DDX_TEXT(IDC_INDEX_PREFIX, m_IndexPrefixText)
  DDX_TEXT(IDC_INITIAL_INDEX, m_InitialIndexText)
  DDX_TEXT(IDC_TEXT_HEIGHT, m_TextHeightText)
  DDX_TEXT(IDC_TABLE_TEXT_HEIGHT, m_TableTextHeightText)
  DDX_TEXT(IDC_LAYER_NAME, m_LayerNameText)
  END_DDX_MAP()

 private:
  LRESULT OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnDestroy(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);

  int m_SuppressZerosCheck = 0;
  int m_TextHeightRadio = 0;
  int m_TableHeightRadio = 0;
  int m_LayerRadio = 0;
  std::wstring m_ScaleFactorText, m_AreaUnitText, m_PerimeterUnitText, m_DecimalPlacesText, m_IndexPrefixText,
      m_InitialIndexText, m_TextHeightText, m_TableTextHeightText, m_LayerNameText;
  HFONT m_SmallFont = nullptr;  // bold, for the group boxes
  HFONT m_LargeFont = nullptr;  // bold, for the edits
};

class CSettingsPage2 : public CPropertyPageImpl<CSettingsPage2>, public CWinDataExchange<CSettingsPage2> {
 public:
  enum { IDD = IDD_SETTINGS_ACCURACY };

  CSettingsPage2() = default;
  ~CSettingsPage2() override;
  CSettingsPage2(const CSettingsPage2&) = delete;
  CSettingsPage2& operator=(const CSettingsPage2&) = delete;

  SettingsRecord* m_pRecord = nullptr;
  bool m_Created = false;
  CColorButton m_wndColor;

  void LoadFromRecord(const SettingsRecord& record);
  void SaveToRecord();
  // Reads the edits and the colour button into the record and applies the
  // enable rules.
  void ParseFields();

  BEGIN_MSG_MAP(CSettingsPage2)
  MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
  MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
  CHAIN_MSG_MAP(CPropertyPageImpl<CSettingsPage2>)
  REFLECT_NOTIFICATIONS()
  END_MSG_MAP()

  BEGIN_DDX_MAP(CSettingsPage2)
  DDX_CHECK(IDC_ISLANDS, m_IslandsCheck)
  DDX_RADIO(IDC_TOLERANCE_AUTOMATIC, m_ToleranceRadio)
  DDX_RADIO(IDC_SPLINE_STANDARD, m_SplineRadio)
  DDX_RADIO(IDC_COLOR_CURRENT, m_ColorRadio)
  DDX_TEXT(IDC_TOLERANCE, m_ToleranceText)
  DDX_TEXT(IDC_POLYLINE_WIDTH, m_PolylineWidthText)
  END_DDX_MAP()

 private:
  LRESULT OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnDestroy(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);

  int m_IslandsCheck = 0;
  int m_ToleranceRadio = 0;
  int m_SplineRadio = 0;
  int m_ColorRadio = 0;
  std::wstring m_ToleranceText, m_PolylineWidthText;
  HFONT m_SmallFont = nullptr;
  HFONT m_LargeFont = nullptr;
};
