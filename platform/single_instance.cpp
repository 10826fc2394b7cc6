// One running program: the holder keeps an exclusive lock on a lock file and
// listens on a local socket beside it; a second start connects and asks the
// holder to raise its window.
#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

int lockFd = -1;
int listenFd = -1;
std::string socketPath;

std::string RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return std::string(runtime) + "/";
  const char* temp = std::getenv("TMPDIR");
  std::string folder = temp && temp[0] == '/' ? std::string(temp) + "/" : "/tmp/";
  // A shared temp folder holds one lock per user.
  return folder + "tavrix-" + std::to_string(getuid()) + "-";
}

bool SocketAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  if (path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The request is the ROM path's bytes, ended by closing the connection.
void SendRequest(const std::string& romPath) {
  sockaddr_un address;
  if (!SocketAddress(socketPath, &address)) return;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    std::string path = romPath.empty() ? romPath : std::filesystem::absolute(romPath).string();
    size_t done = 0;
    while (done < path.size()) {
      ssize_t sent = write(fd, path.data() + done, path.size() - done);
      if (sent <= 0) break;
      done += static_cast<size_t>(sent);
    }
  }
  close(fd);
}

void Listen() {
  sockaddr_un address;
  if (!SocketAddress(socketPath, &address)) return;  // no raising, the lock still holds
  unlink(socketPath.c_str());  // left by a holder that died; we own the lock now
  listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listenFd < 0) return;
  if (bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listenFd, 4) != 0) {
    close(listenFd);
    listenFd = -1;
  }
}

}  // namespace

bool AcquireSingleInstance(const std::string& romPath) {
  if (lockFd >= 0) return true;
  std::string folder = RuntimeFolder();
  std::string lockPath = folder + "tavrix.lock";
  socketPath = folder + "tavrix.sock";
  int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;  // no lock possible: better to run than to refuse
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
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
  int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return false;
  char buffer[4096];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    romPath->append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return true;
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
