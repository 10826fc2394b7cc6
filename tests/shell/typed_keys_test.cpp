// The characters the dialogs' typed lines take from key-downs.
#include <gtest/gtest.h>

#include "shell/typed_keys.h"

namespace {

TEST(TypedKeys, KeysTypeAsAUsKeyboardWithAndWithoutShift) {
  struct Case {
    uint32_t key;
    bool shift;
    char typed;
  };
  const Case cases[] = {
      {0x41, false, 'a'}, {0x5A, true, 'Z'},  {0x30, false, '0'}, {0x34, true, '$'}, {0x33, true, '#'},
      {0xBB, false, '='}, {0xBB, true, '+'},  {0xBA, true, ':'},  {0xDB, false, '['}, {0xDD, false, ']'},
      {0xBE, true, '>'},  {0xBD, false, '-'}, {0x20, true, ' '},  {0x0D, false, 0},   {0x79, false, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TypedCharacter(c.key, c.shift), c.typed) << std::hex << c.key;
}

}  // namespace
