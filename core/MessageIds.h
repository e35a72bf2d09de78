// The ids of the message table that the run of the command uses, by name.
// The values are the table's ids; the names say what each text is.
#pragma once

constexpr int kMsgSelectObjectsPrompt = 0;  // "Select objects or [$d1/$d2]:"
constexpr int kMsgStatus = 20;
constexpr int kMsgDataPreparation = 115;
constexpr int kMsgProcessingInProgress = 120;
constexpr int kMsgElapsedTime = 150;
constexpr int kMsgKeywordSettings = 200;
constexpr int kMsgKeywordAbout = 205;
constexpr int kMsgSelectionKeywords = 250;  // local keywords, "_", global keywords
constexpr int kMsgProductNameUpper = 1040;
constexpr int kMsgProductName = 1050;
constexpr int kMsgProgramSettings = 1052;
constexpr int kMsgAreaNotFound = 1500;
