// A wide-character output file stream opened by a wide path, as the
// platform's C++ library provides it (the stream class of the library takes
// a wide file name there).
//
// In text mode every L'\n' is stored as CR LF, as the platform's runtime
// stores it; characters are stored as UTF-8 without a byte-order mark, the
// encoding of the UTF-8 locale that the module gives the stream, whatever
// the process's own locale says. The path may hold any character.
//
// good() after close() says whether every byte reached the file: a full
// disk or a failed write sets the fail bit.
#pragma once

#include <fstream>
#include <ios>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace w32 {

class WideFileBuffer : public std::wstreambuf {
 public:
  WideFileBuffer() = default;
  ~WideFileBuffer() override;
  WideFileBuffer(const WideFileBuffer&) = delete;
  WideFileBuffer& operator=(const WideFileBuffer&) = delete;

  bool open(const wchar_t* path, std::ios_base::openmode mode);
  bool is_open() const { return m_File.is_open(); }
  // Flushes and closes; false when a write failed.
  bool close();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const wchar_t* s, std::streamsize n) override;
  int sync() override;

 private:
  void put(wchar_t c);
  std::ofstream m_File;
  bool m_TextMode = true;
  bool m_Failed = false;
};

class WideOutputFileStream : public std::wostream {
 public:
  WideOutputFileStream() : std::wostream(nullptr) { init(&m_Buffer); }
  explicit WideOutputFileStream(const wchar_t* path, std::ios_base::openmode mode = std::ios_base::out)
      : WideOutputFileStream() {
    open(path, mode);
  }
  void open(const wchar_t* path, std::ios_base::openmode mode = std::ios_base::out) {
    if (!m_Buffer.open(path, mode | std::ios_base::out))
      setstate(std::ios_base::failbit);
    else
      clear();
  }
  bool is_open() const { return m_Buffer.is_open(); }
  void close() {
    if (!m_Buffer.close()) setstate(std::ios_base::failbit);
  }

 private:
  WideFileBuffer m_Buffer;
};

}  // namespace w32
