/*
 * Reads and writes sample data in RIFF and Wave64 chunk containers. Opening walks the file once
 * and lists the chunk headers it meets; later searches use that list, and readData() fetches the
 * raw bytes, undoes the scrambling and converts them to float. Writing puts out a header, a
 * payload and padding, then goes back to correct the size, with the outer size corrected last in
 * close(). Reading goes through m_pReader and writing through m_pFile, while m_mode fixes id
 * widths, header sizes and alignment for both. m_encodingNumber selects the key in both
 * directions, so an encoding chunk must be written before the samples it applies to.
 */
#include "dsp/soundfiles/qvxmmFileHandling.h"

#include "base/core/qvxFile.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "base/message/qvxPathReports.h"
#include "dsp/soundfiles/qvxBufferedReader.h"
#include "dsp/soundfiles/qvxDitherSamples.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

static_assert(std::endian::native == std::endian::little,
              "samples are written and read as little-endian floats");

namespace
{
// The published Wave64 scheme: a four-character code followed by these 12 bytes.
constexpr uint8_t kWave64Suffix[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1,
                                       0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
constexpr uint8_t kWave64Riff[16] = {0x72, 0x69, 0x66, 0x66, 0x2E, 0x91, 0xCF, 0x11,
                                     0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
// Indexed by the CHUNK_ values, so the order here must follow theirs. The fifth byte is only the
// terminating null, which IdTable leaves out.
constexpr char kFourCC[qvxmmFileHandling::CHUNK_COUNT][5] = {
    "RIFF", "WAVE", "fmt ", "fact", "data", "cart", "PSMK",
    "MEXT", "bext", "LIST", "    ", "edat", "ekey", "qvxe"};

// Holds the ids in both widths, so chunkId() can hand out pointers that stay valid for the life of
// the program.
struct IdTable
{
  uint8_t riff[qvxmmFileHandling::CHUNK_COUNT][4];
  uint8_t guid[qvxmmFileHandling::CHUNK_COUNT][16];
  IdTable()
  {
    for (int i = 0; i < qvxmmFileHandling::CHUNK_COUNT; ++i)
    {
      std::memcpy(riff[i], kFourCC[i], 4);
      std::memcpy(guid[i], kFourCC[i], 4);
      std::memcpy(guid[i] + 4, kWave64Suffix, 12);
    }
    // The outer id does not follow the code-plus-suffix scheme, so the entry built by the loop is
    // replaced whole.
    std::memcpy(guid[0], kWave64Riff, 16);
    // The published Wave64 form GUID spells its code in lower case.
    std::memcpy(guid[1], "wave", 4);
  }
};
const IdTable& ids()
{
  static const IdTable table;
  return table;
}

// Our scrambling keys, one byte per encoding number. Entry 0 is 0: an
// unencoded file passes unchanged.
constexpr uint8_t kKeyTable[qvxmmFileHandling::kKeyCount] = {
    0x00, 0x5A, 0xA7, 0x3C, 0xE1, 0x96, 0x2B, 0xD4,
    0x71, 0x8E, 0x1F, 0xC3, 0x68, 0xB5, 0x4D, 0xF2};

// Longest "qvxe" payload looked at: the number and a short text are all it holds.
constexpr int64_t kMaxEncodingPayload = 4096;
// Beyond this a 64-bit chunk size cannot describe a file we could seek in.
constexpr uint64_t kMaxChunkSize = uint64_t(1) << 62;

uint32_t getLE32(const uint8_t* p)
{
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint64_t getLE64(const uint8_t* p) { return uint64_t(getLE32(p)) | (uint64_t(getLE32(p + 4)) << 32); }
// The result is signed: a format tag stored as FE FF reads as -2, and a channel count above 32767
// turns negative. The checks in readFormat() and readData() rely on seeing such values as out of
// range.
int16_t getLE16(const uint8_t* p) { return static_cast<int16_t>(uint16_t(p[0]) | (uint16_t(p[1]) << 8)); }
// Stores the low `bytes` bytes and drops the rest: 300 in 4 bytes becomes 2C 01 00 00.
void putLE(uint8_t* p, uint64_t v, int bytes)
{
  for (int i = 0; i < bytes; ++i)
    p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint8_t upper(uint8_t c) { return (c >= 'a' && c <= 'z') ? uint8_t(c - 'a' + 'A') : c; }
// The space is needed for codes such as "fmt ". Any other byte marks the header as damaged in
// scanChunks().
bool validIdByte(uint8_t c)
{
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ';
}
// A copy, not a pointer into utf8_str()'s buffer, which dies with the call.
std::string utf8(const wxString& s) { return std::string(s.utf8_str()); }
} // namespace

// An out-of-range number gives 0, which means no scrambling. readData() therefore refuses such
// numbers itself before it gets here.
uint8_t qvxmmFileHandling::getKeyByte(int encodingNumber)
{
  return (encodingNumber >= 0 && encodingNumber < kKeyCount) ? kKeyTable[encodingNumber] : 0;
}

qvxmmFileHandling::qvxmmFileHandling(const wxString& path, int mode, bool create)
    : m_mode(mode), m_created(create)
{
  // Sizes, ids and alignment all follow from the mode, so an unknown one stops here before any
  // file is touched.
  if (mode != MODE_RIFF && mode != MODE_WAVE64 && mode != MODE_RIFF_3)
  {
    QVX_LOG(QVX_LOG_ERROR, "Unsupported container mode %d", mode);
    return;
  }
  // The parameter hides the method of the same name, hence this->. On the reading side the
  // encoding is looked up at once, so that readData() already knows the key.
  if (create)
    this->create(path);
  else if (Open(path))
    isEncoded(m_encodingNumber, m_encodingText);
}

qvxmmFileHandling::~qvxmmFileHandling() { close(); }

int qvxmmFileHandling::getSizeofMMID() const { return m_mode == MODE_WAVE64 ? 16 : 4; }
// RIFF has a 4-byte id and a 4-byte size, Wave64 a 16-byte id and an 8-byte size.
int qvxmmFileHandling::getSizeofMMSUBCHUNKHEADER() const { return m_mode == MODE_WAVE64 ? 24 : 8; }

const uint8_t* qvxmmFileHandling::chunkId(int chunkIndex) const
{
  return m_mode == MODE_WAVE64 ? ids().guid[chunkIndex] : ids().riff[chunkIndex];
}

bool qvxmmFileHandling::isOpen() const
{
  return !m_error && ((m_pReader && m_pReader->isOpen()) || (m_pFile && m_pFile->IsOpened()));
}

int64_t qvxmmFileHandling::tell() const { return m_pFile ? m_pFile->Tell() : -1; }

// Moves the write file only; reads carry their own position through readAt().
bool qvxmmFileHandling::seekTo(int64_t position)
{
  return m_pFile && position >= 0 && m_pFile->Seek(position, wxFromStart) == position;
}

int64_t qvxmmFileHandling::readAt(int64_t position, void* buffer, int64_t count)
{
  return m_pReader ? m_pReader->read(position, buffer, count) : 0;
}

// A null id stands for the chunk whose header was written last. Unprintable bytes become '?' so
// the log stays readable.
wxString qvxmmFileHandling::getChunkName(const uint8_t* id) const
{
  if (!id)
    id = m_chunk.id;
  if (id[0] == 0)
    return "Unknown!";
  char name[5] = {};
  for (int i = 0; i < 4; ++i)
    name[i] = (id[i] >= 0x20 && id[i] < 0x7F) ? char(id[i]) : '?';
  return wxString::FromAscii(name);
}

// Ignores case in the four-character code only, so "DATA" matches "data"; the remaining 12 bytes
// of a Wave64 id must be equal. In RIFF mode that last comparison covers 0 bytes and succeeds.
bool qvxmmFileHandling::idsMatch(const uint8_t* a, const uint8_t* b) const
{
  const int n = getSizeofMMID();
  if (std::memcmp(a, b, n) == 0)
    return true;
  for (int i = 0; i < 4; ++i)
    if (upper(a[i]) != upper(b[i]))
      return false;
  return std::memcmp(a + 4, b + 4, n - 4) == 0;
}

bool qvxmmFileHandling::Open(const wxString& path)
{
  // Set first so that each early return leaves the object in the failed state; it is cleared only
  // after the walk succeeds.
  m_error = true;
  m_headerRead = false;
  m_chunks.clear();
  m_walkDamaged = false;
  const std::string name(path.utf8_str());
  m_pReader = std::make_unique<qvxBufferedReader>();
  switch (m_pReader->open(name))
  {
  case qvxBufferedReader::Opened::Yes:
    break;
  case qvxBufferedReader::Opened::NotRegular:
    qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR,
               "The file %s\nis not a regular file (a pipe, device or socket) and is not read.", name.c_str());
    QVX_LOG(QVX_LOG_ERROR, "Not a regular file: %s", name.c_str());
    m_pReader.reset();
    return false;
  case qvxBufferedReader::Opened::Failed:
    qvxReportFileOpenFailure(name);
    QVX_LOG(QVX_LOG_ERROR, "Could not open file %s", name.c_str());
    m_pReader.reset();
    return false;
  }
  m_fileLength = m_pReader->length();

  const int headerSize = getSizeofMMSUBCHUNKHEADER();
  uint8_t raw[24];
  if (readAt(0, raw, headerSize) != headerSize)
  {
    QVX_LOG(QVX_LOG_ERROR, "qvxmmFileHandling::Open iReadBytes != getSizeofMMSUBCHUNKHEADER()");
    return false;
  }
  m_outer = ChunkHeader{};
  std::memcpy(m_outer.id, raw, getSizeofMMID());
  m_outer.size = m_mode == MODE_WAVE64 ? getLE64(raw + 16) : getLE32(raw + 4);
  if (!idsMatch(m_outer.id, chunkId(CHUNK_RIFF)))
  {
    QVX_LOG(QVX_LOG_WARNING, "File %s is not a riff file...", utf8(path).c_str());
    return false;
  }
  if (m_mode == MODE_WAVE64)
  {
    // A Wave64 size includes its own 24-byte header. A smaller value would wrap around to a huge
    // unsigned number in the subtraction below.
    if (m_outer.size < 24)
    {
      QVX_LOG(QVX_LOG_ERROR, "Invalid chunk length");
      return false;
    }
    m_outer.size -= 24;
  }

  const int64_t outerStart = headerSize;
  uint8_t form[16];
  if (readAt(outerStart, form, getSizeofMMID()) != getSizeofMMID())
  {
    QVX_LOG(QVX_LOG_ERROR, "qvxmmFileHandling::Open iReadBytes != getSizeofMMID()");
    return false;
  }

  // Bytes that really follow the outer header. A 1000-byte RIFF file claiming 5000 gets 1000 - 8 =
  // 992, so the walk ends at byte 1000.
  const int64_t room = std::max<int64_t>(m_fileLength - outerStart, 0);
  if (m_outer.size > static_cast<uint64_t>(room))
  {
    QVX_LOG(QVX_LOG_WARNING, "Riff chunk is 'bigger' than total size of file. File is definitly "
                             "corrupt! Patching internal data to match");
    m_outer.size = static_cast<uint64_t>(room);
  }
  m_outerEnd = outerStart + static_cast<int64_t>(m_outer.size);
  m_headerRead = true;
  // Fails only for too many chunks. A damaged header still lets the file open, with the chunks
  // found before it.
  if (!scanChunks())
  {
    m_headerRead = false;
    m_chunks.clear();
    qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR, "The file %s\nholds more than %d chunks and is not read.",
               name.c_str(), kMaxChunks);
    QVX_LOG(QVX_LOG_ERROR, "More than %d chunks in %s: not read", kMaxChunks, name.c_str());
    return false;
  }
  m_error = false;
  return true;
}

// The one walk of the file: every chunk header from the form type on, each
// chunk's payload skipped by position. It ends at the outer chunk's end, at a
// header cut short by the file's end, or at a damaged header (noted: a search
// that does not find its chunk before it fails). False past kMaxChunks.
bool qvxmmFileHandling::scanChunks()
{
  const int alignment = m_mode == MODE_WAVE64 ? 8 : 2;
  const int headerSize = getSizeofMMSUBCHUNKHEADER();
  // The first chunk follows the outer header and the form type: byte 12 in RIFF, byte 40 in
  // Wave64.
  int64_t position = getSizeofMMSUBCHUNKHEADER() + getSizeofMMID();
  for (;;)
  {
    // Chunks start on even positions in RIFF, on multiples of 8 in Wave64.
    if (position % alignment != 0)
      position += alignment - position % alignment;
    if (position >= m_outerEnd)
      return true;
    uint8_t raw[24];
    if (readAt(position, raw, headerSize) != headerSize)
    {
      QVX_LOG(QVX_LOG_STATUS, "Could not enter chunk. May have reached end of file");
      return true;
    }
    ChunkEntry entry{};
    std::memcpy(entry.header.id, raw, getSizeofMMID());
    entry.header.size = m_mode == MODE_WAVE64 ? getLE64(raw + 16) : getLE32(raw + 4);
    bool damaged = false;
    if (m_mode == MODE_WAVE64)
    {
      // The header size is taken off only when it fits, so a bad size cannot wrap before it is
      // reported.
      damaged = entry.header.size < 24;
      entry.header.size -= damaged ? 0 : 24;
    }
    // The limit also keeps the position sum at the end of the loop within a signed 64-bit value.
    damaged = damaged || entry.header.size > kMaxChunkSize;
    for (int i = 0; i < 4; ++i)
      damaged = damaged || !validIdByte(entry.header.id[i]);
    if (damaged)
    {
      QVX_LOG(QVX_LOG_ERROR, "Invalid chunk header at byte %lld", static_cast<long long>(position));
      m_walkDamaged = true;
      return true;
    }
    // Tested before adding, so a file with exactly kMaxChunks chunks is accepted.
    if (m_chunks.size() == static_cast<size_t>(kMaxChunks))
      return false;
    entry.payloadPos = position + headerSize;
    m_chunks.push_back(entry);
    // The payload's end is not compared with the file length here; readData() does that for the
    // bytes it needs. A RIFF chunk at byte 12 with 17 payload bytes ends at 37, and the next
    // header is looked for at 38.
    position = entry.payloadPos + static_cast<int64_t>(entry.header.size);
  }
}

// Writes zeros up to the next chunk boundary and returns how many. At position 37 a Wave64 file
// gets 3 bytes and a RIFF file 1. An aligned position writes nothing, which lets headers be
// rewritten in place.
int qvxmmFileHandling::alignFilePointer()
{
  const int alignment = m_mode == MODE_WAVE64 ? 8 : 2;
  const int64_t position = tell();
  if (position < 0)
    return 0;
  const int remainder = static_cast<int>(position % alignment);
  if (remainder == 0)
    return 0;
  const int pad = alignment - remainder;
  static const uint8_t zeros[8] = {};
  const size_t written = m_pFile->Write(zeros, pad);
  if (static_cast<int>(written) != pad)
  {
    QVX_LOG(QVX_LOG_ERROR, "Could not pad with zeroes, rewinding...");
    m_pFile->Seek(-static_cast<wxFileOffset>(written), wxFromCurrent);
    return 0;
  }
  return pad;
}

// Returns an index into m_chunks, counting from `from` inclusive, or -1. `optional` only silences
// the warning about a missing chunk.
int qvxmmFileHandling::findChunk(int from, int chunkIndex, bool optional)
{
  if (chunkIndex < 0 || chunkIndex >= CHUNK_COUNT)
    return -1;
  const uint8_t* id = chunkId(chunkIndex);
  // The session log's readers know these rows: keep their texts.
  QVX_LOG(QVX_LOG_VERBOSE, "Trying to find chunk \"%s\"", utf8(getChunkName(id)).c_str());
  for (size_t i = static_cast<size_t>(std::max(from, 0)); i < m_chunks.size(); ++i)
    if (idsMatch(m_chunks[i].header.id, id))
    {
      QVX_LOG(QVX_LOG_STATUS, "Chunk found!");
      return static_cast<int>(i);
    }
  if (!optional)
    QVX_LOG(QVX_LOG_WARNING, "Chunk not found...");
  // The missing chunk might lie beyond the damaged header, so the failed search counts as an error
  // of the file and blocks later reads.
  if (m_walkDamaged)
    m_error = true;
  return -1;
}

void qvxmmFileHandling::readFormat()
{
  // The fields act as a cache once all three are nonzero. While one of them is 0, each call parses
  // the chunks again.
  if (m_error || (m_channels != 0 && m_sampleRate != 0 && m_frames != 0))
    return;

  // "data" counts only after "fmt ": what comes before the format is not
  // known to be samples of it.
  const int fmt = findChunk(0, CHUNK_FMT);
  if (fmt < 0)
    return;
  {
    const ChunkEntry& chunk = m_chunks[static_cast<size_t>(fmt)];
    // A chunk shorter than 16 bytes leaves the fields it does not cover at 0.
    uint8_t bytes[16] = {};
    const int64_t wanted = static_cast<int64_t>(std::min<uint64_t>(chunk.header.size, sizeof bytes));
    // Bytes 8 to 13 are read but not used, since the frame size is worked out from channels and
    // bits below.
    readAt(chunk.payloadPos, bytes, wanted);
    m_iFormatTag = getLE16(bytes);
    m_channels = getLE16(bytes + 2);
    m_sampleRate = static_cast<int32_t>(getLE32(bytes + 4));
    m_bitsPerSample = getLE16(bytes + 14);
  }
  const int data = findChunk(fmt + 1, CHUNK_DATA);
  if (data >= 0)
  {
    const uint64_t size = m_chunks[static_cast<size_t>(data)].header.size;
    // 20- and 22-bit samples are held in 3 bytes, like 24-bit ones.
    // size * 8 / (channels * container bits), without the overflow of size * 8.
    const int64_t containerBytes = m_bitsPerSample > 0 ? (m_bitsPerSample + 7) / 8 : 0;
    // Stereo 20-bit samples take (20 + 7) / 8 = 3 bytes each and 6 per frame, so 600 bytes make
    // 100 frames. A trailing partial frame is dropped, and a negative channel count ends up in the
    // zero-frames case.
    const int64_t frameBytes = static_cast<int64_t>(m_channels) * containerBytes;
    // No divisor (0 channels or 0 bits): no frames, which every user treats as no impulse.
    m_frames = frameBytes > 0 ? static_cast<int64_t>(size / static_cast<uint64_t>(frameBytes)) : 0;
  }
}

int qvxmmFileHandling::getChannels()
{
  if (m_error)
    return 0;
  readFormat();
  return m_channels;
}

int qvxmmFileHandling::getSampleRate()
{
  if (m_error)
    return 0;
  readFormat();
  return m_sampleRate;
}

// The size is in frames, not bytes or single samples.
int64_t qvxmmFileHandling::getDataSize()
{
  if (m_error)
    return 0;
  readFormat();
  return m_frames;
}

// Returns true when the chunk exists, whatever it holds. Either a positive number or a text comes
// back; the other stays 0 or empty.
bool qvxmmFileHandling::isEncoded(int& number, wxString& encodingText)
{
  number = 0;
  encodingText.clear();
  if (!m_headerRead || !m_pReader)
    return false;
  // A question asked afresh: a damaged header met by an earlier search does
  // not stand against the file here.
  m_error = false;
  // The damage flag is hidden during the search, because findChunk() would otherwise turn the
  // absence of this optional chunk into an error. It is restored for the searches that follow.
  const bool damaged = m_walkDamaged;
  m_walkDamaged = false;
  const int found = findChunk(0, CHUNK_QVXE, true);
  m_walkDamaged = damaged;
  if (found < 0)
  {
    QVX_LOG(QVX_LOG_STATUS, "The file is not using qvx data encoding");
    return false;
  }

  // Only the start of the payload matters: a decimal number, or a text.
  const ChunkEntry& chunk = m_chunks[static_cast<size_t>(found)];
  // The header's size may promise more than the file holds, so the buffer is limited by the bytes
  // present as well as by the cap.
  const int64_t available = std::max<int64_t>(m_fileLength - chunk.payloadPos, 0);
  const int64_t size =
      std::min({static_cast<int64_t>(chunk.header.size), available, kMaxEncodingPayload});
  std::vector<char> payload(static_cast<size_t>(size));
  const int64_t got = readAt(chunk.payloadPos, payload.data(), size);
  payload.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));

  int64_t value = 0;
  // Reads leading digits and stops at the first other byte: "12ab" gives 12 and "ab" gives 0.
  // Capping at INT_MAX in each step keeps a long run of digits from overflowing.
  for (char c : payload)
  {
    if (c < '0' || c > '9')
      break;
    value = std::min<int64_t>(value * 10 + (c - '0'), INT_MAX);
  }
  number = static_cast<int>(value);
  // A payload of "0" also lands here: the number stays 0 and the text becomes "0".
  if (number <= 0)
  {
    const auto end = std::find(payload.begin(), payload.end(), '\0');
    encodingText = wxString::From8BitData(payload.data(), end - payload.begin());
  }
  QVX_LOG(QVX_LOG_STATUS, "The file is using qvx data encoding: Integer = %d, String = %s", number,
          utf8(encodingText).c_str());
  return true;
}

// XOR with the same byte undoes itself, so this serves reading and writing alike. The key does not
// depend on position, so data may be passed in blocks of any length.
void qvxmmFileHandling::scramble(uint8_t* bytes, int64_t count) const
{
  const uint8_t key = getKeyByte(m_encodingNumber);
  if (key == 0)
    return;
  for (int64_t i = 0; i < count; ++i)
    bytes[i] ^= key;
}

// Returns an array from new[] that the caller must release with delete[], or null on failure. Test
// the pointer rather than framesRead, because the count is set before the bytes are checked and
// read.
float* qvxmmFileHandling::readData(int maxFrames, int* framesRead, int chunkIndex)
{
  int dummy = 0;
  if (!framesRead)
    framesRead = &dummy;
  *framesRead = 0;
  if (m_error)
    return nullptr;
  readFormat();
  if (m_error || m_frames == 0)
    return nullptr;

  const int found = findChunk(0, chunkIndex);
  if (found < 0)
  {
    QVX_LOG(QVX_LOG_ERROR, "Could not find chunk");
    return nullptr;
  }
  const int64_t start = m_chunks[static_cast<size_t>(found)].payloadPos;

  int code = 0;
  // Tag 1 selects integer samples and tag 3 float ones. The codes chosen are the odd,
  // little-endian ones, so the converter swaps no bytes.
  if (m_iFormatTag == 1)
  {
    switch (m_bitsPerSample)
    {
    case 8: code = qvxDitherSamples::PCM8; break;
    case 16: code = qvxDitherSamples::PCM16; break;
    case 20: code = qvxDitherSamples::PCM20; break;
    case 22: code = qvxDitherSamples::PCM22; break;
    case 24: code = qvxDitherSamples::PCM24; break;
    case 32: code = qvxDitherSamples::PCM32; break;
    }
  }
  else if (m_iFormatTag == 3)
  {
    if (m_bitsPerSample == 32)
      code = qvxDitherSamples::FLOAT32;
    else if (m_bitsPerSample == 64)
      code = qvxDitherSamples::FLOAT64;
  }
  if (code == 0)
  {
    QVX_LOG(QVX_LOG_ERROR, "Wrong m_iFormatTag, %d, %d bps", m_iFormatTag, m_bitsPerSample);
    return nullptr;
  }
  // convert() refuses other channel counts and its result is not tested below, so they must be
  // stopped here.
  if (m_channels < 1 || m_channels > qvxDitherSamples::kMaxChannels)
  {
    QVX_LOG(QVX_LOG_ERROR, "Cannot read %d channels of data", m_channels);
    return nullptr;
  }
  // An unknown number would get key 0, and scrambled bytes would be passed on as if they were
  // samples.
  if (m_encodingNumber < 0 || m_encodingNumber >= kKeyCount)
  {
    QVX_LOG(QVX_LOG_ERROR, "Unknown data encoding %d", m_encodingNumber);
    return nullptr;
  }

  const int64_t n = std::min<int64_t>(m_frames, maxFrames);
  if (n <= 0)
    return nullptr;
  *framesRead = static_cast<int>(n);

  // 4096 stereo frames of 24 bits need 2 * 4096 * 3 = 24576 bytes.
  const int64_t byteCount = m_channels * n * qvxDitherSamples::getBytesPerSample(code);
  const int64_t available = std::max<int64_t>(m_fileLength - start, 0);
  if (byteCount > available)
  {
    // Refused before allocating: the header promises more than the file holds.
    QVX_LOG(QVX_LOG_ERROR, "Read %lld of %lld bytes of data", static_cast<long long>(available),
            static_cast<long long>(byteCount));
    return nullptr;
  }

  std::vector<uint8_t> raw(static_cast<size_t>(byteCount));
  const int64_t got = readAt(start, raw.data(), byteCount);
  if (got != byteCount)
  {
    QVX_LOG(QVX_LOG_ERROR, "Read %lld of %lld bytes of data", static_cast<long long>(got),
            static_cast<long long>(byteCount));
    return nullptr;
  }
  // Must come before the conversion, because the key was applied to the stored bytes and not to
  // the float values.
  scramble(raw.data(), byteCount);

  float* samples = new float[static_cast<size_t>(n * m_channels)];
  qvxDitherSamples(code, qvxDitherSamples::FLOAT32)
      .convert(raw.data(), samples, static_cast<int>(n), m_channels);
  return samples;
}

bool qvxmmFileHandling::create(const wxString& path)
{
  // Payloads are written plain until writeEncodingChunk() sets a number.
  m_encodingNumber = 0;
  m_error = true;
  m_encodingText.clear();
  QVX_LOG(QVX_LOG_VERBOSE, "Creating file %s", utf8(path).c_str());
  // A second call drops the earlier file without correcting its outer size; that happens only in
  // close().
  delete m_pFile;
  m_pFile = new qvxFile(std::string(path.utf8_str()), qvxFile::modeWriteThenReadWrite);
  if (!m_pFile->IsOpened())
  {
    QVX_LOG(QVX_LOG_ERROR, "Could not create %s", utf8(path).c_str());
    delete m_pFile;
    m_pFile = nullptr;
    return false;
  }
  // The outer size counts only the form type until close() corrects it.
  if (!writeCompleteChunk(chunkId(CHUNK_RIFF), chunkId(CHUNK_WAVE), getSizeofMMID(), CHUNK_RIFF))
  {
    delete m_pFile;
    m_pFile = nullptr;
    return false;
  }
  m_error = false;
  return true;
}

bool qvxmmFileHandling::writeChunkHeader(const uint8_t* id, int64_t payloadSize)
{
  if (!m_pFile)
  {
    m_error = true;
    return false;
  }
  uint8_t raw[24] = {};
  const int headerSize = getSizeofMMSUBCHUNKHEADER();
  std::memcpy(raw, id, getSizeofMMID());
  // The stored Wave64 size includes the header: a 16-byte payload is recorded as 40 there and as
  // 16 in RIFF.
  if (m_mode == MODE_WAVE64)
    putLE(raw + 16, static_cast<uint64_t>(payloadSize) + 24, 8);
  else
    putLE(raw + 4, static_cast<uint64_t>(payloadSize), 4);
  // Aligning comes before the position is noted, so endChunk() returns to the header itself and
  // not to the padding.
  alignFilePointer();
  m_chunkHeaderPos = tell();
  const size_t written = m_pFile->Write(raw, headerSize);
  if (static_cast<int>(written) != headerSize)
  {
    // Steps back over the partial header so that the next write replaces it.
    m_pFile->Seek(-static_cast<wxFileOffset>(written), wxFromCurrent);
    return false;
  }
  m_chunkPayloadPos = tell();
  m_chunk = ChunkHeader{};
  std::memcpy(m_chunk.id, id, getSizeofMMID());
  m_chunk.size = static_cast<uint64_t>(payloadSize);
  return true;
}

bool qvxmmFileHandling::writeChunkPayload(const void* data, int64_t size, int chunkIndex)
{
  if (!m_pFile || size < 0)
    return false;
  // Only sample chunks are scrambled. The encoding chunk and the format must stay readable without
  // a key.
  const bool scrambled =
      (chunkIndex == CHUNK_DATA || chunkIndex == CHUNK_EDAT) && getKeyByte(m_encodingNumber) != 0;
  const auto* bytes = static_cast<const uint8_t*>(data);
  int64_t written = 0;
  if (!scrambled)
  {
    written = size > 0 ? static_cast<int64_t>(m_pFile->Write(bytes, static_cast<size_t>(size))) : 0;
  }
  else
  {
    // The caller's samples stay untouched: scramble a block at a time.
    uint8_t block[65536];
    while (written < size)
    {
      const int64_t n = std::min<int64_t>(size - written, sizeof block);
      std::memcpy(block, bytes + written, static_cast<size_t>(n));
      scramble(block, n);
      const int64_t got = static_cast<int64_t>(m_pFile->Write(block, static_cast<size_t>(n)));
      written += got;
      if (got != n)
        break;
    }
  }
  if (written != size)
  {
    // Puts the pointer back at the start of this payload, which endChunk() then measures as empty.
    m_pFile->Seek(-static_cast<wxFileOffset>(written), wxFromCurrent);
    return false;
  }
  return true;
}

bool qvxmmFileHandling::endChunk()
{
  if (!m_pFile)
    return false;
  // Measured before aligning, since the chunk's size must not include the padding.
  const int64_t size = tell() - m_chunkPayloadPos;
  alignFilePointer();
  const int64_t resume = tell();
  // A copy is needed: writeChunkHeader() clears m_chunk before copying the id in, so passing
  // m_chunk.id itself would lose the id.
  ChunkHeader header = m_chunk;
  seekTo(m_chunkHeaderPos);
  // The stored position is already aligned, so this overwrites the old header without adding
  // bytes.
  writeChunkHeader(header.id, size);
  seekTo(resume);
  QVX_LOG(QVX_LOG_VERBOSE, "Done with chunk \"%s\" (%s bytes)", utf8(getChunkName(nullptr)).c_str(),
          std::to_string(size).c_str());
  return true;
}

bool qvxmmFileHandling::writeCompleteChunk(const uint8_t* id, const void* data, int64_t size,
                                           int chunkIndex)
{
  QVX_LOG(QVX_LOG_VERBOSE, "Writing complete chunk \"%s\" (%s bytes)", utf8(getChunkName(id)).c_str(),
          std::to_string(size).c_str());
  return writeChunkHeader(id, size) && writeChunkPayload(data, size, chunkIndex) && endChunk();
}

bool qvxmmFileHandling::writeEncodingChunk(int encodingNumber)
{
  if (!m_created || !isOpen() || encodingNumber < 0 || encodingNumber >= kKeyCount)
    return false;
  const std::string digits = std::to_string(encodingNumber);
  if (!writeCompleteChunk(chunkId(CHUNK_QVXE), digits.data(), static_cast<int64_t>(digits.size()),
                          CHUNK_QVXE))
    return false;
  // Set only once the chunk is in the file, so samples are never scrambled with a number the file
  // does not name.
  m_encodingNumber = encodingNumber;
  return true;
}

bool qvxmmFileHandling::writeWave(const float* samples, int frames, int channels, int sampleRate)
{
  if (!m_pFile)
    return false;
  // The channel limit matches the signed 16-bit field that readFormat() reads back.
  if (frames < 0 || channels < 1 || channels > 0x7FFF || sampleRate <= 0 || (frames > 0 && !samples))
    return false;
  const int64_t byteCount = static_cast<int64_t>(frames) * channels * 4;
  // The 64 bytes leave room in the outer size for what surrounds the samples: the form type and
  // the two chunk headers with the format take 4 + 24 + 8 = 36, and an encoding chunk adds a few
  // more.
  if (m_mode != MODE_WAVE64 && byteCount > int64_t(UINT32_MAX) - 64)
    return false; // a RIFF size field cannot hold it

  // Tag 3 with 32 bits is what readData() maps to FLOAT32. For 48000 Hz stereo the byte rate is
  // 384000 and the frame size 8.
  uint8_t fmt[16];
  putLE(fmt + 0, 3, 2);
  putLE(fmt + 2, static_cast<uint64_t>(channels), 2);
  putLE(fmt + 4, static_cast<uint64_t>(sampleRate), 4);
  putLE(fmt + 8, static_cast<uint64_t>(sampleRate) * channels * 4, 4);
  putLE(fmt + 12, static_cast<uint64_t>(channels) * 4, 2);
  putLE(fmt + 14, 32, 2);
  writeCompleteChunk(chunkId(CHUNK_FMT), fmt, sizeof fmt, CHUNK_FMT);

  if (!writeChunkHeader(chunkId(CHUNK_DATA), byteCount))
    return false;
  const bool complete = writeChunkPayload(samples, byteCount, CHUNK_DATA);
  // Runs after a failed payload too: the pointer is then back at the payload's start, so the
  // header gets size 0 instead of the promised byteCount.
  endChunk();
  return complete;
}

void qvxmmFileHandling::close()
{
  if (m_created && m_pFile && m_pFile->IsOpened())
  {
    // The outer size covers what follows its header: a 1044-byte RIFF file stores 1036. In Wave64
    // the header's 24 bytes are added back, so the full length is stored.
    const int64_t length = m_pFile->Length();
    if (seekTo(0))
      writeChunkHeader(chunkId(CHUNK_RIFF), length - getSizeofMMSUBCHUNKHEADER());
  }
  // Clearing both pointers makes a second call harmless, as when the destructor follows an
  // explicit close().
  delete m_pFile;
  m_pFile = nullptr;
  m_pReader.reset();
}
