// UTF-8 for the window stand-in and its resource compiler: one encoder and
// one decoder, so that a text means the same to both.
//
// The decoder accepts exactly the well-formed sequences of the Unicode
// standard. Anything else is malformed: a byte that starts no character, a
// sequence cut short, an overlong form, a surrogate, a value beyond
// U+10FFFF. What happens then is the caller's choice (OnError).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace w32sim {
namespace utf8 {

constexpr uint32_t kReplacement = 0xFFFD;

enum class OnError {
  // Each maximal malformed part (the longest start of a well-formed
  // sequence, or one byte) becomes U+FFFD, and decoding goes on.
  kReplace,
  // Decoding stops at the first malformed part.
  kReject,
};

// Appends the encoding of one character. A surrogate or a value beyond
// U+10FFFF is no character and is written as U+FFFD.
inline void Append(uint32_t c, std::string& out) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes text into out (appending). True when the text is well formed; with
// kReject, false at the first malformed part, whose byte offset goes to
// *errorAt when given (out then holds what came before it).
inline bool Decode(const std::string& text, OnError policy, std::wstring& out, size_t* errorAt = nullptr) {
  bool wellFormed = true;
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += static_cast<wchar_t>(b);
      ++i;
      continue;
    }
    // The length of the sequence and the range of its second byte, which
    // rules out overlong forms, surrogates and values beyond U+10FFFF.
    int length = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    uint32_t c = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      c = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      c = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    }
    int taken = length ? 1 : 0;
    while (taken > 0 && taken < length && i + taken < n) {
      const unsigned char cb = static_cast<unsigned char>(text[i + taken]);
      if (cb < (taken == 1 ? lo : 0x80) || cb > (taken == 1 ? hi : 0xBF)) break;
      c = (c << 6) | (cb & 0x3F);
      ++taken;
    }
    if (length && taken == length) {
      out += static_cast<wchar_t>(c);
      i += static_cast<size_t>(length);
      continue;
    }
    wellFormed = false;
    if (policy == OnError::kReject) {
      if (errorAt) *errorAt = i;
      return false;
    }
    out += static_cast<wchar_t>(kReplacement);
    i += static_cast<size_t>(taken ? taken : 1);
  }
  return wellFormed;
}

}  // namespace utf8
}  // namespace w32sim
