// The ids of the message table, by name. The table (MessageRows.cpp) and
// every caller of GetText use these names; the values are the ids the table
// has always had, grouped by area: command line and processing dialog below
// 1000, general texts and the second settings page from 1000, web addresses
// and the About box from 2000, lists, table and the first settings page from
// 12000, the results dialog's menus and save dialogs from 15000.
//
// A name says what the text is; where one text stands twice (two pages, two
// groups), the name says which. The ids are plain ints, so that one held in a
// boost::any (the boxes take a text or an id) is found as an int.
#pragma once

// Command line and processing dialog.
constexpr int kMsgSelectObjectsPrompt = 0;  // "Select objects or [$d1/$d2]:"
constexpr int kMsgPickInternalPoint = 5;
constexpr int kMsgMessage = 10;  // the second word of every box caption
constexpr int kMsgStatus = 20;
constexpr int kMsgPleaseSelectObjects = 100;
constexpr int kMsgReadyToProcess = 110;
constexpr int kMsgDataPreparation = 115;
constexpr int kMsgProcessingInProgress = 120;
constexpr int kMsgProcessingCompleted = 130;
constexpr int kMsgElapsedTime = 150;
constexpr int kMsgKeywordSettings = 200;
constexpr int kMsgKeywordAbout = 205;
constexpr int kMsgSelectionKeywords = 250;  // local keywords, "_", global keywords
constexpr int kMsgTableInsertionPoint = 300;
constexpr int kMsgHelpFileName = 500;
constexpr int kMsgDone = 700;

// General texts.
constexpr int kMsgNoSelection = 1000;
constexpr int kMsgObjects = 1006;
constexpr int kMsgBoundaries = 1008;
constexpr int kMsgProductNameUpper = 1040;
constexpr int kMsgProductName = 1050;
constexpr int kMsgProgramSettings = 1052;
constexpr int kMsgAboutProgram = 1054;
constexpr int kMsgButtonSettings = 1100;
constexpr int kMsgButtonAbout = 1105;
constexpr int kMsgButtonExit = 1110;
constexpr int kMsgButtonSelect = 1115;
constexpr int kMsgButtonStart = 1120;
constexpr int kMsgButtonPickPoint = 1122;
constexpr int kMsgButtonBuildAll = 1123;
constexpr int kMsgButtonApply = 1125;
constexpr int kMsgButtonDefaults = 1130;
constexpr int kMsgButtonClose = 1135;
constexpr int kMsgButtonHelp = 1140;
constexpr int kMsgDefaults = 1160;  // the settings sheet's Defaults button

// The second settings page.
constexpr int kMsgToleranceSettings = 1200;
constexpr int kMsgOtherSettings = 1205;
constexpr int kMsgUseAutomaticTolerance = 1210;
constexpr int kMsgUseCustomTolerance = 1211;
constexpr int kMsgBoundarySettings = 1212;
constexpr int kMsgGenerateSolidFill = 1213;
constexpr int kMsgGeneratePolyline = 1214;
constexpr int kMsgPolylineWidth = 1215;
constexpr int kMsgColor = 1216;
constexpr int kMsgUseSolidFill = 1217;
constexpr int kMsgUseFavoriteColor = 1220;
constexpr int kMsgUseRandomColor = 1221;
constexpr int kMsgUseCurrentColor = 1225;
constexpr int kMsgColorSettings = 1230;
constexpr int kMsgIslandDetection = 1240;
constexpr int kMsgOptimizeBoundary = 1245;
constexpr int kMsgCombineIntoGroups = 1247;
constexpr int kMsgLayerSettings = 1250;
constexpr int kMsgUseCurrentLayer = 1251;
constexpr int kMsgUseFavoriteLayer = 1252;
constexpr int kMsgSplineProcessing = 1255;
constexpr int kMsgSplineStandardMode = 1257;
constexpr int kMsgSplineAcceleratedMode = 1259;

// Results of single boundaries.
constexpr int kMsgPolylineCreated = 1400;
constexpr int kMsgSolidFillCreated = 1401;
constexpr int kMsgAreaLine = 1405;         // "- Area:"
constexpr int kMsgVertexCountLine = 1410;  // "- Number of vertex:"
constexpr int kMsgIslandCountLine = 1415;  // "- Number of internal islands:"
constexpr int kMsgBoundaryNotDetermined = 1420;
constexpr int kMsgPolylineAlreadyCreated = 1425;
constexpr int kMsgSolidFillAlreadyCreated = 1426;
constexpr int kMsgAreaNotFound = 1500;
constexpr int kMsgCustomToleranceWarning = 1501;

// Web addresses and the About box.
constexpr int kMsgContactAddress = 2000;
constexpr int kMsgHelpFileNotFound = 2001;
constexpr int kMsgForumAddress = 2003;
constexpr int kMsgWebsiteAddress = 2010;
constexpr int kMsgProductForHost = 3000;  // "$d1 for $d2"
constexpr int kMsgVersionLine = 3005;
constexpr int kMsgWebsiteLine = 3010;
constexpr int kMsgFeedbackLine = 3015;

constexpr int kMsgCopiedToClipboard = 10560;
// The warnings of an export that could not be done.
constexpr int kMsgClipboardNotSet = 10561;
constexpr int kMsgFileNotWritten = 10562;  // followed by the path

// The results dialog, its lists, table and exports.
constexpr int kMsgTableTitle = 12000;  // "TABLE"
constexpr int kMsgTableTotal = 12010;  // "TOTAL:"
constexpr int kMsgTableArea = 12200;   // "AREA"
constexpr int kMsgTablePerimeter = 12210;
constexpr int kMsgColumnIndex = 12300;
constexpr int kMsgColumnArea = 12305;
constexpr int kMsgColumnPerimeter = 12307;
constexpr int kMsgSummaryInfo = 12310;
constexpr int kMsgSelectedInList = 12315;
constexpr int kMsgColumnParameter = 12330;
constexpr int kMsgSummaryTotal = 12350;     // "Total:"
constexpr int kMsgSummarySelected = 12355;  // "Selected:"
constexpr int kMsgObjectsAddedToList = 12390;

// The first settings page.
constexpr int kMsgGeneralSettings = 12400;
constexpr int kMsgAreaSettings = 12410;
constexpr int kMsgScaleFactor = 12415;
constexpr int kMsgAreaUnitName = 12420;
constexpr int kMsgPerimeterUnitName = 12422;
constexpr int kMsgDecimalPlaces = 12425;
constexpr int kMsgSuppressTrailingZeros = 12435;
constexpr int kMsgIndexSettings = 12450;
constexpr int kMsgTextPrefix = 12455;
constexpr int kMsgInitialValue = 12460;
constexpr int kMsgTextSettings = 12480;
constexpr int kMsgUseCurrentTextStyle = 12485;
constexpr int kMsgUseCustomTextHeight = 12490;
constexpr int kMsgTableSettings = 12500;
constexpr int kMsgUseCurrentTableStyle = 12505;
constexpr int kMsgUseCustomTableTextHeight = 12510;
constexpr int kMsgInsertLayerSettings = 12530;  // the layer of inserted objects
constexpr int kMsgInsertOnCurrentLayer = 12535;
constexpr int kMsgInsertOnCustomLayer = 12540;
constexpr int kMsgAccuracyAndBoundary = 12600;  // the second page's title

// The results dialog's menus.
constexpr int kMsgMenuEdit = 15000;
constexpr int kMsgMenuAddAll = 15005;
constexpr int kMsgMenuSelectAll = 15010;
constexpr int kMsgMenuRemove = 15015;
constexpr int kMsgMenuMerge = 15020;
constexpr int kMsgMenuRebuildIndexes = 15025;
constexpr int kMsgMenuExport = 15030;
constexpr int kMsgMenuCopyToClipboard = 15035;
constexpr int kMsgMenuExportCsv = 15040;
constexpr int kMsgMenuExportTxt = 15045;
constexpr int kMsgMenuMark = 15050;
constexpr int kMsgMenuInsertIndexes = 15055;
constexpr int kMsgMenuInsertAreas = 15060;
constexpr int kMsgMenuInsertPerimeters = 15063;
constexpr int kMsgMenuInsertIndexesAreas = 15065;
constexpr int kMsgMenuInsertIndexesPerimeters = 15067;
constexpr int kMsgMenuInsertIndexesAreasPerimeters = 15068;
constexpr int kMsgMenuInsertTable = 15070;
constexpr int kMsgMenuInsertBoundaries = 15075;
constexpr int kMsgMenuDeleteInserted = 15100;

// Titles of the save dialogs.
constexpr int kMsgSaveAsTxt = 16000;
constexpr int kMsgSaveAsCsv = 16005;
