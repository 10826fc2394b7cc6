// What the save states of both machines are made of: little-endian fields,
// written and read byte by byte so the layout never depends on the host; a
// file layout described once as a table of fields that the writer and the
// reader both walk; the memory image in which a 0x00 byte and a count byte k
// stand for k + 1 zero bytes; and the check that ends every state file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

inline void PutStored16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

inline void PutStored32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; i++) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint16_t GetStored16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

inline uint32_t GetStored32(const uint8_t* at) {
  return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

// ---- Layouts as tables of fields ----------------------------------------------

enum class StoredAs : uint8_t {
  Word,   // a 32-bit value (uint32_t or int32_t) as a 32-bit word
  Short,  // a uint16_t zero-extended into a 32-bit word; read back from the low 16 bits
  Byte,   // a uint8_t zero-extended into a 32-bit word; read back from the low byte
  Bytes,  // `length` bytes as they are
  Block,  // a record with a layout of its own, written and read by its functions
};

struct StoredField {
  uint32_t offset;
  StoredAs kind;
  uint32_t length;  // bytes the field takes in the file
  void* value;
  void (*put)(uint8_t* at);        // Block only
  void (*get)(const uint8_t* at);  // Block only
};

inline StoredField WordField(uint32_t offset, uint32_t* value) { return {offset, StoredAs::Word, 4, value, nullptr, nullptr}; }
inline StoredField WordField(uint32_t offset, int32_t* value) { return {offset, StoredAs::Word, 4, value, nullptr, nullptr}; }
inline StoredField WordField(uint32_t offset, uint16_t* value) { return {offset, StoredAs::Short, 4, value, nullptr, nullptr}; }
inline StoredField WordField(uint32_t offset, uint8_t* value) { return {offset, StoredAs::Byte, 4, value, nullptr, nullptr}; }
inline StoredField BytesField(uint32_t offset, uint8_t* bytes, uint32_t length) {
  return {offset, StoredAs::Bytes, length, bytes, nullptr, nullptr};
}
inline StoredField BlockField(uint32_t offset, uint32_t length, void (*put)(uint8_t*), void (*get)(const uint8_t*)) {
  return {offset, StoredAs::Block, length, nullptr, put, get};
}

// Writes every field at its offset from `base`, or reads every field back.
void PutStoredFields(std::span<const StoredField> fields, uint8_t* base);
void GetStoredFields(std::span<const StoredField> fields, const uint8_t* base);

// ---- Zero runs ---------------------------------------------------------------

// Appends the encoding of the image: runs of up to 256 zeros become pairs.
void EncodeZeroRuns(const uint8_t* image, size_t length, std::vector<uint8_t>* out);
// Zero-fills the image, then decodes into it until the input or the image
// ends; a 0x00 without its count byte ends the data.
void DecodeZeroRuns(const uint8_t* input, size_t inputLength, uint8_t* image, size_t imageLength);
// How many image bytes the input decodes to; SIZE_MAX when it ends with a
// 0x00 that has no count byte. The encoder's output always decodes to
// exactly the image it came from.
size_t ZeroRunsLength(const uint8_t* input, size_t inputLength);
// The longest encoding of an image: zero and non-zero bytes alternating.
constexpr size_t LongestZeroRunEncoding(size_t imageLength) { return imageLength / 2 * 3 + imageLength % 2; }

// ---- The extension block -----------------------------------------------------
//
// Fields a machine keeps beyond its first layout follow the memory image, in
// one block that the machine's field table writes and reads:
//
// | Offset from the block | Size | Field                                      |
// |---|---|---|
// | 0                     | 4    | tag "TVxt"                                 |
// | 4                     | 4    | version of the machine's extension layout  |
// | 8                     | 4    | N, bytes of fields that follow             |
// | 12                    | N    | the fields, at offsets from byte 12        |
//
// A file without the block (written before it existed) still loads: its
// fields keep the values they have after a reset. A field that lies beyond
// an older block's N bytes does the same.

constexpr size_t kExtensionHeaderBytes = 12;
// No machine's block is larger: a longer one is refused unread.
constexpr size_t kLargestExtensionBytes = 8192;

// Appends the block with `fieldBytes` bytes of fields written by the table.
void AppendExtensionBlock(std::span<const StoredField> fields, uint32_t version, uint32_t fieldBytes,
                          std::vector<uint8_t>* file);
// Reads the block of `bytes` bytes at `block` (bytes == 0: none, nothing
// read); each field inside its N bytes is read, the others are left as they
// are. False for a block whose tag or length is wrong.
bool ReadExtensionBlock(const uint8_t* block, size_t bytes, std::span<const StoredField> fields,
                        uint32_t* version);

// Input bytes of a zero-run encoding that make exactly imageLength image
// bytes; SIZE_MAX when the input ends first or a run goes past the end.
size_t ZeroRunsInputFor(const uint8_t* input, size_t inputLength, size_t imageLength);

// ---- The check at the end of a state file -------------------------------------
//
// | Offset from the trailer | Size | Field                                            |
// |---|---|---|
// | 0                       | 4    | tag "TVck"                                       |
// | 4                       | 4    | CRC-32 (zlib's) of every byte of the file before the trailer |
//
// Files written before the check existed end without it and still load.

constexpr size_t kStateCheckBytes = 8;

// Appends the trailer over everything in `file` so far.
void AppendStateCheck(std::vector<uint8_t>* file);

// Why a state file is refused.
enum class StateFault {
  None,
  TooShort,      // shorter than the header
  TooLong,       // longer than any state of this machine
  CheckFailed,   // the trailer's CRC-32 does not match the bytes before it
  NotThisLayout, // the image does not decode to this machine's image
};
const char* StateFaultText(StateFault fault);

// Judges a whole state file: `*payload` is its length without the trailer,
// and `*extension` (when given) the offset of its extension block, equal to
// *payload when it has none.
StateFault CheckStateFile(const uint8_t* file, size_t length, size_t headerBytes, size_t imageBytes, size_t* payload,
                          size_t* extension = nullptr);
// The largest file a state of this layout can be, extension and trailer included.
constexpr size_t LargestStateFile(size_t headerBytes, size_t imageBytes) {
  return headerBytes + LongestZeroRunEncoding(imageBytes) + kExtensionHeaderBytes + kLargestExtensionBytes +
         kStateCheckBytes;
}
