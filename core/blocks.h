// Zero-filled memory blocks, the handheld's page allocator. The machines own
// what they take and give it back at the end of a game run.
#pragma once

#include <cstddef>

void* AllocBlock(size_t bytes);  // zero-filled; nullptr on failure
void FreeBlock(void* block);     // accepts nullptr
