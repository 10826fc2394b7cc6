// The command line's rewind, run-ahead and cheats, in the program itself: a
// rewound run ends where the shorter run without the rewind ends, --stats
// tells the history, run-ahead keeps the frame count, and --cheat turns a
// code on or refuses it as a usage error.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "shell/demo_game_gear.h"
#include "tests/support/memory_readers.h"
#include "tests/support/program_run.h"

namespace {

using test_support::Quote;
using test_support::ReadBytes;

class RewindCommandLineTest : public test_support::ProgramTest {
 protected:
  RewindCommandLineTest() : ProgramTest("rewind_command_line") {}

  // The state file and screenshot of a headless run of `rom`.
  struct Ending {
    int status = -1;
    std::vector<uint8_t> state, picture;
    std::string stats;
  };
  Ending Run(const std::string& rom, const std::string& arguments) {
    Ending ending;
    std::filesystem::remove_all(folder + "data");
    const std::string out = folder + "stats.txt";
    ending.status = RunProgram("--headless " + Quote(rom) + " --screenshot " + Quote(folder + "shot.png") + " " +
                               arguments + " >" + Quote(out));
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder + "data", error))
      if (entry.path().extension() == ".sv0") ending.state = ReadBytes(entry.path().string());
    ending.picture = ReadBytes(folder + "shot.png");
    const std::vector<uint8_t> stats = ReadBytes(out);
    ending.stats.assign(stats.begin(), stats.end());
    return ending;
  }

  std::string Write(const std::string& name, const std::vector<uint8_t>& image) {
    const std::string path = folder + name;
    test_support::WriteBytes(path, image);
    return path;
  }
};

TEST_F(RewindCommandLineTest, RewoundRunEndsWhereTheShorterRunEnds) {
  // 301 frames, 60 back to the state after frame 240, then 139 more: the
  // 380 frames of the shorter run, the same buttons in each (all before
  // frame 240).
  const std::string rom = Write("demo.gg", BuildGameGearDemo());
  const Ending rewound = Run(rom, "--frames 500 --press 100-200:right --press 301-360:rewind --stats");
  const Ending shorter = Run(rom, "--frames 380 --press 100-200:right");
  ASSERT_EQ(rewound.status, 0) << ErrorText();
  ASSERT_EQ(shorter.status, 0) << ErrorText();
  ASSERT_FALSE(rewound.state.empty());
  EXPECT_EQ(rewound.state, shorter.state);
  EXPECT_EQ(rewound.picture, shorter.picture);
  // 500 frames with 60 of them back: 381 states held, the first one too.
  unsigned frames = 0, bytes = 0;
  const size_t line = rewound.stats.find("rewind frames=");
  ASSERT_NE(line, std::string::npos) << rewound.stats;
  ASSERT_EQ(std::sscanf(rewound.stats.c_str() + line, "rewind frames=%u bytes=%u", &frames, &bytes), 2);
  EXPECT_EQ(frames, 381u);
  EXPECT_GT(bytes, 0u);
  EXPECT_EQ(shorter.stats.find("rewind"), std::string::npos);  // no history, no line
}

TEST_F(RewindCommandLineTest, RunAheadKeepsTheFrameCount) {
  const std::string rom = Write("demo.gg", BuildGameGearDemo());
  const Ending plain = Run(rom, "--frames 200 --press 50-120:right --stats");
  const Ending ahead = Run(rom, "--frames 200 --press 50-120:right --run-ahead 2 --stats");
  ASSERT_EQ(ahead.status, 0) << ErrorText();
  EXPECT_EQ(ahead.state, plain.state);  // the state kept is the shown frame's own
  EXPECT_NE(ahead.stats.find("frames=200 "), std::string::npos) << ahead.stats;
  EXPECT_EQ(Run(rom, "--run-ahead 5").status, 2);
}

TEST_F(RewindCommandLineTest, CheatCodesTurnOnOrAreUsageErrors) {
  const std::string rom = Write("reader.gb", memory_readers::GameBoyReader());
  const Ending plain = Run(rom, "--frames 20");
  const Ending cheated = Run(rom, "--frames 20 --cheat 0200:99:11 --cheat C010:63");
  ASSERT_EQ(cheated.status, 0) << ErrorText();
  EXPECT_NE(cheated.state, plain.state);
  EXPECT_EQ(Run(rom, "--frames 20 --cheat 0200:9Z").status, 2);
  EXPECT_NE(ErrorText().find("--cheat 0200:9Z: digit 6 'Z' is not a hexadecimal digit (AAAA:VV)"), std::string::npos)
      << ErrorText();
}

}  // namespace
