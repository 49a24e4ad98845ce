#pragma once
// A regular file opened for reading by position through one buffer, so that
// walking many small records costs a system call per buffer, not several per
// record.
//
// Only a regular file is opened: a FIFO, device or socket could block the
// open or the first read for as long as no writer comes, and impulse loads
// run under the engine lock. Such a path is told apart before anything
// blocks (stat first, then an open that never waits, checked again).
//
// Not thread-safe; one object serves one reader.

#include <cstdint>
#include <string>
#include <vector>

class qvxBufferedReader
{
public:
  enum class Opened
  {
    Yes,
    Failed,     // missing, a folder, no permission: what open(2) or stat(2) refused
    NotRegular, // a FIFO, device or socket: never read
  };

  qvxBufferedReader() = default;
  ~qvxBufferedReader();
  qvxBufferedReader(const qvxBufferedReader&) = delete;
  qvxBufferedReader& operator=(const qvxBufferedReader&) = delete;

  // Opens path (UTF-8; a symbolic link is followed). Closes what was open first.
  Opened open(const std::string& path);
  void close();
  bool isOpen() const { return m_fd >= 0; }

  // The file's length when it was opened.
  int64_t length() const { return m_length; }

  // Up to count bytes from position on; the count read, short at the end of
  // the file or on an error. Small reads come from the buffer, large ones go
  // straight into the caller's memory.
  int64_t read(int64_t position, void* buffer, int64_t count);

private:
  int64_t readFromFile(int64_t position, uint8_t* buffer, int64_t count) const;

  static constexpr int64_t kBufferSize = 64 * 1024;

  int m_fd = -1;                 // owned; -1 while closed
  int64_t m_length = 0;
  std::vector<uint8_t> m_buffer; // kBufferSize bytes once a small read needs them
  int64_t m_bufferStart = 0;     // file position of m_buffer[0]
  int64_t m_bufferFill = 0;      // valid bytes in m_buffer
};
