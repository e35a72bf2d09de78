/*
 * Turns wide characters into UTF-8 bytes and writes them to a narrow file stream. Single
 * characters arrive through overflow and runs through xsputn, and both hand each character to put.
 * A write error sets m_Failed, which makes both refuse further characters until open clears it.
 */
#include "win32/wfstream.h"

#include "utf8.h"
#include "win32/standin.h"

namespace w32 {

WideFileBuffer::~WideFileBuffer() { close(); }

bool WideFileBuffer::open(const wchar_t* path, std::ios_base::openmode mode) {
  if (m_File.is_open() || !path || !*path) return false;
  m_TextMode = (mode & std::ios_base::binary) == 0;
  m_Failed = false;
  // The bytes are written as they are; the text mode's line ends are made
  // here, not by the system's library.
  std::ios_base::openmode bytes = std::ios_base::out | std::ios_base::binary;
  if (mode & std::ios_base::app) bytes |= std::ios_base::app;
  if (mode & std::ios_base::trunc) bytes |= std::ios_base::trunc;
  m_File.open(w32sim::ToUtf8(path), bytes);
  return m_File.is_open();
}

bool WideFileBuffer::close() {
  // With no file open this repeats the last outcome, so a second close gives the same answer as
  // the first.
  if (!m_File.is_open()) return !m_Failed;
  m_File.flush();
  if (!m_File) m_Failed = true;
  m_File.close();
  if (m_File.fail()) m_Failed = true;
  return !m_Failed;
}

void WideFileBuffer::put(wchar_t c) {
  std::string bytes;
  if (c == L'\n' && m_TextMode) {
    bytes = "\r\n";
  } else {
    w32sim::utf8::Append(static_cast<uint32_t>(c), bytes);
  }
  m_File.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!m_File) m_Failed = true;
}

WideFileBuffer::int_type WideFileBuffer::overflow(int_type c) {
  if (!m_File.is_open() || m_Failed) return traits_type::eof();
  // An eof argument carries no character, so nothing is written and a value other than eof reports
  // success.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  put(traits_type::to_char_type(c));
  return m_Failed ? traits_type::eof() : c;
}

std::streamsize WideFileBuffer::xsputn(const wchar_t* s, std::streamsize n) {
  if (!m_File.is_open() || m_Failed) return 0;
  std::streamsize done = 0;
  for (; done < n && !m_Failed; ++done) put(s[done]);
  // The loop counts the failing character before it stops, so it is taken off again: a failure on
  // the third character returns 2.
  return m_Failed ? done - 1 : done;
}

int WideFileBuffer::sync() {
  if (!m_File.is_open()) return 0;
  m_File.flush();
  if (!m_File) m_Failed = true;
  return m_Failed ? -1 : 0;
}

}  // namespace w32
