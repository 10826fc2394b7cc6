#include "core/state_encoding.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "core/crc32.h"

void PutStoredFields(std::span<const StoredField> fields, uint8_t* base) {
  for (const StoredField& field : fields) {
    uint8_t* at = base + field.offset;
    switch (field.kind) {
      case StoredAs::Word: PutStored32(at, *static_cast<const uint32_t*>(field.value)); break;
      case StoredAs::Short: PutStored32(at, *static_cast<const uint16_t*>(field.value)); break;
      case StoredAs::Byte: PutStored32(at, *static_cast<const uint8_t*>(field.value)); break;
      case StoredAs::Bytes: std::memcpy(at, field.value, field.length); break;
      case StoredAs::Block: field.put(at); break;
    }
  }
}

void GetStoredFields(std::span<const StoredField> fields, const uint8_t* base) {
  for (const StoredField& field : fields) {
    const uint8_t* at = base + field.offset;
    switch (field.kind) {
      case StoredAs::Word: *static_cast<uint32_t*>(field.value) = GetStored32(at); break;
      case StoredAs::Short: *static_cast<uint16_t*>(field.value) = GetStored16(at); break;
      case StoredAs::Byte: *static_cast<uint8_t*>(field.value) = at[0]; break;
      case StoredAs::Bytes: std::memcpy(field.value, at, field.length); break;
      case StoredAs::Block: field.get(at); break;
    }
  }
}

void EncodeZeroRuns(const uint8_t* image, size_t length, std::vector<uint8_t>* out) {
  // Written through a pointer into room for the longest encoding, then cut
  // to length: the rewind history encodes a state every frame.
  const size_t start = out->size();
  out->resize(start + LongestZeroRunEncoding(length) + 2);
  uint8_t* at = out->data() + start;
  size_t i = 0;
  while (i < length) {
    if (image[i]) {
      *at++ = image[i++];
      continue;
    }
    // A run of zeros, eight at a time where it is long.
    size_t end = i + 1;
    while (end + 8 <= length) {
      uint64_t word;
      std::memcpy(&word, image + end, 8);
      if (word) break;
      end += 8;
    }
    while (end < length && !image[end]) end++;
    for (size_t zeros = end - i; zeros > 0;) {
      const size_t run = zeros < 256 ? zeros : 256;
      *at++ = 0x00;
      *at++ = static_cast<uint8_t>(run - 1);
      zeros -= run;
    }
    i = end;
  }
  out->resize(static_cast<size_t>(at - out->data()));
}

void DecodeZeroRuns(const uint8_t* input, size_t inputLength, uint8_t* image, size_t imageLength) {
  if (imageLength) std::memset(image, 0, imageLength);
  size_t position = 0;
  for (size_t i = 0; i < inputLength && position < imageLength; i++) {
    if (input[i]) {
      image[position++] = input[i];
    } else {
      if (++i >= inputLength) break;
      position += static_cast<size_t>(input[i]) + 1;
    }
  }
}

size_t ZeroRunsLength(const uint8_t* input, size_t inputLength) {
  size_t length = 0;
  for (size_t i = 0; i < inputLength; i++) {
    if (input[i]) {
      length++;
    } else {
      if (++i >= inputLength) return SIZE_MAX;
      length += static_cast<size_t>(input[i]) + 1;
    }
  }
  return length;
}

size_t ZeroRunsInputFor(const uint8_t* input, size_t inputLength, size_t imageLength) {
  size_t length = 0;
  size_t i = 0;
  while (length < imageLength) {
    if (i >= inputLength) return SIZE_MAX;
    if (input[i]) {
      length++;
      i++;
    } else {
      if (i + 1 >= inputLength) return SIZE_MAX;
      length += static_cast<size_t>(input[i + 1]) + 1;
      i += 2;
    }
  }
  return length == imageLength ? i : SIZE_MAX;
}

namespace {

constexpr uint8_t kCheckTag[4] = {'T', 'V', 'c', 'k'};

// The trailer's fields, walked by the writer and the reader alike.
struct StateCheck {
  uint8_t tag[4];
  uint32_t crc;
};

std::array<StoredField, 2> StateCheckFields(StateCheck* check) {
  return {BytesField(0, check->tag, 4), WordField(4, &check->crc)};
}

uint32_t FileCrc(const uint8_t* bytes, size_t length) { return FileCrc32(bytes, length); }

constexpr uint8_t kExtensionTag[4] = {'T', 'V', 'x', 't'};

// The block's fields as long as the block says they are, or SIZE_MAX.
size_t ExtensionFieldBytes(const uint8_t* block, size_t bytes) {
  if (bytes < kExtensionHeaderBytes || std::memcmp(block, kExtensionTag, 4) != 0) return SIZE_MAX;
  const size_t fieldBytes = GetStored32(block + 8);
  if (fieldBytes != bytes - kExtensionHeaderBytes || fieldBytes > kLargestExtensionBytes) return SIZE_MAX;
  return fieldBytes;
}

}  // namespace

void AppendStateCheck(std::vector<uint8_t>* file) {
  StateCheck check{};
  std::memcpy(check.tag, kCheckTag, 4);
  check.crc = FileCrc(file->data(), file->size());
  const size_t at = file->size();
  file->resize(at + kStateCheckBytes);
  PutStoredFields(StateCheckFields(&check), file->data() + at);
}

void AppendExtensionBlock(std::span<const StoredField> fields, uint32_t version, uint32_t fieldBytes,
                          std::vector<uint8_t>* file) {
  const size_t at = file->size();
  file->resize(at + kExtensionHeaderBytes + fieldBytes, 0);
  uint8_t* block = file->data() + at;
  std::memcpy(block, kExtensionTag, 4);
  PutStored32(block + 4, version);
  PutStored32(block + 8, fieldBytes);
  PutStoredFields(fields, block + kExtensionHeaderBytes);
}

bool ReadExtensionBlock(const uint8_t* block, size_t bytes, std::span<const StoredField> fields,
                        uint32_t* version) {
  if (bytes == 0) return true;
  const size_t fieldBytes = ExtensionFieldBytes(block, bytes);
  if (fieldBytes == SIZE_MAX) return false;
  if (version) *version = GetStored32(block + 4);
  for (const StoredField& field : fields) {
    if (field.offset + field.length <= fieldBytes) GetStoredFields({&field, 1}, block + kExtensionHeaderBytes);
  }
  return true;
}

const char* StateFaultText(StateFault fault) {
  switch (fault) {
    case StateFault::None: return "a valid state";
    case StateFault::TooShort: return "shorter than a state";
    case StateFault::TooLong: return "longer than any state";
    case StateFault::CheckFailed: return "damaged: its check does not match";
    case StateFault::NotThisLayout: return "not a state of this machine, or cut short";
  }
  return "";
}

StateFault CheckStateFile(const uint8_t* file, size_t length, size_t headerBytes, size_t imageBytes, size_t* payload,
                          size_t* extension) {
  *payload = 0;
  if (length < headerBytes) return StateFault::TooShort;
  if (length > LargestStateFile(headerBytes, imageBytes)) return StateFault::TooLong;
  size_t body = length;
  if (length >= headerBytes + kStateCheckBytes) {
    StateCheck check{};
    const size_t at = length - kStateCheckBytes;
    GetStoredFields(StateCheckFields(&check), file + at);
    if (std::memcmp(check.tag, kCheckTag, 4) == 0) {
      if (check.crc != FileCrc(file, at)) return StateFault::CheckFailed;
      body = at;
    }
  }
  const size_t image = ZeroRunsInputFor(file + headerBytes, body - headerBytes, imageBytes);
  if (image == SIZE_MAX) return StateFault::NotThisLayout;
  const size_t blockAt = headerBytes + image;
  if (blockAt < body && ExtensionFieldBytes(file + blockAt, body - blockAt) == SIZE_MAX) return StateFault::NotThisLayout;
  *payload = body;
  if (extension) *extension = blockAt;
  return StateFault::None;
}
