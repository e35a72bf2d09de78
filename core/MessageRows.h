// The rows of the message table: each id with its English and Russian text
// and the placeholders filled while the table is built.
#pragma once

#include <vector>

struct MessagePlaceholder {
  int n;                // fills "$dN"
  int messageId;        // with the text of this message (-1: none), or ...
  const wchar_t* text;  // ... with this text
};

struct MessageRow {
  int id;
  const wchar_t* english;
  const wchar_t* russian;
  std::vector<MessagePlaceholder> placeholders;
};

// In ascending order of id.
const std::vector<MessageRow>& MessageRows();
