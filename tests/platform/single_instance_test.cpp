// Single instance: the private folder for the lock and the socket, and who
// may hand the running program what over that socket. The cases that act as
// another user fork a child that drops to "nobody", so they need root.
#include "platform/single_instance.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/environment_guard.h"

namespace {

namespace fs = std::filesystem;
using test_support::EnvironmentGuard;

// Runs inside a child started by StartSecondInstance; exits 0 when the start
// gave way, 1 when it went on to run.
TEST(SingleInstanceSecondStart, Run) {
  // In a normal run the variable is unset and the test skips itself. An empty value still counts
  // as set and stands for a start without a ROM.
  const char* romPath = std::getenv("TAVRIX_SECOND_START_ROM");
  if (!romPath) GTEST_SKIP() << "run by the single-instance tests as a second program start";
  // Leaves at once with the answer as the exit status, without going back through the test
  // framework, whose own status would replace it.
  _exit(AcquireSingleInstance(romPath) ? 1 : 0);
}

// A second program start, run as a fresh copy of this test program.
int StartSecondInstance(const std::string& romPath) {
  // The child replaces itself with a new run of the program, so it starts without the instance
  // state the parent holds in memory. The filter limits it to the one test that acts as a second
  // start.
  pid_t child = fork();
  if (child == 0) {
    setenv("TAVRIX_SECOND_START_ROM", romPath.c_str(), 1);
    execl("/proc/self/exe", "test_platform", "--gtest_filter=SingleInstanceSecondStart.Run", nullptr);
    // Reached only when execl fails. The value 99 cannot be mistaken for either real answer, 0 or
    // 1.
    _exit(99);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The order matters: the user id is dropped last, because after that the process no longer has the
// right to change its groups. The chain stops at the first failure, and the caller must then not
// go on as another user.
bool BecomeNobody() {
  const passwd* nobody = getpwnam("nobody");
  return nobody && setgroups(0, nullptr) == 0 && setgid(nobody->pw_gid) == 0 && setuid(nobody->pw_uid) == 0;
}

// Returns 0 when there is no such user. That is also root's id, so callers can treat 0 as "no
// other user available".
uid_t NobodyUid() {
  const passwd* nobody = getpwnam("nobody");
  return nobody ? nobody->pw_uid : 0;
}

// Returns a connected socket that the caller must close, or a negative number on failure. The
// address starts zeroed and at most its size minus one is copied, so the path stays terminated.
int ConnectTo(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const std::string& bytes) {
  // MSG_NOSIGNAL turns a connection closed by the other side into an error result, where SIGPIPE
  // would end the test program. A partly sent text counts as failure.
  return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// After the holder has closed the connection: a socket closed with our bytes
// still unread in it resets the connection, one read to the end shows an end.
bool ClosedUnread(int fd) {
  // The holder sends nothing back, so this read waits until the connection is closed.
  char byte;
  return read(fd, &byte, 1) < 0 && errno == ECONNRESET;
}

// Each test gets a temporary folder shared by all users as /tmp is (sticky,
// open to all) and no XDG_RUNTIME_DIR, so the lock goes to "tavrix-<uid>" in it.
class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavrix-instance-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    temp = pattern;
    // mkdtemp makes the folder for its owner only. A separate chmod opens it to all, since chmod
    // is not reduced by the umask.
    chmod(temp.c_str(), 01777);
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", temp.c_str(), 1);
  }
  void TearDown() override {
    // The instance is released while its folder still exists, and the helpers are ended before the
    // folder is removed. A helper sleeps in pause and would never end by itself; waitpid then
    // clears it from the process table.
    ReleaseSingleInstance();
    for (pid_t helper : helpers) {
      kill(helper, SIGKILL);
      waitpid(helper, nullptr, 0);
    }
    fs::remove_all(temp);
  }

  std::string Folder() const { return temp + "/tavrix-" + std::to_string(geteuid()); }

  // A child, as nobody, that holds an exclusive lock on lockPath (after
  // creating folder, if given, as its own) until the test ends.
  bool HoldLockAsNobody(const std::string& folder, const std::string& lockPath) {
    // The pipe tells the parent when the lock is really held: the child writes its byte only after
    // flock has succeeded.
    int ready[2];
    if (pipe(ready) != 0) return false;
    pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      // With no umask the folder and the file get exactly the modes asked for, open to all users.
      umask(0);
      if (!BecomeNobody()) _exit(1);
      if (!folder.empty() && mkdir(folder.c_str(), 0777) != 0) _exit(1);
      int fd = open(lockPath.c_str(), O_RDWR | O_CREAT, 0666);
      if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(ready[1], "!", 1) != 1) _exit(1);
      // The lock lasts as long as the descriptor is open, so the child stays alive until TearDown
      // kills it.
      pause();
      _exit(0);
    }
    // The parent must close its own write end. Otherwise a child that fails and exits would leave
    // the read below waiting forever instead of giving an end of file.
    close(ready[1]);
    helpers.push_back(child);
    char byte;
    bool held = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    return held;
  }

  std::string temp;
  std::vector<pid_t> helpers;
  // As members, these exist before SetUp changes the variables and until after TearDown has run.
  EnvironmentGuard runtime{"XDG_RUNTIME_DIR"}, tmpdir{"TMPDIR"};
};

// A macro because GTEST_SKIP returns from the function it stands in, and that has to be the test
// itself. Root is needed to switch to another user.
#define SKIP_UNLESS_ROOT() \
  if (geteuid() != 0 || NobodyUid() == 0) GTEST_SKIP() << "needs root and a \"nobody\" user to act as another user"

TEST_F(SingleInstanceTest, FolderIsMadePrivateWhateverTheUmask) {
  std::string runtimeFolder = temp + "/run";
  ASSERT_EQ(mkdir(runtimeFolder.c_str(), 0700), 0);
  struct Case {
    const char* runtime;
    // With a runtime folder the name is plain "tavrix"; in the shared temporary folder it carries
    // the user id, so that users do not collide.
    std::string folder;
  } cases[] = {{nullptr, Folder()}, {runtimeFolder.c_str(), runtimeFolder + "/tavrix"}};
  // With no umask, a folder made without an explicit private mode would show up as open in the
  // check below.
  mode_t savedUmask = umask(0);
  for (const Case& c : cases) {
    // The case without the variable must come first: SetUp has unset it, and nothing unsets it
    // again between the cases.
    if (c.runtime) setenv("XDG_RUNTIME_DIR", c.runtime, 1);
    ASSERT_TRUE(AcquireSingleInstance(""));
    struct stat info;
    // lstat looks at the name itself, so a link would show as a link and not as what it points to.
    ASSERT_EQ(lstat(c.folder.c_str(), &info), 0) << c.folder;
    EXPECT_TRUE(S_ISDIR(info.st_mode)) << c.folder;
    // The mask 07777 includes the set-id and sticky bits, so none of those may be set either.
    EXPECT_EQ(info.st_mode & 07777, 0700u) << c.folder;
    EXPECT_EQ(info.st_uid, geteuid()) << c.folder;
    ASSERT_EQ(lstat((c.folder + "/tavrix.lock").c_str(), &info), 0) << c.folder;
    EXPECT_TRUE(S_ISREG(info.st_mode));
    ASSERT_EQ(lstat((c.folder + "/tavrix.sock").c_str(), &info), 0) << c.folder;
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    ReleaseSingleInstance();
  }
  umask(savedUmask);
}

TEST_F(SingleInstanceTest, SecondStartRaisesTheFirstOrHandsItsRomAndGivesWay) {
  // Starts with text in it, so the check for an empty path after a plain raise shows that the old
  // content was cleared.
  std::string romPath = "left over";
  ASSERT_TRUE(AcquireSingleInstance(""));
  EXPECT_FALSE(TakeRaiseRequest(&romPath));
  EXPECT_EQ(StartSecondInstance(""), 0) << "the second start must give way";
  EXPECT_TRUE(TakeRaiseRequest(&romPath));
  EXPECT_EQ(romPath, "") << "a plain raise carries no path";
  EXPECT_FALSE(TakeRaiseRequest(&romPath)) << "one request, one raise";

  // The child inherits the current folder, so its relative path must resolve to the same place as
  // the one worked out here.
  EXPECT_EQ(StartSecondInstance("games/sonic.gg"), 0);
  EXPECT_TRUE(TakeRaiseRequest(&romPath));
  EXPECT_EQ(romPath, (fs::current_path() / "games/sonic.gg").string()) << "a relative path arrives made absolute";
  EXPECT_EQ(StartSecondInstance("/roms/tetris.gb"), 0);
  EXPECT_TRUE(TakeRaiseRequest(&romPath));
  EXPECT_EQ(romPath, "/roms/tetris.gb");

  ReleaseSingleInstance();
  EXPECT_EQ(StartSecondInstance(""), 1) << "a released lock is taken by the next start";
}

// Refused folders: the program runs without the rule, says why once, and
// puts nothing in (or through) the folder.
void ExpectRefused(const std::string& folder, const std::string& why, const std::string& lookedIn) {
  // lookedIn is where the lock and the socket would land if the refusal failed. It differs from
  // folder when that is a link or a file.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(AcquireSingleInstance("")) << "the program must still start";
  std::string said = testing::internal::GetCapturedStderr();
  // The whole output is compared, so a second message or any other text on standard error fails as
  // well.
  std::string expected = "tavrix: " + folder + ": " + why + "; running without the single-instance rule\n";
  EXPECT_EQ(said, expected) << folder;
  EXPECT_FALSE(fs::exists(lookedIn + "/tavrix.lock")) << lookedIn;
  EXPECT_FALSE(fs::exists(lookedIn + "/tavrix.sock")) << lookedIn;
  EXPECT_EQ(StartSecondInstance(""), 1) << "without the rule a second start runs too";
  ReleaseSingleInstance();
}

TEST_F(SingleInstanceTest, LinkFileOrOpenFolderIsRefusedAndTheProgramStillStarts) {
  // The link leads to a private folder of our own, which would be accepted if named directly. Only
  // the link itself can be the reason for the refusal.
  std::string elsewhere = temp + "/elsewhere";
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  ASSERT_EQ(symlink(elsewhere.c_str(), Folder().c_str()), 0);
  ExpectRefused(Folder(), "is a link", elsewhere);
  // Removes the link, not the folder it points to.
  fs::remove(Folder());

  // Open to everyone, readable by the group, and merely passable for others: one bit beyond the
  // owner's is enough. The mode is set with chmod because the umask could take such bits away from
  // mkdir.
  for (mode_t mode : {0777, 0750, 0701}) {
    ASSERT_EQ(mkdir(Folder().c_str(), 0700), 0);
    ASSERT_EQ(chmod(Folder().c_str(), mode), 0);
    SCOPED_TRACE(mode);
    ExpectRefused(Folder(), "is open to other users", Folder());
    fs::remove_all(Folder());
  }

  { std::ofstream file(Folder()); }
  // Nothing can lie inside a plain file, so the check looks for the lock and the socket beside it.
  ExpectRefused(Folder(), "is not a folder", temp);
}

TEST_F(SingleInstanceTest, LinkInPlaceOfTheLockFileIsNotFollowed) {
  std::string target = temp + "/target";
  ASSERT_EQ(mkdir(Folder().c_str(), 0700), 0);
  // The target does not exist. Opening the lock through the link would create it, and the last
  // check would find it.
  ASSERT_EQ(symlink(target.c_str(), (Folder() + "/tavrix.lock").c_str()), 0);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(AcquireSingleInstance(""));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "tavrix: " + Folder() + "/tavrix.lock: " + std::strerror(ELOOP) +
                                                        "; running without the single-instance rule\n");
  EXPECT_FALSE(fs::exists(target)) << "the link was followed";
}

TEST_F(SingleInstanceTest, AnotherUsersFolderIsRefusedAndTheProgramStillStarts) {
  SKIP_UNLESS_ROOT();
  ASSERT_EQ(mkdir(Folder().c_str(), 0700), 0);
  // A group of -1 leaves the group unchanged. The mode stays 0700, so the owner is the only thing
  // wrong with the folder.
  ASSERT_EQ(chown(Folder().c_str(), NobodyUid(), static_cast<gid_t>(-1)), 0);
  ExpectRefused(Folder(), "belongs to another user", Folder());
  fs::remove_all(Folder());

  // The other user made the folder first and holds a lock in it.
  ASSERT_TRUE(HoldLockAsNobody(Folder(), Folder() + "/tavrix.lock"));
  testing::internal::CaptureStderr();
  EXPECT_TRUE(AcquireSingleInstance(""));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("belongs to another user"), std::string::npos);
}

TEST_F(SingleInstanceTest, AnotherUsersLockInTheOldPlaceIsNoHindrance) {
  SKIP_UNLESS_ROOT();
  // This name lies directly in the shared folder, beside our own folder and not in it. No folder
  // is passed to the helper, so it creates just the file.
  std::string oldLock = temp + "/tavrix-" + std::to_string(geteuid()) + "-tavrix.lock";
  ASSERT_TRUE(HoldLockAsNobody("", oldLock));
  testing::internal::CaptureStderr();
  EXPECT_TRUE(AcquireSingleInstance(""));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "our own folder is fine";
  EXPECT_EQ(StartSecondInstance(""), 0) << "and the rule holds";
}

TEST_F(SingleInstanceTest, AnotherUsersConnectionIsClosedUnread) {
  SKIP_UNLESS_ROOT();
  ASSERT_TRUE(AcquireSingleInstance(""));
  // As if the folder let others in: the peer check alone must keep them out.
  std::string socketPath = Folder() + "/tavrix.sock";
  // Both the folder and the socket have to be opened: connecting needs passage through the folder
  // and write permission on the socket.
  ASSERT_EQ(chmod(Folder().c_str(), 0755), 0);
  ASSERT_EQ(chmod(socketPath.c_str(), 0777), 0);

  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    // Each exit status names a stage: 2 for the change of user, 3 for connecting or sending, 1 for
    // a connection that ended without a reset, 0 for success.
    if (!BecomeNobody()) _exit(2);
    int fd = ConnectTo(socketPath);
    if (fd < 0 || !SendAll(fd, "/tmp/not-yours.gg") || write(ready[1], "!", 1) != 1) _exit(3);
    _exit(ClosedUnread(fd) ? 0 : 1);
  }
  close(ready[1]);
  char byte;
  // Waits until the request has been sent, so that the call below finds it. If the child gives up
  // earlier, the pipe ends and the read returns 0.
  ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the other user could not connect";
  close(ready[0]);
  std::string romPath;
  EXPECT_FALSE(TakeRaiseRequest(&romPath)) << "got " << romPath;
  int status = 0;
  // Must come after TakeRaiseRequest: the child waits for its connection to be closed, so waiting
  // for the child first would block both.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the request must be closed unread";

  // Made private again because a second start refuses a folder open to others and would run
  // instead of handing over its path.
  ASSERT_EQ(chmod(Folder().c_str(), 0700), 0);
  EXPECT_EQ(StartSecondInstance("/roms/mine.gg"), 0);
  EXPECT_TRUE(TakeRaiseRequest(&romPath)) << "our own requests still come through";
  EXPECT_EQ(romPath, "/roms/mine.gg");
}

TEST_F(SingleInstanceTest, OnlyARomPathOrAPlainRaiseIsTaken) {
  ASSERT_TRUE(AcquireSingleInstance(""));
  std::string socketPath = Folder() + "/tavrix.sock";
  // With the leading slash this is 4096 bytes, the longest request taken; one more byte is
  // refused. Also refused are a path that is not absolute, one with a zero byte inside, and a bare
  // word. An empty request is the plain raise.
  std::string longest = "/" + std::string(4095, 'a');
  struct Case {
    std::string request;
    bool taken;
  } cases[] = {
      {"", true},
      {"/roms/Sonic the Hedgehog (E).gg", true},
      {longest, true},
      {longest + "a", false},
      {"roms/relative.gg", false},
      {std::string("/roms/a.gg\0/etc/passwd", 22), false},
      {"quit", false},
  };
  for (const Case& c : cases) {
    int fd = ConnectTo(socketPath);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, c.request));
    // Closing marks the end of the request. The connection then waits in the socket's queue until
    // TakeRaiseRequest picks it up.
    close(fd);
    std::string romPath = "left over";
    EXPECT_EQ(TakeRaiseRequest(&romPath), c.taken) << c.request.substr(0, 40) << " (" << c.request.size() << " bytes)";
    // A refused request also leaves the path empty, so neither the old content nor part of the
    // request reaches the caller.
    EXPECT_EQ(romPath, c.taken ? c.request : "");
    EXPECT_FALSE(TakeRaiseRequest(&romPath));
  }
}

TEST_F(SingleInstanceTest, OversizedOrUnendingRequestIsCutOff) {
  ASSERT_TRUE(AcquireSingleInstance(""));
  std::string socketPath = Folder() + "/tavrix.sock";
  int oversized = ConnectTo(socketPath);
  ASSERT_GE(oversized, 0);
  // Far beyond the limit of 4096 bytes. Nobody is reading yet, so send returns only because the
  // socket's buffer takes it all.
  ASSERT_TRUE(SendAll(oversized, "/" + std::string(64 * 1024, 'a')));
  int unending = ConnectTo(socketPath);  // sends a start and never ends it
  ASSERT_GE(unending, 0);
  ASSERT_TRUE(SendAll(unending, "/roms/a"));
  // One that keeps sending a byte now and then, never enough to pass the limit soon.
  int connected[2];
  ASSERT_EQ(pipe(connected), 0);
  pid_t dribbler = fork();
  if (dribbler == 0) {
    int fd = ConnectTo(socketPath);
    if (fd < 0 || write(connected[1], "!", 1) != 1) _exit(1);
    // Sends a slash and then letters, 100 bytes over about 5 seconds. A holder that waited for the
    // end, or started its time limit anew with each byte, would miss the 3 seconds allowed below.
    // The loop stops early once the holder has closed the connection.
    for (int i = 0; i < 100 && SendAll(fd, i ? "a" : "/"); i++) usleep(50 * 1000);
    _exit(0);
  }
  helpers.push_back(dribbler);
  char byte;
  // The good request is connected only after the slow sender, so it waits behind all three bad
  // ones.
  ASSERT_EQ(read(connected[0], &byte, 1), 1);
  close(connected[0]);
  close(connected[1]);
  int fine = ConnectTo(socketPath);
  ASSERT_GE(fine, 0);
  ASSERT_TRUE(SendAll(fine, "/roms/b.gb"));
  close(fine);

  std::string romPath;
  auto start = std::chrono::steady_clock::now();
  // A single call has to get past the bad requests. Returning false after the first of them would
  // leave the good one waiting.
  EXPECT_TRUE(TakeRaiseRequest(&romPath)) << "the bad requests are dropped, the good one after them taken";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3))
      << "a sender that never ends must not hold the program up";
  EXPECT_EQ(romPath, "/roms/b.gb");
  // A reset shows that bytes were left in the socket, so the holder did not read the whole text
  // before dropping it.
  EXPECT_TRUE(ClosedUnread(oversized)) << "the holder must stop reading at the limit";
  close(oversized);
  close(unending);
}

}  // namespace
