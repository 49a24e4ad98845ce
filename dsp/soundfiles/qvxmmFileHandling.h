#pragma once
// One chunk-structured audio file: a RIFF file of form WAVE, or the same
// structure in the Wave64 container, opened for reading or created for writing.
//
// Reading opens the file once and walks its chunks once, one level deep (the
// outer chunk and the chunks directly inside it), through a buffer, noting
// each; "fmt " is parsed lazily and the "data" samples are delivered as
// interleaved 32-bit floats. Only a regular file is read, and one of more
// than kMaxChunks chunks is refused. A created file answers no reading query.
//
// An encoded impulse file carries a "qvxe" chunk whose decimal number
// selects one byte of our key table; every byte of its "data" payload is
// combined with that byte by exclusive-or. Number 0 (and a file without the
// chunk) leaves the bytes as they are.
//
// Every size read from a header is untrusted: it is checked against the bytes
// present before anything is allocated or read.
//
// Not thread-safe; one object serves one caller within one load or one save.

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/string.h>

class qvxBufferedReader;
class qvxFile;

class qvxmmFileHandling
{
public:
  enum
  {
    MODE_RIFF = 1,   // what every user passes
    MODE_WAVE64 = 2,
    MODE_RIFF_3 = 3, // the same as MODE_RIFF
  };

  // Indices into the chunk-id table.
  enum
  {
    CHUNK_RIFF = 0,
    CHUNK_WAVE = 1,
    CHUNK_FMT = 2,
    CHUNK_FACT = 3,
    CHUNK_DATA = 4,
    CHUNK_CART = 5,
    CHUNK_PSMK = 6,
    CHUNK_MEXT = 7,
    CHUNK_BEXT = 8,
    CHUNK_LIST = 9,
    CHUNK_NONE = 10,
    CHUNK_EDAT = 11,
    CHUNK_EKEY = 12,
    CHUNK_QVXE = 13,
    CHUNK_COUNT = 14,
  };

  // Number of entries of the key table; encoding numbers 0 .. kKeyCount - 1 are known.
  static constexpr int kKeyCount = 16;
  static uint8_t getKeyByte(int encodingNumber); // 0 outside the table

  // Opens `path` for reading (create false) or creates it (create true).
  // Failures leave the object in its error state.
  qvxmmFileHandling(const wxString& path, int mode, bool create);
  ~qvxmmFileHandling();
  qvxmmFileHandling(const qvxmmFileHandling&) = delete;
  qvxmmFileHandling& operator=(const qvxmmFileHandling&) = delete;

  bool isOpen() const;
  int getChannels();
  int getSampleRate();
  int64_t getDataSize(); // sample frames in the "data" chunk

  // Whether the file carries a "qvxe" chunk; number and text from its payload.
  bool isEncoded(int& number, wxString& text);

  // Reads at most maxFrames frames of one or two channels from the chunk of the
  // given index (4: "data") as interleaved floats, full scale +-1. The caller
  // frees the array with delete[]. Null on any failure; *framesRead then holds
  // the count it tried to read (0 when it failed before choosing one).
  float* readData(int maxFrames, int* framesRead, int chunkIndex);

  // Writes "fmt " (32-bit float) and "data" after create. True when every
  // sample byte was written.
  bool writeWave(const float* samples, int frames, int channels, int sampleRate);

  // Writes a "qvxe" chunk with the encoding number after create, so that the
  // "data" payload written afterwards is scrambled with that key. False for a
  // number outside the key table or a file not created by this object.
  bool writeEncodingChunk(int encodingNumber);

  int getSizeofMMID() const;              // 4, or 16 in Wave64
  int getSizeofMMSUBCHUNKHEADER() const;  // 8, or 24 in Wave64

  // Most chunks a file may hold: far more than any sound file has, few
  // enough that walking them stays short under the engine lock.
  static constexpr int kMaxChunks = 10000;

private:
  struct ChunkHeader
  {
    uint8_t id[16];   // four-character code in the first 4 bytes, or a GUID
    uint64_t size;    // payload size (Wave64's size minus its 24-byte header)
  };
  struct ChunkEntry
  {
    ChunkHeader header;
    int64_t payloadPos; // file position of the payload's first byte
  };

  bool Open(const wxString& path);
  bool scanChunks();
  bool create(const wxString& path);
  void close();
  void readFormat();

  // The first chunk at or after list index `from` with the id of chunkIndex;
  // -1 when there is none. A walk that ended on a damaged header leaves the
  // object in its error state when the chunk is not found before it.
  // A chunk that may be absent (the encoding chunk of a plain file) is
  // looked for without the warning a missing one gets.
  int findChunk(int from, int chunkIndex, bool optional = false);
  int64_t readAt(int64_t position, void* buffer, int64_t count);
  int alignFilePointer();

  bool writeChunkHeader(const uint8_t* id, int64_t payloadSize);
  bool writeChunkPayload(const void* data, int64_t size, int chunkIndex);
  bool endChunk();
  bool writeCompleteChunk(const uint8_t* id, const void* data, int64_t size, int chunkIndex);

  wxString getChunkName(const uint8_t* id) const;
  const uint8_t* chunkId(int chunkIndex) const;
  bool idsMatch(const uint8_t* a, const uint8_t* b) const;
  int64_t tell() const;
  bool seekTo(int64_t position);
  void scramble(uint8_t* bytes, int64_t count) const;

  int64_t m_fileLength = 0;        // measured when the file is opened for reading
  std::unique_ptr<qvxBufferedReader> m_pReader; // reading; null for a created file
  qvxFile* m_pFile = nullptr;      // writing; owned; null while closed
  int m_mode = MODE_RIFF;
  bool m_created = false;          // the object created the file for writing
  bool m_headerRead = false;       // the outer header was read and taken
  int m_encodingNumber = 0;        // from "qvxe"; 0 for plain and created files
  wxString m_encodingText;         // text from "qvxe" when its number is 0
  bool m_error = true;             // set until a successful Open or create
  std::vector<ChunkEntry> m_chunks; // every chunk directly inside the outer one, in file order
  bool m_walkDamaged = false;      // the walk of the chunks ended on a damaged header
  ChunkHeader m_chunk{};           // chunk being written
  int64_t m_chunkHeaderPos = 0;
  int64_t m_chunkPayloadPos = 0;
  ChunkHeader m_outer{};           // the outer chunk's header
  int64_t m_outerEnd = 0;          // first byte after the outer chunk
  int m_channels = 0;              // from "fmt "
  int m_sampleRate = 0;            // from "fmt "
  int64_t m_frames = 0;            // sample frames in "data"
  int m_bitsPerSample = 0;         // from "fmt "
  int m_iFormatTag = 0;            // 1 integer PCM, 3 IEEE float
};
