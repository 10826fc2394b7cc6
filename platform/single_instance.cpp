// One running program: the holder keeps an exclusive lock on a lock file and
// listens on a local socket beside it; a second start connects and hands over
// its request. Both live in a folder only this user can enter, so no other
// user can hold the lock in our place or reach the socket, and every peer is
// checked besides.
#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// A request is a ROM path: no path is longer. Longer requests are cut off.
constexpr size_t kMaxRequest = 4096;
// How long a connection may take to deliver its request once accepted.
constexpr int kRequestWaitMs = 200;

int lockFd = -1;
int listenFd = -1;
std::string socketPath;

// $XDG_RUNTIME_DIR/tavrix, else tavrix-<uid> in the temporary folder.
std::string InstanceFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return std::string(runtime) + "/tavrix";
  const char* temp = std::getenv("TMPDIR");
  std::string folder = temp && temp[0] == '/' ? temp : "/tmp";
  return folder + "/tavrix-" + std::to_string(geteuid());
}

// Creates the folder if missing; nullptr when it is a real folder of this
// user with no access for anyone else, else why it is not. The check does
// not follow links: a link could point anywhere.
const char* FolderFault(const std::string& folder) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::strerror(errno);
  struct stat info;
  if (lstat(folder.c_str(), &info) != 0) return std::strerror(errno);
  if (S_ISLNK(info.st_mode)) return "is a link";
  if (!S_ISDIR(info.st_mode)) return "is not a folder";
  if (info.st_uid != geteuid()) return "belongs to another user";
  if (info.st_mode & (S_IRWXG | S_IRWXO)) return "is open to other users";
  return nullptr;
}

// Better to run than to refuse: the program goes on without the rule.
bool RunWithoutTheRule(const std::string& folder, const char* why) {
  std::fprintf(stderr, "tavrix: %s: %s; running without the single-instance rule\n", folder.c_str(), why);
  return true;
}

bool SocketAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  if (path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool PeerIsThisUser(int fd) {
  ucred peer;
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
         peer.uid == geteuid();
}

// The request is the ROM path's bytes, ended by closing the connection.
void SendRequest(const std::string& romPath) {
  sockaddr_un address;
  if (!SocketAddress(socketPath, &address)) return;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && PeerIsThisUser(fd)) {
    std::error_code error;
    std::string path = romPath.empty() ? romPath : std::filesystem::absolute(romPath, error).string();
    size_t done = 0;
    while (done < path.size()) {
      ssize_t sent = send(fd, path.data() + done, path.size() - done, MSG_NOSIGNAL);
      if (sent <= 0) break;
      done += static_cast<size_t>(sent);
    }
  }
  close(fd);
}

void Listen() {
  sockaddr_un address;
  if (!SocketAddress(socketPath, &address)) return;  // no requests, the lock still holds
  unlink(socketPath.c_str());  // left by a holder that died; we own the lock now
  listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listenFd < 0) return;
  if (bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listenFd, 4) != 0) {
    close(listenFd);
    listenFd = -1;
  }
}

// Reads one request of at most kMaxRequest bytes up to the sender's close.
// False when it is longer, or does not end in time.
bool ReadRequest(int fd, std::string* request) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kRequestWaitMs);
  char buffer[kMaxRequest + 1];
  size_t size = 0;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd ready = {fd, POLLIN, 0};
    if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) return false;
    ssize_t got = read(fd, buffer + size, sizeof buffer - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    size += static_cast<size_t>(got);
    if (size > kMaxRequest) return false;
  }
  request->assign(buffer, size);
  return true;
}

// A plain raise (nothing) or an absolute path; a path cannot hold a NUL.
bool IsRomPathRequest(const std::string& request) {
  return request.empty() || (request[0] == '/' && request.find('\0') == std::string::npos);
}

}  // namespace

bool AcquireSingleInstance(const std::string& romPath) {
  if (lockFd >= 0) return true;
  std::string folder = InstanceFolder();
  if (const char* fault = FolderFault(folder)) return RunWithoutTheRule(folder, fault);
  std::string lockPath = folder + "/tavrix.lock";
  socketPath = folder + "/tavrix.sock";
  int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return RunWithoutTheRule(lockPath, std::strerror(errno));
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    close(fd);
    if (error != EWOULDBLOCK) return RunWithoutTheRule(lockPath, std::strerror(error));
    SendRequest(romPath);
    return false;
  }
  lockFd = fd;
  Listen();
  return true;
}

bool TakeRaiseRequest(std::string* romPath) {
  romPath->clear();
  if (listenFd < 0) return false;
  for (;;) {
    int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return false;
    // Another user's connection is closed unread; anything that is not a
    // request is dropped.
    std::string request;
    bool taken = PeerIsThisUser(fd) && ReadRequest(fd, &request) && IsRomPathRequest(request);
    close(fd);
    if (taken) {
      *romPath = request;
      return true;
    }
  }
}

void ReleaseSingleInstance() {
  if (listenFd >= 0) {
    close(listenFd);
    listenFd = -1;
    unlink(socketPath.c_str());
  }
  if (lockFd >= 0) {
    close(lockFd);  // drops the lock
    lockFd = -1;
  }
}
