// The link cable's wire format between two Tavrix programs (the README
// describes it for people): an 8-byte greeting each way, then messages of a
// kind byte, a length byte and that many bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint8_t kLinkVersion = 2;
constexpr size_t kLinkGreetingBytes = 8;
// Which cable a side has: only like joins like.
enum class LinkKind : uint8_t { GameBoy = 1, GameGear = 2 };

constexpr uint8_t kLinkSliceMessage = 'L';  // slice number (4 bytes, low first), then the lines' bytes
constexpr uint8_t kLinkLeaveMessage = 'Q';  // no bytes: the partner unplugs
constexpr size_t kLinkLargestMessage = 4 + 240;

// `lag`: the slices of lag this side asks for while the cable is idle (1 to 255).
void WriteLinkGreeting(LinkKind kind, int32_t lag, uint8_t out[kLinkGreetingBytes]);
// The lag a greeting asks for (at least 1).
int32_t LinkGreetingLag(const uint8_t greeting[kLinkGreetingBytes]);
// Empty when the partner's greeting can be joined to ours; else why not, as
// the player reads it.
std::string CheckLinkGreeting(const uint8_t greeting[kLinkGreetingBytes], LinkKind ours);

void AppendLinkMessage(uint8_t kind, const uint8_t* bytes, size_t count, std::vector<uint8_t>* out);

// Takes the bytes as they come from the socket and cuts them into messages.
class LinkMessageReader {
 public:
  enum class Result { Message, NeedMore, Bad };
  void Feed(const uint8_t* bytes, size_t count);
  // The next whole message, or NeedMore; Bad (with why) for a message no
  // Tavrix sends: an unknown kind, too long, a leave with bytes.
  Result Next(uint8_t* kind, std::vector<uint8_t>* bytes, std::string* why);

 private:
  std::vector<uint8_t> pending_;
};
