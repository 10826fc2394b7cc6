#include "host/rewind/rewind_history.h"

#include <algorithm>
#include <cstring>

namespace {

// Operations of a difference, each a count with the kind in its low bits.
enum Operation : uint32_t {
  kCopy = 0,     // the next `count` bytes of the newer state, as they are
  kBytes = 1,    // `count` bytes that follow in the difference
  kSkip = 2,     // step over `count` bytes of the newer state
};

// Bytes that must agree before two states count as lined up again, and how
// far ahead (in each) the search for that looks.
constexpr size_t kLineUp = 8;
constexpr size_t kSearchAhead = 48;
constexpr size_t kLargestShift = 6;

void PutCount(std::vector<uint8_t>* out, size_t value) {
  while (value >= 0x80) {
    out->push_back(static_cast<uint8_t>(value | 0x80));
    value >>= 7;
  }
  out->push_back(static_cast<uint8_t>(value));
}

bool GetCount(const uint8_t*& at, const uint8_t* end, size_t* value) {
  size_t result = 0;
  for (int shift = 0; at < end && shift < 64; shift += 7) {
    const uint8_t byte = *at++;
    result |= static_cast<size_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) {
      *value = result;
      return true;
    }
  }
  return false;
}

void PutOperation(std::vector<uint8_t>* out, Operation kind, size_t count) { PutCount(out, count << 2 | kind); }

// How many bytes from a and b agree, at most `limit`; eight at a time.
size_t Agreeing(const uint8_t* a, const uint8_t* b, size_t limit) {
  size_t n = 0;
  while (n + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) return n + static_cast<size_t>(__builtin_ctzll(x ^ y) >> 3);
    n += 8;
  }
  while (n < limit && a[n] == b[n]) n++;
  return n;
}

bool LinedUp(const uint8_t* older, size_t olderLeft, size_t a, const uint8_t* newer, size_t newerLeft, size_t b) {
  if (a + kLineUp > olderLeft || b + kLineUp > newerLeft) return false;
  return std::memcmp(older + a, newer + b, kLineUp) == 0;
}

// Where the two states agree again after a byte that differs: bytes a of
// the older and b of the newer to pass over. Bytes changed in place come
// first, then shifts of a few bytes either way. False: none near.
bool FindLineUp(const uint8_t* older, size_t olderLeft, const uint8_t* newer, size_t newerLeft, size_t* a,
                size_t* b) {
  for (size_t d = 1; d <= kSearchAhead; d++) {
    if (LinedUp(older, olderLeft, d, newer, newerLeft, d)) {
      *a = *b = d;
      return true;
    }
    for (size_t shift = 1; shift <= kLargestShift; shift++) {
      if (LinedUp(older, olderLeft, d, newer, newerLeft, d + shift)) {
        *a = d;
        *b = d + shift;
        return true;
      }
      if (LinedUp(older, olderLeft, d + shift, newer, newerLeft, d)) {
        *a = d + shift;
        *b = d;
        return true;
      }
    }
  }
  // Past the end of one of them: the rest of the older is given as bytes.
  if (olderLeft <= kSearchAhead + kLargestShift || newerLeft <= kSearchAhead + kLargestShift) {
    *a = olderLeft;
    *b = newerLeft;
    return true;
  }
  return false;
}

void DropOldest(RewindHistory* history) {
  history->bytes -= history->steps.front().back.size();
  history->steps.pop_front();
  if (history->steps.empty()) return;
  // The new oldest state can no longer be stepped back from.
  RewindStep& oldest = history->steps.front();
  history->bytes -= oldest.back.size();
  std::vector<uint8_t>().swap(oldest.back);
}

}  // namespace

void EncodeStateDifference(const uint8_t* older, size_t olderBytes, const uint8_t* newer, size_t newerBytes,
                           std::vector<uint8_t>* out) {
  const size_t start = out->size();
  PutCount(out, olderBytes);
  // A difference larger than this is no better than the state itself.
  const size_t giveUp = start + olderBytes / 2;
  size_t i = 0, j = 0;
  while (i < olderBytes && out->size() < giveUp) {
    const size_t same = Agreeing(older + i, newer + j, std::min(olderBytes - i, newerBytes - j));
    if (same > 0) {
      PutOperation(out, kCopy, same);
      i += same;
      j += same;
      continue;
    }
    size_t a = 0, b = 0;
    if (!FindLineUp(older + i, olderBytes - i, newer + j, newerBytes - j, &a, &b)) a = b = kSearchAhead;
    a = std::min(a, olderBytes - i);
    b = std::min(b, newerBytes - j);
    PutOperation(out, kBytes, a);
    out->insert(out->end(), older + i, older + i + a);
    if (b > 0) PutOperation(out, kSkip, b);
    i += a;
    j += b;
  }
  if (i < olderBytes) {  // given up: the older state whole
    out->resize(start);
    PutCount(out, olderBytes);
    PutOperation(out, kBytes, olderBytes);
    out->insert(out->end(), older, older + olderBytes);
  }
}

bool ApplyStateDifference(const uint8_t* difference, size_t differenceBytes, const uint8_t* newer,
                          size_t newerBytes, std::vector<uint8_t>* older) {
  const uint8_t* at = difference;
  const uint8_t* end = difference + differenceBytes;
  size_t olderBytes = 0;
  if (!GetCount(at, end, &olderBytes)) return false;
  // Every byte comes from the newer state or from the difference, once.
  if (olderBytes > newerBytes + differenceBytes) return false;
  older->resize(olderBytes);
  size_t i = 0, j = 0;
  while (at < end) {
    size_t operation = 0;
    if (!GetCount(at, end, &operation)) return false;
    const size_t count = operation >> 2;
    switch (operation & 3) {
      case kCopy:
        if (count > olderBytes - i || count > newerBytes - j) return false;
        std::memcpy(older->data() + i, newer + j, count);
        i += count;
        j += count;
        break;
      case kBytes:
        if (count > olderBytes - i || count > static_cast<size_t>(end - at)) return false;
        std::memcpy(older->data() + i, at, count);
        at += count;
        i += count;
        break;
      case kSkip:
        if (count > newerBytes - j) return false;
        j += count;
        break;
      default:
        return false;
    }
  }
  return i == olderBytes;
}

void RewindClear(RewindHistory* history) {
  history->steps.clear();
  history->newest.clear();
  history->bytes = 0;
}

void RewindPush(RewindHistory* history, const std::vector<uint8_t>& state, uint32_t pad) {
  RewindStep step;
  step.pad = pad;
  if (!history->steps.empty())
    EncodeStateDifference(history->newest.data(), history->newest.size(), state.data(), state.size(), &step.back);
  history->bytes += step.back.size() + state.size() - history->newest.size();
  history->newest = state;
  history->steps.push_back(std::move(step));
  while (history->steps.size() > 1 &&
         (history->steps.size() > history->frameLimit || history->bytes > history->byteLimit))
    DropOldest(history);
}

bool RewindPop(RewindHistory* history) {
  if (history->steps.size() < 2) return false;
  std::vector<uint8_t> older;
  const RewindStep& step = history->steps.back();
  if (!ApplyStateDifference(step.back.data(), step.back.size(), history->newest.data(), history->newest.size(),
                            &older))
    return false;
  history->bytes -= step.back.size();
  history->bytes += older.size();
  history->bytes -= history->newest.size();
  history->newest.swap(older);
  history->steps.pop_back();
  return true;
}

size_t RewindFrames(const RewindHistory& history) { return history.steps.size(); }
size_t RewindBytes(const RewindHistory& history) { return history.bytes; }
