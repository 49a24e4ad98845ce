/*
 * Serves positioned reads from one descriptor. open() checks the path, then the descriptor, and
 * sets m_fd and m_length once both pass. read() sends requests of kBufferSize or more straight to
 * readFromFile() and copies smaller ones out of a window of the file, which it refills on a miss.
 */
#include "dsp/soundfiles/qvxBufferedReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

qvxBufferedReader::~qvxBufferedReader() { close(); }

void qvxBufferedReader::close()
{
  if (m_fd >= 0)
    ::close(m_fd);
  // With m_fd at -1 a second close() does nothing, so open() and the destructor can call it in any
  // state.
  m_fd = -1;
  m_length = 0;
  m_bufferStart = 0;
  m_bufferFill = 0;
}

qvxBufferedReader::Opened qvxBufferedReader::open(const std::string& path)
{
  close();
  struct stat before;
  if (::stat(path.c_str(), &before) != 0 || S_ISDIR(before.st_mode))
    return Opened::Failed;
  if (!S_ISREG(before.st_mode))
    return Opened::NotRegular;
  // O_NONBLOCK: should a FIFO have taken the file's place since the stat,
  // the open still returns at once, and the check below refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return Opened::Failed;
  struct stat opened;
  if (::fstat(fd, &opened) != 0)
  {
    ::close(fd);
    return Opened::Failed;
  }
  if (!S_ISREG(opened.st_mode))
  {
    ::close(fd);
    return S_ISDIR(opened.st_mode) ? Opened::Failed : Opened::NotRegular;
  }
  m_fd = fd;
  m_length = static_cast<int64_t>(opened.st_size);
  return Opened::Yes;
}

int64_t qvxBufferedReader::readFromFile(int64_t position, uint8_t* buffer, int64_t count) const
{
  int64_t done = 0;
  while (done < count)
  {
    // One pread may return less than asked, so the loop carries on from done; the cap keeps each
    // request at 1 GiB.
    const size_t n = static_cast<size_t>(std::min<int64_t>(count - done, int64_t(1) << 30));
    const ssize_t got = ::pread(m_fd, buffer + done, n, static_cast<off_t>(position + done));
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    done += got;
  }
  return done;
}

int64_t qvxBufferedReader::read(int64_t position, void* buffer, int64_t count)
{
  if (m_fd < 0 || position < 0 || count <= 0 || !buffer)
    return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  if (count >= kBufferSize)
    return readFromFile(position, out, count);

  int64_t done = 0;
  while (done < count)
  {
    const int64_t at = position + done;
    // An empty window (m_bufferFill 0) misses at every position, which forces the first fill after
    // open().
    if (at < m_bufferStart || at >= m_bufferStart + m_bufferFill)
    {
      if (at >= m_length)
        break; // nothing past the end: no call for it
      m_buffer.resize(static_cast<size_t>(kBufferSize));
      m_bufferStart = at;
      m_bufferFill = readFromFile(at, m_buffer.data(), kBufferSize);
      if (m_bufferFill <= 0)
      {
        m_bufferFill = 0;
        break;
      }
    }
    const int64_t offset = at - m_bufferStart;
    // A read may straddle two windows: with 65536 bytes buffered from 0, ten bytes at 65530 take 6
    // here, then 4 after a refill at 65536.
    const int64_t n = std::min(count - done, m_bufferFill - offset);
    std::memcpy(out + done, m_buffer.data() + offset, static_cast<size_t>(n));
    done += n;
  }
  return done;
}
