#include "host/link/link_service.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "host/link/link_protocol.h"
#include "host/notices.h"

namespace {

// A partner silent this long has gone.
constexpr int kAnswerMilliseconds = 10000;
constexpr int kGreetingMilliseconds = 5000;

LinkRequest request;
// The running game, kept for a link started from the menu.
const MachineFace* runningFace = nullptr;
Console runningConsole = Console::GameBoy;
const MachineFace* face = nullptr;
LinkKind kind = LinkKind::GameBoy;
int listener = -1;
int partner = -1;
uint32_t sliceOut = 0, sliceIn = 0;
LinkMessageReader reader;

using Clock = std::chrono::steady_clock;

void Tell(const std::string& text) {
  std::fprintf(stderr, "link: %s\n", text.c_str());
  ShowNotice("Link: " + text);
}

void CloseFd(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Every byte out before the deadline; false if the partner has gone.
bool SendAll(int fd, const uint8_t* bytes, size_t count, Clock::time_point deadline) {
  while (count > 0) {
    const ssize_t n = send(fd, bytes, count, MSG_NOSIGNAL);
    if (n > 0) {
      bytes += n;
      count -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, MillisecondsLeft(deadline)) <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

// Some bytes, 0 when the partner closed, -1 on a fault or the deadline.
ssize_t ReceiveSome(int fd, uint8_t* bytes, size_t room, Clock::time_point deadline) {
  for (;;) {
    const ssize_t n = recv(fd, bytes, room, 0);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, MillisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return -1;
  }
}

void Pull(const std::string& why) {
  if (partner < 0) return;
  if (face) face->attachLink(nullptr);
  CloseFd(&partner);
  reader = LinkMessageReader{};
  if (!why.empty()) Tell(why);
}

bool Send(const uint8_t* out, size_t outBytes);
bool Receive(uint8_t* in, size_t* inBytes);
void Refuse(const char* why) { Pull(why); }
LinkCable cable = {Send, Receive, Refuse, 1};

bool Send(const uint8_t* out, size_t outBytes) {
  if (partner < 0) return false;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kAnswerMilliseconds);
  uint8_t message[kLinkLargestMessage];
  const uint32_t n = sliceOut++;
  for (int i = 0; i < 4; i++) message[i] = static_cast<uint8_t>(n >> (8 * i));
  if (outBytes > kLinkSliceBytes) outBytes = kLinkSliceBytes;
  std::memcpy(message + 4, out, outBytes);
  std::vector<uint8_t> frame;
  AppendLinkMessage(kLinkSliceMessage, message, 4 + outBytes, &frame);
  if (!SendAll(partner, frame.data(), frame.size(), deadline)) {
    Pull("the partner has gone");
    return false;
  }
  return true;
}

bool Receive(uint8_t* in, size_t* inBytes) {
  if (partner < 0) return false;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kAnswerMilliseconds);
  for (;;) {
    uint8_t messageKind = 0;
    std::vector<uint8_t> bytes;
    std::string why;
    const LinkMessageReader::Result result = reader.Next(&messageKind, &bytes, &why);
    if (result == LinkMessageReader::Result::Bad) {
      Pull(why + "; the link is closed");
      return false;
    }
    if (result == LinkMessageReader::Result::Message) {
      if (messageKind == kLinkLeaveMessage) {
        Pull("the partner has left");
        return false;
      }
      const uint32_t number = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
      if (number != sliceIn) {
        Pull("the partner is out of step (slice " + std::to_string(number) + ", not " + std::to_string(sliceIn) +
             "); the link is closed");
        return false;
      }
      sliceIn++;
      *inBytes = bytes.size() - 4;
      std::memcpy(in, bytes.data() + 4, *inBytes);
      return true;
    }
    uint8_t buffer[4096];
    const ssize_t got = ReceiveSome(partner, buffer, sizeof buffer, deadline);
    if (got <= 0) {
      Pull(got == 0 ? "the partner has left" : "the partner stopped answering");
      return false;
    }
    reader.Feed(buffer, static_cast<size_t>(got));
  }
}

// The most lag a link asks for while the cable is idle. A slice's lag needs
// an answer within a tenth of a millisecond, which only a partner on the
// same computer gives (and only when it greets at once): then one slice;
// else a frame's slices, so that a round trip of up to about 30 ms keeps
// both at full speed. A transfer takes the lag down to one slice while it
// needs it, whatever the link.
bool SameComputer(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  if (address.ss_family == AF_INET6) {
    const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(&address)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&a)) return true;
    return IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127;
  }
  return false;
}

int32_t LagToAsk(int fd, Clock::duration greetingTook) {
  if (SameComputer(fd) && greetingTook < std::chrono::milliseconds(10)) return 1;
  return kind == LinkKind::GameBoy ? 155 : 17;
}

// Greetings both ways on a fresh connection; the cable goes in when they
// match. The listener greets first; the side that joined times that
// greeting's coming to choose the lag it asks for, and the larger of the two
// asked holds on both sides.
void Join(int fd, const std::string& who, bool joined) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  const Clock::time_point started = Clock::now();
  const Clock::time_point deadline = started + std::chrono::milliseconds(kGreetingMilliseconds);
  uint8_t greeting[kLinkGreetingBytes];
  WriteLinkGreeting(kind, 1, greeting);
  uint8_t theirs[kLinkGreetingBytes];
  size_t have = 0;
  bool ok = joined || SendAll(fd, greeting, sizeof greeting, deadline);
  while (ok && have < sizeof theirs) {
    const ssize_t got = ReceiveSome(fd, theirs + have, sizeof theirs - have, deadline);
    if (got <= 0) ok = false;
    else have += static_cast<size_t>(got);
  }
  if (ok && joined) {
    WriteLinkGreeting(kind, LagToAsk(fd, Clock::now() - started), greeting);
    ok = SendAll(fd, greeting, sizeof greeting, deadline);
  }
  if (!ok) {
    close(fd);
    Tell("no greeting from " + who + "; not joined");
    return;
  }
  const std::string refused = CheckLinkGreeting(theirs, kind);
  if (!refused.empty()) {
    close(fd);
    Tell(refused + "; not joined");
    return;
  }
  partner = fd;
  sliceOut = sliceIn = 0;
  reader = LinkMessageReader{};
  cable.lagSlices = std::max(LinkGreetingLag(greeting), LinkGreetingLag(theirs));
  face->attachLink(&cable);
  Tell("joined to " + who + (cable.lagSlices > 1 ? " (a slow link: a frame's slack while the cable is idle)" : ""));
}

std::string PeerName(const sockaddr_storage& address) {
  char host[NI_MAXHOST], port[NI_MAXSERV];
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, host, sizeof host, port, sizeof port,
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return "a partner";
  return std::string(host) + ":" + port;
}

// A partner knocking at the listener: taken when none is joined, else turned away.
void TakeKnocks(int waitMilliseconds) {
  if (listener < 0) return;
  pollfd p{listener, POLLIN, 0};
  if (poll(&p, 1, waitMilliseconds) <= 0) return;
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  const int fd = accept4(listener, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
  if (fd < 0) return;
  if (partner >= 0) {
    close(fd);
    Tell("a second partner from " + PeerName(address) + " was turned away");
    return;
  }
  Join(fd, PeerName(address), false);
}

bool Listen() {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string host = request.host.empty() ? "127.0.0.1" : request.host;
  const std::string port = std::to_string(request.port);
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
    Tell("cannot wait for a partner at " + host + ":" + port + ": the address is unknown");
    return false;
  }
  int fd = socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
  const int one = 1;
  if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (fd < 0 || bind(fd, found->ai_addr, found->ai_addrlen) != 0 || listen(fd, 1) != 0) {
    Tell("cannot wait for a partner at " + host + ":" + port + ": " + std::strerror(errno));
    if (fd >= 0) close(fd);
    freeaddrinfo(found);
    return false;
  }
  freeaddrinfo(found);
  listener = fd;
  Tell("waiting for a partner at " + host + ":" + port);
  return true;
}

void Connect() {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  const std::string who = request.host + ":" + std::to_string(request.port);
  addrinfo* found = nullptr;
  if (getaddrinfo(request.host.c_str(), std::to_string(request.port).c_str(), &hints, &found) != 0 || !found) {
    Tell("cannot reach " + who + ": the address is unknown");
    return;
  }
  // A partner starting at the same moment may not be listening yet.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(request.waitMilliseconds);
  int fault = 0;
  for (;;) {
    const int fd = socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    if (fd >= 0 && connect(fd, found->ai_addr, found->ai_addrlen) == 0) {
      freeaddrinfo(found);
      Join(fd, who, true);
      return;
    }
    fault = errno;
    if (fd >= 0) close(fd);
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  freeaddrinfo(found);
  Tell("cannot reach " + who + ": " + std::strerror(fault) + "; playing alone");
}

}  // namespace

bool ParseLinkAddress(const std::string& text, LinkRequest::Mode mode, LinkRequest* out, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  std::string host, port = text;
  const size_t colon = text.rfind(':');
  if (colon != std::string::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    // [::1]:7766
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  }
  if (mode == LinkRequest::Mode::Connect && host.empty()) {
    *error = "--link-connect wants HOST:PORT, not \"" + text + "\"";
    return false;
  }
  uint32_t number = 0;
  bool digits = !port.empty() && port.size() <= 5;
  for (char c : port) {
    if (c < '0' || c > '9') digits = false;
    else number = number * 10 + static_cast<uint32_t>(c - '0');
  }
  if (!digits || number == 0 || number > 65535) {
    *error = "the link port must be a number from 1 to 65535, not \"" + port + "\"";
    return false;
  }
  out->mode = mode;
  out->host = host;
  out->port = static_cast<uint16_t>(number);
  return true;
}

void SetLinkRequest(const LinkRequest& wanted) { request = wanted; }
const LinkRequest& CurrentLinkRequest() { return request; }

void LinkGameStarted(const MachineFace& started, Console console) {
  LinkGameEnded();
  runningFace = &started;
  runningConsole = console;
  if (request.mode == LinkRequest::Mode::None) return;
  if (console == Console::MasterSystem) {
    Tell("the Master System has no link port; playing alone");
    return;
  }
  face = &started;
  kind = console == Console::GameBoy ? LinkKind::GameBoy : LinkKind::GameGear;
  if (request.mode == LinkRequest::Mode::Connect) {
    Connect();
    return;
  }
  if (!Listen()) return;
  if (request.waitMilliseconds > 0) {
    TakeKnocks(request.waitMilliseconds);
    if (partner < 0) Tell("no partner came; playing alone");
  }
}

void LinkFrameBoundary() { TakeKnocks(0); }

void LinkGameEnded() {
  if (partner >= 0) {
    std::vector<uint8_t> leave;
    AppendLinkMessage(kLinkLeaveMessage, nullptr, 0, &leave);
    SendAll(partner, leave.data(), leave.size(), Clock::now() + std::chrono::milliseconds(200));
    Pull("");
  }
  CloseFd(&listener);
  face = nullptr;
  runningFace = nullptr;
}

void StartLinkNow(const LinkRequest& wanted) {
  const MachineFace* started = runningFace;
  const Console console = runningConsole;
  if (!started) return;
  request = wanted;
  LinkGameStarted(*started, console);
}

bool LinkJoined() { return partner >= 0; }

void LeaveLink(const std::string& why) {
  if (partner < 0) return;
  std::vector<uint8_t> leave;
  AppendLinkMessage(kLinkLeaveMessage, nullptr, 0, &leave);
  SendAll(partner, leave.data(), leave.size(), Clock::now() + std::chrono::milliseconds(200));
  Pull(why);
}
