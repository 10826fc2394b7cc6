#include "core/sega/vdp_output.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TAVRIX_SHUFFLE_OUTPUT 1
#endif

namespace {

// Tables made of the 32 colours, rebuilt whenever colourLut differs from
// the colours they were made of.
struct OutputTables {
  uint16_t colours[32];
  bool valid = false;
  uint32_t pairs[1024];  // two bytes' colours (5 bits each) -> two pixels
  alignas(16) uint8_t low[32];
  alignas(16) uint8_t high[32];
};
OutputTables tables;

const OutputTables& CurrentTables(const uint16_t* colourLut) {
  if (tables.valid && std::memcmp(tables.colours, colourLut, sizeof tables.colours) == 0) return tables;
  std::memcpy(tables.colours, colourLut, sizeof tables.colours);
  tables.valid = true;
  for (int right = 0; right < 32; right++) {
    for (int left = 0; left < 32; left++) {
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
struct ShuffleTables {
  __m128i low0, low1, high0, high1;
};

__attribute__((target("ssse3"))) inline ShuffleTables LoadShuffleTables(const OutputTables& t) {
  return {_mm_load_si128(reinterpret_cast<const __m128i*>(t.low)),
          _mm_load_si128(reinterpret_cast<const __m128i*>(t.low + 16)),
          _mm_load_si128(reinterpret_cast<const __m128i*>(t.high)),
          _mm_load_si128(reinterpret_cast<const __m128i*>(t.high + 16))};
}

__attribute__((target("ssse3"))) inline void Shuffle16Pixels(uint8_t* destination, const uint8_t* source,
                                                             const ShuffleTables& t) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
  const __m128i colour = _mm_and_si128(bytes, _mm_set1_epi8(0x1F));
  const __m128i first = _mm_add_epi8(colour, _mm_set1_epi8(0x70));
  const __m128i second = _mm_add_epi8(colour, _mm_set1_epi8(static_cast<char>(0xF0)));
  const __m128i low = _mm_or_si128(_mm_shuffle_epi8(t.low0, first), _mm_shuffle_epi8(t.low1, second));
  const __m128i high = _mm_or_si128(_mm_shuffle_epi8(t.high0, first), _mm_shuffle_epi8(t.high1, second));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), _mm_unpacklo_epi8(low, high));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 16), _mm_unpackhi_epi8(low, high));
}

__attribute__((target("ssse3"))) void Shuffle16Output(uint8_t* destination, const uint8_t* source, int count,
                                                      const OutputTables& t) {
  const ShuffleTables tables = LoadShuffleTables(t);
  for (int x = 0; x < count; x += 16) Shuffle16Pixels(destination + 2 * x, source + x, tables);
}

// The same 32 pixels at a time: each 128-bit half shuffles within itself, so
// the tables are in both halves and the interleaved halves are put back in
// order before the stores. A last group of 16 goes the narrow way.
__attribute__((target("avx2"))) void Shuffle32Output(uint8_t* destination, const uint8_t* source, int count,
                                                     const OutputTables& t) {
  const ShuffleTables narrow = LoadShuffleTables(t);
  const __m256i low0 = _mm256_broadcastsi128_si256(narrow.low0), low1 = _mm256_broadcastsi128_si256(narrow.low1);
  const __m256i high0 = _mm256_broadcastsi128_si256(narrow.high0);
  const __m256i high1 = _mm256_broadcastsi128_si256(narrow.high1);
  const __m256i colourBits = _mm256_set1_epi8(0x1F);
  const __m256i toFirst = _mm256_set1_epi8(0x70), toSecond = _mm256_set1_epi8(static_cast<char>(0xF0));
  int x = 0;
  for (; x + 32 <= count; x += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x));
    const __m256i colour = _mm256_and_si256(bytes, colourBits);
    const __m256i first = _mm256_add_epi8(colour, toFirst), second = _mm256_add_epi8(colour, toSecond);
    const __m256i low = _mm256_or_si256(_mm256_shuffle_epi8(low0, first), _mm256_shuffle_epi8(low1, second));
    const __m256i high = _mm256_or_si256(_mm256_shuffle_epi8(high0, first), _mm256_shuffle_epi8(high1, second));
    const __m256i front = _mm256_unpacklo_epi8(low, high);  // pixels 0-7 and 16-23
    const __m256i back = _mm256_unpackhi_epi8(low, high);   // pixels 8-15 and 24-31
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + 2 * x), _mm256_permute2x128_si256(front, back, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + 2 * x + 32),
                        _mm256_permute2x128_si256(front, back, 0x31));
  }
  if (x < count) Shuffle16Pixels(destination + 2 * x, source + x, narrow);
}

bool ProcessorHas(OutputPath path) {
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  static const bool avx2 = __builtin_cpu_supports("avx2");
  switch (path) {
    case OutputPath::Shuffle16: return ssse3;
    case OutputPath::Shuffle32: return avx2;
    default: return true;
  }
}
#else
bool ProcessorHas(OutputPath path) { return path == OutputPath::Pairs; }
#endif

OutputPath BestPath() {
  if (ProcessorHas(OutputPath::Shuffle32)) return OutputPath::Shuffle32;
  if (ProcessorHas(OutputPath::Shuffle16)) return OutputPath::Shuffle16;
  return OutputPath::Pairs;
}

bool pathChosen = false;
OutputPath chosenPath = OutputPath::Pairs;

}  // namespace

bool OutputPathAvailable(OutputPath path) { return ProcessorHas(path); }

void UseOutputPath(OutputPath path) {
  chosenPath = ProcessorHas(path) ? path : OutputPath::Pairs;
  pathChosen = true;
}

void OutputLinePixels(uint8_t* destination, const uint8_t* source, int count, const uint16_t* colourLut) {
  const OutputTables& t = CurrentTables(colourLut);
  if (!pathChosen) UseOutputPath(BestPath());
  switch (chosenPath) {
#ifdef TAVRIX_SHUFFLE_OUTPUT
    case OutputPath::Shuffle32: Shuffle32Output(destination, source, count, t); return;
    case OutputPath::Shuffle16: Shuffle16Output(destination, source, count, t); return;
#endif
    default: PlainOutput(destination, source, count, t); return;
  }
}
