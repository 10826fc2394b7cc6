// Checks a state header's table of fields: every field inside the header,
// none overlapping, and every byte outside the reserved ranges owned by one.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "core/state_encoding.h"

namespace test_support {

struct ByteRange {
  size_t from, to;  // [from, to)
};

inline void ExpectFieldsCoverHeader(const std::vector<StoredField>& fields, size_t headerBytes,
                                    const std::vector<ByteRange>& reserved) {
  std::vector<int> owners(headerBytes, 0);
  for (const StoredField& field : fields) {
    ASSERT_LE(field.offset + field.length, headerBytes) << "field at " << field.offset;
    for (size_t i = field.offset; i < field.offset + field.length; i++) owners[i]++;
  }
  for (const ByteRange& range : reserved)
    for (size_t i = range.from; i < range.to; i++) owners[i] += 10;
  for (size_t i = 0; i < headerBytes; i++)
    EXPECT_TRUE(owners[i] == 1 || owners[i] == 10) << "byte " << i << " has " << owners[i] % 10 << " fields"
                                                   << (owners[i] >= 10 ? " and is reserved" : "");
}

}  // namespace test_support
