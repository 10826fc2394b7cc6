#include "host/link/link_protocol.h"

#include <cstring>

namespace {

constexpr uint8_t kMagic[4] = {'T', 'V', 'L', 'K'};

const char* KindName(uint8_t kind) {
  switch (kind) {
    case static_cast<uint8_t>(LinkKind::GameBoy): return "a Game Boy";
    case static_cast<uint8_t>(LinkKind::GameGear): return "a Game Gear";
    default: return "an unknown console";
  }
}

}  // namespace

void WriteLinkGreeting(LinkKind kind, int32_t lag, uint8_t out[kLinkGreetingBytes]) {
  std::memcpy(out, kMagic, 4);
  out[4] = kLinkVersion;
  out[5] = static_cast<uint8_t>(kind);
  out[6] = static_cast<uint8_t>(lag < 1 ? 1 : lag > 255 ? 255 : lag);
  out[7] = 0;
}

int32_t LinkGreetingLag(const uint8_t greeting[kLinkGreetingBytes]) { return greeting[6] ? greeting[6] : 1; }

std::string CheckLinkGreeting(const uint8_t greeting[kLinkGreetingBytes], LinkKind ours) {
  if (std::memcmp(greeting, kMagic, 4) != 0) return "the partner does not speak the Tavrix link";
  if (greeting[4] != kLinkVersion)
    return "the partner speaks link version " + std::to_string(greeting[4]) + ", this Tavrix version " +
           std::to_string(kLinkVersion);
  if (greeting[5] != static_cast<uint8_t>(ours))
    return std::string("the partner is ") + KindName(greeting[5]) + " and this is " +
           KindName(static_cast<uint8_t>(ours)) + ": their cables do not join";
  return "";
}

void AppendLinkMessage(uint8_t kind, const uint8_t* bytes, size_t count, std::vector<uint8_t>* out) {
  out->push_back(kind);
  out->push_back(static_cast<uint8_t>(count));
  out->insert(out->end(), bytes, bytes + count);
}

void LinkMessageReader::Feed(const uint8_t* bytes, size_t count) { pending_.insert(pending_.end(), bytes, bytes + count); }

LinkMessageReader::Result LinkMessageReader::Next(uint8_t* kind, std::vector<uint8_t>* bytes, std::string* why) {
  if (pending_.size() < 2) return Result::NeedMore;
  const uint8_t k = pending_[0];
  const size_t length = pending_[1];
  if (k != kLinkSliceMessage && k != kLinkLeaveMessage) {
    *why = "the partner sent a message of unknown kind " + std::to_string(k);
    return Result::Bad;
  }
  if (length > kLinkLargestMessage || (k == kLinkSliceMessage && length < 4) || (k == kLinkLeaveMessage && length)) {
    *why = "the partner sent a message of the wrong length (" + std::to_string(length) + " bytes)";
    return Result::Bad;
  }
  if (pending_.size() < 2 + length) return Result::NeedMore;
  *kind = k;
  bytes->assign(pending_.begin() + 2, pending_.begin() + 2 + static_cast<std::ptrdiff_t>(length));
  pending_.erase(pending_.begin(), pending_.begin() + 2 + static_cast<std::ptrdiff_t>(length));
  return Result::Message;
}
