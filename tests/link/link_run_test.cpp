// Two headless tavrix programs joined by the link cable over 127.0.0.1, and
// one joined to a partner of the test's own that misbehaves.
#include <gtest/gtest.h>
#include <poll.h>

#include <cstring>
#include <memory>
#include <random>

#include "tests/link/link_fixtures.h"

namespace {

using namespace link_test;

class LinkRun : public test_support::ProgramTest {
 protected:
  LinkRun() : ProgramTest("link_run") {}

  std::string Write(const std::string& name, const std::vector<uint8_t>& image) {
    test_support::WriteBytes(folder + name, image);
    return folder + name;
  }
  static std::vector<std::string> Headless(const std::string& rom, int frames, std::vector<std::string> more) {
    std::vector<std::string> args = {"--headless", "--frames", std::to_string(frames), "--stats"};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(rom);
    return args;
  }
  // A listener and a partner that joins it; both ended and their status kept.
  void RunPair(const std::string& listenRom, int listenFrames, const std::string& joinRom, int joinFrames,
               std::vector<std::string> listenMore = {}, std::vector<std::string> joinMore = {}) {
    const std::string port = std::to_string(FreePort());
    listenMore.insert(listenMore.begin(), {"--link-listen", "127.0.0.1:" + port});
    joinMore.insert(joinMore.begin(), {"--link-connect", "127.0.0.1:" + port});
    listener = Program{};
    joiner = Program{};
    // Nothing of a run before: no battery file, no console capture.
    std::filesystem::remove_all(folder + "listen/");
    std::filesystem::remove_all(folder + "join/");
    ASSERT_TRUE(listener.Start(program, folder + "listen/", Headless(listenRom, listenFrames, listenMore)));
    ASSERT_TRUE(joiner.Start(program, folder + "join/", Headless(joinRom, joinFrames, joinMore)));
    joinStatus = joiner.Wait();
    listenStatus = listener.Wait();
  }
  static std::vector<uint8_t> Record(const std::vector<uint8_t>& battery, int n) {
    if (battery.size() < static_cast<size_t>(kRecordBytes * (n + 1))) return {};
    return std::vector<uint8_t>(battery.begin() + kRecordBytes * n, battery.begin() + kRecordBytes * (n + 1));
  }

  Program listener, joiner;
  int listenStatus = -1, joinStatus = -1;
};

TEST_F(LinkRun, GameBoysSwapAByteAndSeeTheInterruptAtTheSameMomentOnEveryRun) {
  const std::string clocks = Write("clock.gb", GbLinkCartridge(true));
  const std::string waits = Write("wait.gb", GbLinkCartridge(false));
  std::vector<uint8_t> first;
  constexpr int kRuns = 20;
  for (int run = 0; run < kRuns; run++) {
    SCOPED_TRACE("run " + std::to_string(run));
    // Each side both as the listener and as the one that joins.
    const bool clockListens = run % 2 == 0;
    RunPair(clockListens ? clocks : waits, 120, clockListens ? waits : clocks, 120);
    ASSERT_EQ(listenStatus, 0) << listener.Text("stderr.txt");
    ASSERT_EQ(joinStatus, 0) << joiner.Text("stderr.txt");
    Program& clockSide = clockListens ? listener : joiner;
    Program& waitSide = clockListens ? joiner : listener;
    EXPECT_NE(clockSide.Text("stderr.txt").find("link: joined to"), std::string::npos) << clockSide.Text("stderr.txt");
    const std::vector<uint8_t> sent = Record(clockSide.Battery(), 0), got = Record(waitSide.Battery(), 0);
    ASSERT_EQ(sent.size(), 4u);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(sent[0], 0xA5) << "the clocking side takes the waiting side's SB";
    EXPECT_EQ(got[0], 0x5A) << "the waiting side takes the clocking side's SB";
    EXPECT_EQ(sent[3], 1);
    EXPECT_EQ(got[3], 1);
    EXPECT_EQ(sent[1], got[1]) << "the interrupt's frame";
    EXPECT_EQ(sent[2], got[2]) << "the interrupt's line";
    EXPECT_GE(sent[1], 30);
    std::vector<uint8_t> both = sent;
    both.insert(both.end(), got.begin(), got.end());
    if (run == 0) first = both;
    EXPECT_EQ(both, first) << "the same as the first run";
    EXPECT_TRUE(Record(clockSide.Battery(), 1) == std::vector<uint8_t>(4, 0)) << "the second transfer is later";
  }
}

TEST_F(LinkRun, GameGearsSwapSerialBytesAndParallelLinesOnEveryRun) {
  const std::string sender = Write("send.gg", GgLinkImage(true));
  const std::string answerer = Write("answer.gg", GgLinkImage(false));
  // The sender's parallel output 0x15 (lines 0, 2, 4) arrives crossed, on
  // the partner's lines 2, 0 and 5.
  constexpr uint8_t kCrossed = 0x04 | 0x01 | 0x20;
  std::string first;
  for (int run = 0; run < 10; run++) {
    SCOPED_TRACE("run " + std::to_string(run));
    const bool senderListens = run % 2 == 0;
    RunPair(senderListens ? sender : answerer, 60, senderListens ? answerer : sender, 60,
            {"--debug-console", folder + "listen/console.bin"}, {"--debug-console", folder + "join/console.bin"});
    ASSERT_EQ(listenStatus, 0) << listener.Text("stderr.txt");
    ASSERT_EQ(joinStatus, 0) << joiner.Text("stderr.txt");
    const std::string sent = (senderListens ? listener : joiner).Text("console.bin");
    const std::string answered = (senderListens ? joiner : listener).Text("console.bin");
    ASSERT_EQ(answered.size(), 3u) << (senderListens ? joiner : listener).Text("stderr.txt");
    ASSERT_EQ(sent.size(), 2u) << (senderListens ? listener : joiner).Text("stderr.txt");
    EXPECT_EQ(static_cast<uint8_t>(answered[0]), 0x42) << "port 3's byte in the partner's port 4";
    EXPECT_EQ(static_cast<uint8_t>(answered[1]), kCrossed) << "port 1 on the partner's port 1";
    EXPECT_EQ(static_cast<uint8_t>(sent[0]), 0x99) << "the answer back";
    if (run == 0) first = sent + answered;
    EXPECT_EQ(sent + answered, first) << "the same V counters as the first run";
  }
}

TEST_F(LinkRun, APartnerThatQuitsIsACablePulledOut) {
  const std::string clocks = Write("clock.gb", GbLinkCartridge(true));
  const std::string waits = Write("wait.gb", GbLinkCartridge(false));
  RunPair(clocks, 260, waits, 60);
  ASSERT_EQ(joinStatus, 0) << joiner.Text("stderr.txt");
  ASSERT_EQ(listenStatus, 0) << listener.Text("stderr.txt");
  EXPECT_NE(listener.Text("stderr.txt").find("link: the partner has left"), std::string::npos)
      << listener.Text("stderr.txt");
  EXPECT_NE(listener.Text("stdout.txt").find("frames=260 "), std::string::npos) << "it played on alone";
  EXPECT_EQ(Record(listener.Battery(), 0)[0], 0xA5) << "the byte of the partner while it was there";
  const std::vector<uint8_t> alone = Record(listener.Battery(), 1);
  ASSERT_EQ(alone.size(), 4u);
  EXPECT_EQ(alone[0], 0xFF) << "nobody at the other end";
  EXPECT_EQ(alone[1], 200);
  EXPECT_EQ(alone[3], 1);
}

TEST_F(LinkRun, AGameBoyAndAGameGearAreNotJoined) {
  const std::string gameBoy = Write("clock.gb", GbLinkCartridge(true));
  const std::string gameGear = Write("send.gg", GgLinkImage(true));
  RunPair(gameGear, 60, gameBoy, 60);
  ASSERT_EQ(listenStatus, 0);
  ASSERT_EQ(joinStatus, 0);
  EXPECT_NE(listener.Text("stderr.txt").find("link: the partner is a Game Boy and this is a Game Gear"),
            std::string::npos)
      << listener.Text("stderr.txt");
  EXPECT_NE(joiner.Text("stderr.txt").find("link: the partner is a Game Gear and this is a Game Boy"),
            std::string::npos)
      << joiner.Text("stderr.txt");
  EXPECT_EQ(Record(joiner.Battery(), 0)[0], 0xFF) << "the Game Boy plays alone";
}

TEST_F(LinkRun, TwoGameBoysSwapACounterEveryFrameFor600Frames) {
  const std::string clocks = Write("count_clock.gb", GbCounterCartridge(true));
  const std::string waits = Write("count_wait.gb", GbCounterCartridge(false));
  RunPair(clocks, 600, waits, 600, {"--screenshot", folder + "listen/shot.png"},
          {"--screenshot", folder + "join/shot.png"});
  ASSERT_EQ(listenStatus, 0) << listener.Text("stderr.txt");
  ASSERT_EQ(joinStatus, 0) << joiner.Text("stderr.txt");
  for (Program* side : {&listener, &joiner}) {
    const test_support::Picture shot = test_support::ReadPng(side->folder + "shot.png");
    ASSERT_EQ(shot.width, 160);
    const std::set<uint32_t> colours = shot.Colours();
    ASSERT_EQ(colours.size(), 1u);
    // White: every byte right and 250 counted (grey: a wrong byte; black:
    // fewer transfers).
    const uint32_t c = *colours.begin();
    EXPECT_GE(c >> 16, 0xF0u) << std::hex << c;
    EXPECT_GE((c >> 8) & 0xFF, 0xF0u) << std::hex << c;
    EXPECT_GE(c & 0xFF, 0xF0u) << std::hex << c;
  }
}

// Over a slow network the lag is a frame: the bytes still cross each way
// and every run goes the same, the clocking side's transfer now waiting for
// the answer.
TEST_F(LinkRun, OverADelayedLinkTheInterruptsComeAtTheSameFrameAndLineAsOverADirectOne) {
  const std::string clocks = Write("clock.gb", GbLinkCartridge(true));
  const std::string waits = Write("wait.gb", GbLinkCartridge(false));
  std::vector<uint8_t> direct;
  // The first run straight to the listener, the others through a relay
  // holding each byte 15 ms each way.
  for (int run = 0; run < 3; run++) {
    SCOPED_TRACE("run " + std::to_string(run));
    const uint16_t port = FreePort();
    std::filesystem::remove_all(folder + "listen/");
    std::filesystem::remove_all(folder + "join/");
    listener = Program{};
    joiner = Program{};
    ASSERT_TRUE(listener.Start(program, folder + "listen/",
                               Headless(clocks, 90, {"--link-listen", "127.0.0.1:" + std::to_string(port)})));
    std::unique_ptr<DelayingRelay> relay;
    if (run > 0) relay = std::make_unique<DelayingRelay>(port, std::chrono::milliseconds(15));
    const uint16_t joinPort = relay ? relay->port() : port;
    ASSERT_TRUE(joiner.Start(program, folder + "join/",
                             Headless(waits, 90, {"--link-connect", "127.0.0.1:" + std::to_string(joinPort)})));
    ASSERT_EQ(joiner.Wait(), 0) << joiner.Text("stderr.txt");
    ASSERT_EQ(listener.Wait(), 0) << listener.Text("stderr.txt");
    if (relay) {
      EXPECT_NE(joiner.Text("stderr.txt").find("a slow link"), std::string::npos) << joiner.Text("stderr.txt");
    }
    const std::vector<uint8_t> sent = Record(listener.Battery(), 0), got = Record(joiner.Battery(), 0);
    ASSERT_EQ(sent.size(), 4u);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(sent[0], 0xA5);
    EXPECT_EQ(got[0], 0x5A);
    EXPECT_EQ(sent[1], got[1]) << "the interrupt's frame";
    EXPECT_EQ(sent[2], got[2]) << "the interrupt's line";
    std::vector<uint8_t> both = sent;
    both.insert(both.end(), got.begin(), got.end());
    if (run == 0) direct = both;
    EXPECT_EQ(both, direct) << "the same moments as over the direct link";
  }
}

// A partner of the test's own sends what no tavrix sends: the program says
// why, leaves the link and plays its frames alone.
TEST_F(LinkRun, APartnerSendingNonsenseIsLeftAndTheGameRunsOn) {
  std::mt19937 random(7766);
  std::vector<uint8_t> noise(4096);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
  noise[0] = 'X';  // whatever else, no greeting
  const std::vector<uint8_t> greeting = {'T', 'V', 'L', 'K', 2, 1, 0, 0};
  auto after = [&](std::initializer_list<uint8_t> bytes) {
    std::vector<uint8_t> out = greeting;
    out.insert(out.end(), bytes);
    return out;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* told;
  } cases[] = {
      {"random bytes", noise, "link: the partner does not speak the Tavrix link"},
      {"another version", {'T', 'V', 'L', 'K', 9, 1, 0, 0}, "link: the partner speaks link version 9"},
      {"a Game Gear's greeting", {'T', 'V', 'L', 'K', 2, 2, 0, 0}, "link: the partner is a Game Gear"},
      {"a message of no kind", after({0x7A, 0x00}), "link: the partner sent a message of unknown kind"},
      {"a message too long", after({'L', 250}), "link: the partner sent a message of the wrong length"},
      {"a slice out of step", after({'L', 4, 5, 0, 0, 0}), "link: the partner is out of step"},
      {"lines that make no sense", after({'L', 5, 0, 0, 0, 0, 0xEE}), "link: the partner's serial line message"},
  };
  const std::string clocks = Write("clock.gb", GbLinkCartridge(true));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(server, 1), 0);
    socklen_t length = sizeof address;
    getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string where = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    std::filesystem::remove_all(folder + "join/");
    Program game;
    ASSERT_TRUE(game.Start(program, folder + "join/", Headless(clocks, 120, {"--link-connect", where})));
    pollfd knock{server, POLLIN, 0};
    ASSERT_EQ(poll(&knock, 1, 10000), 1);
    const int partner = accept(server, nullptr, nullptr);
    ASSERT_GE(partner, 0);
    // Sent before anything is read: the program's greeting and slices wait
    // in the socket's buffer.
    EXPECT_EQ(send(partner, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.bytes.size()));
    const int status = game.Wait();
    close(partner);
    close(server);
    ASSERT_EQ(status, 0) << game.Text("stderr.txt");
    EXPECT_NE(game.Text("stderr.txt").find(c.told), std::string::npos) << game.Text("stderr.txt");
    EXPECT_NE(game.Text("stdout.txt").find("frames=120 "), std::string::npos) << game.Text("stdout.txt");
    const std::vector<uint8_t> record = Record(game.Battery(), 0);
    ASSERT_EQ(record.size(), 4u);
    EXPECT_EQ(record[0], 0xFF) << "the port as with nobody at the other end";
  }
}

}  // namespace
