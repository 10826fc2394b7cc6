// Two headless tavrix programs joined by the link cable over 127.0.0.1, and
// one joined to a partner of the test's own that misbehaves.
#include <gtest/gtest.h>

#include <cstring>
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

}  // namespace
