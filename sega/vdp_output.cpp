#include "sega/vdp_output.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define TAVRIX_SHUFFLE_OUTPUT 1
#endif

namespace {

// Tables made of the 32 colours, rebuilt whenever colourLut differs from
// the colours they were made of.
struct OutputTables {
  // The colours the tables were built from, kept as the key for the next comparison.
  uint16_t colours[32];
  bool valid = false;
  uint32_t pairs[1024];  // two bytes' colours (5 bits each) -> two pixels
  alignas(16) uint8_t low[32];
  alignas(16) uint8_t high[32];
};
OutputTables tables;

// The result refers to the shared tables, so a later call with other colours changes what an
// earlier caller holds.
const OutputTables& CurrentTables(const uint16_t* colourLut) {
  if (tables.valid && std::memcmp(tables.colours, colourLut, sizeof tables.colours) == 0) return tables;
  std::memcpy(tables.colours, colourLut, sizeof tables.colours);
  tables.valid = true;
  for (int right = 0; right < 32; right++) {
    for (int left = 0; left < 32; left++) {
      // The left pixel sits in the low half, which a little-endian store puts first in memory.
      tables.pairs[left | (right << 5)] = tables.colours[left] | (static_cast<uint32_t>(tables.colours[right]) << 16);
    }
  }
  for (int i = 0; i < 32; i++) {
    tables.low[i] = static_cast<uint8_t>(tables.colours[i]);
    tables.high[i] = static_cast<uint8_t>(tables.colours[i] >> 8);
  }
  return tables;
}

void PlainOutput(uint8_t* destination, const uint8_t* source, int count, const OutputTables& t) {
  for (int x = 0; x < count; x += 2) {
    uint16_t two;
    std::memcpy(&two, source + x, 2);
    const uint32_t pair = t.pairs[(two & 0x1F) | ((two >> 3) & 0x3E0)];
    std::memcpy(destination + x * 2, &pair, 4);
  }
}

#ifdef TAVRIX_SHUFFLE_OUTPUT
// Each byte's colour picks its pixel's low and high bytes out of 16-entry
// tables (colours 0-15 and 16-31); interleaving them gives the pixels. A
// shuffle gives 0 for an index with bit 7 set, so colour + 0x70 reads only
// the first tables and colour + 0xF0 only the second.
__attribute__((target("ssse3"))) void ShuffleOutput(uint8_t* destination, const uint8_t* source, int count,
                                                    const OutputTables& t) {
  const __m128i low0 = _mm_load_si128(reinterpret_cast<const __m128i*>(t.low));
  const __m128i low1 = _mm_load_si128(reinterpret_cast<const __m128i*>(t.low + 16));
  const __m128i high0 = _mm_load_si128(reinterpret_cast<const __m128i*>(t.high));
  const __m128i high1 = _mm_load_si128(reinterpret_cast<const __m128i*>(t.high + 16));
  const __m128i colourBits = _mm_set1_epi8(0x1F);
  const __m128i toFirst = _mm_set1_epi8(0x70), toSecond = _mm_set1_epi8(static_cast<char>(0xF0));
  for (int x = 0; x < count; x += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
    const __m128i colour = _mm_and_si128(bytes, colourBits);
    const __m128i first = _mm_add_epi8(colour, toFirst), second = _mm_add_epi8(colour, toSecond);
    const __m128i low = _mm_or_si128(_mm_shuffle_epi8(low0, first), _mm_shuffle_epi8(low1, second));
    const __m128i high = _mm_or_si128(_mm_shuffle_epi8(high0, first), _mm_shuffle_epi8(high1, second));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 2 * x), _mm_unpacklo_epi8(low, high));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 2 * x + 16), _mm_unpackhi_epi8(low, high));
  }
}

bool ProcessorShuffles() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#else
bool ProcessorShuffles() { return false; }
#endif

bool vectorOutput = true;

}  // namespace

bool VectorOutputAvailable() { return ProcessorShuffles(); }
void UseVectorOutput(bool on) { vectorOutput = on; }

void OutputLinePixels(uint8_t* destination, const uint8_t* source, int count, const uint16_t* colourLut) {
  const OutputTables& t = CurrentTables(colourLut);
#ifdef TAVRIX_SHUFFLE_OUTPUT
  if (vectorOutput && ProcessorShuffles()) {
    ShuffleOutput(destination, source, count, t);
    return;
  }
#endif
  PlainOutput(destination, source, count, t);
}
