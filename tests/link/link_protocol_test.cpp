// The link's wire format: addresses from the command line, the greeting, and
// messages cut out of the byte stream however it arrives.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/link/link_protocol.h"
#include "host/link/link_service.h"

namespace {

TEST(LinkAddress, ListenAndConnectAddressesAreReadOrRefused) {
  struct Case {
    const char* text;
    LinkRequest::Mode mode;
    bool ok;
    const char* host;
    uint16_t port;
  } cases[] = {
      {"7766", LinkRequest::Mode::Listen, true, "", 7766},
      {"0.0.0.0:9000", LinkRequest::Mode::Listen, true, "0.0.0.0", 9000},
      {"[::1]:7766", LinkRequest::Mode::Connect, true, "::1", 7766},
      {"example.lan:1", LinkRequest::Mode::Connect, true, "example.lan", 1},
      {"7766", LinkRequest::Mode::Connect, false, "", 0},  // no host to join
      {"host:0", LinkRequest::Mode::Connect, false, "", 0},
      {"host:65536", LinkRequest::Mode::Connect, false, "", 0},
      {"host:77x", LinkRequest::Mode::Connect, false, "", 0},
      {"host:", LinkRequest::Mode::Connect, false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LinkRequest request;
    std::string error;
    ASSERT_EQ(ParseLinkAddress(c.text, c.mode, &request, &error), c.ok) << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(request.host, c.host);
    EXPECT_EQ(request.port, c.port);
    EXPECT_EQ(request.mode, c.mode);
  }
}

TEST(LinkGreeting, OnlyTheSameVersionAndConsoleAreJoined) {
  uint8_t greeting[kLinkGreetingBytes];
  WriteLinkGreeting(LinkKind::GameBoy, 1, greeting);
  EXPECT_EQ(CheckLinkGreeting(greeting, LinkKind::GameBoy), "");
  EXPECT_NE(CheckLinkGreeting(greeting, LinkKind::GameGear).find("a Game Boy and this is a Game Gear"),
            std::string::npos);
  greeting[4] = kLinkVersion + 1;
  EXPECT_NE(CheckLinkGreeting(greeting, LinkKind::GameBoy).find("version"), std::string::npos);
  WriteLinkGreeting(LinkKind::GameBoy, 1, greeting);
  greeting[0] = 'X';
  EXPECT_NE(CheckLinkGreeting(greeting, LinkKind::GameBoy), "");
}

TEST(LinkMessages, MessagesComeWholeHoweverTheBytesArrive) {
  std::vector<uint8_t> stream;
  const uint8_t slice[] = {3, 0, 0, 0, 0x02, 0x5A};
  AppendLinkMessage(kLinkSliceMessage, slice, sizeof slice, &stream);
  AppendLinkMessage(kLinkLeaveMessage, nullptr, 0, &stream);
  LinkMessageReader reader;
  std::vector<std::pair<uint8_t, std::vector<uint8_t>>> seen;
  for (uint8_t byte : stream) {  // one byte at a time
    reader.Feed(&byte, 1);
    uint8_t kind = 0;
    std::vector<uint8_t> bytes;
    std::string why;
    for (LinkMessageReader::Result r; (r = reader.Next(&kind, &bytes, &why)) != LinkMessageReader::Result::NeedMore;) {
      ASSERT_EQ(r, LinkMessageReader::Result::Message) << why;
      seen.emplace_back(kind, bytes);
    }
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, kLinkSliceMessage);
  EXPECT_EQ(seen[0].second, std::vector<uint8_t>(slice, slice + sizeof slice));
  EXPECT_EQ(seen[1].first, kLinkLeaveMessage);
  EXPECT_TRUE(seen[1].second.empty());
}

TEST(LinkMessages, WhatNoTavrixSendsIsBadAtOnce) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"unknown kind", {0x00, 0x00}},
      {"too long", {kLinkSliceMessage, static_cast<uint8_t>(kLinkLargestMessage + 1)}},
      {"a slice without its number", {kLinkSliceMessage, 3, 0, 0, 0}},
      {"a leave with bytes", {kLinkLeaveMessage, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkMessageReader reader;
    reader.Feed(c.bytes.data(), c.bytes.size());
    uint8_t kind = 0;
    std::vector<uint8_t> bytes;
    std::string why;
    EXPECT_EQ(reader.Next(&kind, &bytes, &why), LinkMessageReader::Result::Bad);
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace
