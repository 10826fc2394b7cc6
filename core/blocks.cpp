#include "core/blocks.h"

#include <cstdlib>

// calloc hands back zeroed pages for large blocks without touching them.
// A zero-byte request still gets a unique block, so nullptr always means
// failure.
void* AllocBlock(size_t bytes) { return std::calloc(bytes ? bytes : 1, 1); }

void FreeBlock(void* block) { std::free(block); }
