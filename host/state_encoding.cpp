#include "host/state_encoding.h"

#include <cstring>

void EncodeZeroRuns(const uint8_t* image, size_t length, std::vector<uint8_t>* out) {
  size_t zeros = 0;
  for (size_t i = 0; i < length; i++) {
    if (image[i]) {
      if (zeros) {
        out->push_back(0x00);
        out->push_back(static_cast<uint8_t>(zeros - 1));
        zeros = 0;
      }
      out->push_back(image[i]);
    } else if (++zeros == 256) {
      out->push_back(0x00);
      out->push_back(0xFF);
      zeros = 0;
    }
  }
  if (zeros) {
    out->push_back(0x00);
    out->push_back(static_cast<uint8_t>(zeros - 1));
  }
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
