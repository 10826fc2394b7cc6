// Cartridges that talk over the link cable, and two tavrix programs started
// side by side over 127.0.0.1, for the link tests.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/gameboy/gb_cartridge_builder.h"
#include "tests/sega/z80_code.h"
#include "tests/support/program_run.h"

extern char** environ;

namespace link_test {

// HRAM: the frame count (VBlank interrupts) and the serial interrupts so far.
constexpr uint8_t kFrames = 0x80, kTransfers = 0x82;
// Each serial interrupt writes a record to cartridge RAM at 0xA000 + 4n: SB,
// the frame count, LY, 1.
constexpr int kRecordBytes = 4;

// A Game Boy game with a battery-backed RAM that records its serial
// interrupts. `clocks`: on its own clock it sends 0x5A at frame 30 and 0x3C
// at frame 200; else it waits with 0xA5 on the partner's clock.
inline std::vector<uint8_t> GbLinkCartridge(bool clocks) {
  GbCartridgeSpec spec;
  spec.title = clocks ? "LINK CLOCK" : "LINK WAIT";
  spec.cartType = 0x03;  // MBC1, RAM, battery
  spec.ramSizeCode = 0x02;
  GbCartridge cart(spec);
  cart.Place(GbCode(0x40).Jp(0x200));
  cart.Place(GbCode(0x58).Jp(0x220));
  GbCode main(0x150);
  main.Di().LdSp(0xFFFE).LdA(0x0A).LdTo(0x0000);  // cartridge RAM on
  main.LdA(0).LdhTo(kFrames).LdhTo(kTransfers).Io(0x0F, 0x00).Io(0xFF, 0x09).Ei();
  if (clocks) {
    for (uint8_t frame : {30, 200}) {
      const uint16_t wait = main.Here();
      main.LdhFrom(kFrames).Cp(frame).JrNz(wait);
      main.Io(0x01, frame == 30 ? 0x5A : 0x3C).Io(0x02, 0x81);
    }
  } else {
    main.Io(0x01, 0xA5).Io(0x02, 0x80);
  }
  main.Spin();
  cart.Place(main);
  GbCode vblank(0x200);
  vblank.Raw({0xF5}).LdhFrom(kFrames).IncA().LdhTo(kFrames).Raw({0xF1}).Reti();
  cart.Place(vblank);
  GbCode serial(0x220);
  serial.Raw({0xF5, 0xE5}).LdH(0xA0).LdhFrom(kTransfers).Raw({0x87, 0x87}).LdLA();  // HL = 0xA000 + 4n
  serial.LdhFrom(0x01).LdHlIncA().LdhFrom(kFrames).LdHlIncA().LdhFrom(0x44).LdHlIncA().LdA(1).LdHlIncA();
  serial.LdhFrom(kTransfers).IncA().LdhTo(kTransfers).Raw({0xE1, 0xF1}).Reti();
  cart.Place(serial);
  return cart.image;
}

// A Game Boy game that swaps a counter with its partner over the cable, one
// transfer a frame: `clocks` starts each on its own clock after VBlank, the
// other waits for each on the partner's clock. Each side checks that the
// byte that came in is its own count (both count the transfers). The
// picture, blank tiles in background colour 0, shows the outcome through
// BGP: black until 250 transfers have been counted, then white; light grey
// for good once one byte was wrong.
inline std::vector<uint8_t> GbCounterCartridge(bool clocks) {
  constexpr uint8_t kCount = 0x90, kWrong = 0x91, kDone = 0x92;
  GbCartridgeSpec spec;
  spec.title = clocks ? "COUNT CLOCK" : "COUNT WAIT";
  GbCartridge cart(spec);
  GbCode main(0x150);
  main.Di().LdSp(0xFFFE).Io(0x47, 0xFF).Io(0xFF, 0x00).Io(0x0F, 0x00).LdA(0).LdhTo(kCount).LdhTo(kWrong).LdhTo(kDone);
  const uint16_t loop = main.Here();
  if (clocks) {
    const uint16_t vblank = main.Here();
    main.LdhFrom(0x0F).Raw({0xE6, 0x01}).JrZ(vblank).Io(0x0F, 0x00);  // AND 1
    main.LdhFrom(kCount).LdhTo(0x01).Io(0x02, 0x81);
  } else {
    main.LdhFrom(kCount).LdhTo(0x01).Io(0x02, 0x80);
  }
  const uint16_t serial = main.Here();
  main.LdhFrom(0x0F).Raw({0xE6, 0x08}).JrZ(serial).Io(0x0F, 0x00);  // AND 8
  // kWrong |= SB ^ kCount
  main.LdhFrom(0x01).Raw({0x47}).LdhFrom(kCount).Raw({0xA8, 0x47}).LdhFrom(kWrong).Raw({0xB0}).LdhTo(kWrong);
  main.LdhFrom(kCount).IncA().LdhTo(kCount).Cp(250);
  main.Raw({0x20, 0x04}).LdA(1).LdhTo(kDone);  // JR NZ over the two
  main.LdhFrom(kWrong).Raw({0xB7});            // OR A
  main.Raw({0x28, 0x06}).Io(0x47, 0x55).Jr(loop);  // JR Z over the grey
  main.LdhFrom(kDone).Raw({0xB7}).JrZ(loop).Io(0x47, 0x00).Jr(loop);
  cart.Place(main);
  return cart.image;
}

// A Game Gear game on the link port. The sender drives its parallel lines
// with 0x15 (all outputs), sends 0x42 through port 3 and writes what comes
// back and the V counter then to the debug console; the answerer takes the
// parallel lines as inputs, waits for a byte and writes it, its parallel
// lines and the V counter, then sends 0x99 back.
inline std::vector<uint8_t> GgLinkImage(bool sender) {
  std::vector<uint8_t> image(0x8000, 0x00);
  Z80Code code(0x0000);
  code.Di().LdSp(0xDFF0).OutValue(0x05, 0x20);  // receive on
  if (sender) code.OutValue(0x02, 0x00).OutValue(0x01, 0x15).OutValue(0x03, 0x42);
  else code.OutValue(0x02, 0x7F);
  const uint16_t wait = code.Here();
  code.In(0x05).Raw({0xE6, 0x02});  // AND 2: a byte has come
  code.Raw({0x28, static_cast<uint8_t>(wait - (code.Here() + 2))});  // JR Z,wait
  code.In(0x04).Out(0xFD);
  if (!sender) code.In(0x01).Out(0xFD);
  code.In(0x7E).Out(0xFD);
  if (!sender) code.OutValue(0x03, 0x99);
  code.JrSelf();
  std::memcpy(image.data(), code.bytes.data(), code.bytes.size());
  return image;
}

// A port on 127.0.0.1 that nobody listens on just now.
inline uint16_t FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// One tavrix program started with its own data folder; ended by its pid.
struct Program {
  pid_t pid = -1;
  std::string folder;

  bool Start(const std::string& program, const std::string& home, const std::vector<std::string>& arguments) {
    folder = home;
    std::filesystem::create_directories(folder);
    std::vector<std::string> env = {"XDG_DATA_HOME=" + folder + "data", "XDG_CONFIG_HOME=" + folder + "config",
                                    "SDL_AUDIODRIVER=dummy"};
    for (char** e = environ; *e; e++) {
      const std::string entry = *e;
      if (entry.rfind("XDG_", 0) != 0) env.push_back(entry);
    }
    std::vector<char*> envp, argv;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, (folder + "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, (folder + "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int fault = posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (fault != 0) pid = -1;
    return pid > 0;
  }
  // The exit status, or -1 when it ran past the time (then it is killed).
  int Wait(int seconds = 30) {
    if (pid <= 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        pid = -1;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~Program() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  std::string Text(const std::string& name) const {
    const std::vector<uint8_t> bytes = test_support::ReadBytes(folder + name);
    return std::string(bytes.begin(), bytes.end());
  }
  // The battery file the game left (the only .sav in its data folder).
  std::vector<uint8_t> Battery() const {
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder + "data", error))
      if (entry.path().extension() == ".sav") return test_support::ReadBytes(entry.path().string());
    return {};
  }
};

// A relay on 127.0.0.1 between a program that joins it and a listener,
// holding every byte `delay` each way: a slow network on one computer.
class DelayingRelay {
 public:
  DelayingRelay(uint16_t listenerPort, std::chrono::milliseconds delay) : target_(listenerPort), delay_(delay) {
    server_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(server_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(server_, 1);
    socklen_t length = sizeof address;
    getsockname(server_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~DelayingRelay() {
    stop_ = true;
    thread_.join();
    close(server_);
  }
  uint16_t port() const { return port_; }

 private:
  struct Held {
    std::chrono::steady_clock::time_point due;
    std::vector<uint8_t> bytes;
  };
  void Run() {
    pollfd knock{server_, POLLIN, 0};
    while (!stop_ && poll(&knock, 1, 50) == 0) {
    }
    if (stop_) return;
    const int a = accept(server_, nullptr, nullptr);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(target_);
    // The listener may not be listening yet: tried for up to 5 seconds.
    int b = -1;
    for (int attempt = 0; a >= 0 && b < 0 && attempt < 100 && !stop_; attempt++) {
      b = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (connect(b, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
      close(b);
      b = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (a < 0 || b < 0) {
      if (a >= 0) close(a);
      return;
    }
    const int ends[2] = {a, b};
    std::deque<Held> held[2];  // held[i]: read from ends[i], for the other end
    bool open[2] = {true, true};
    while (!stop_ && (open[0] || open[1] || !held[0].empty() || !held[1].empty())) {
      pollfd p[2] = {{open[0] ? a : -1, POLLIN, 0}, {open[1] ? b : -1, POLLIN, 0}};
      poll(p, 2, 1);
      const auto now = std::chrono::steady_clock::now();
      for (int i = 0; i < 2; i++) {
        if (p[i].revents & (POLLIN | POLLHUP | POLLERR)) {
          uint8_t buffer[4096];
          const ssize_t n = recv(ends[i], buffer, sizeof buffer, 0);
          if (n <= 0) open[i] = false;
          else held[i].push_back(Held{now + delay_, std::vector<uint8_t>(buffer, buffer + n)});
        }
        while (!held[i].empty() && held[i].front().due <= now) {
          send(ends[1 - i], held[i].front().bytes.data(), held[i].front().bytes.size(), MSG_NOSIGNAL);
          held[i].pop_front();
        }
        if (!open[i] && held[i].empty()) shutdown(ends[1 - i], SHUT_WR);
      }
    }
    close(a);
    close(b);
  }

  int server_ = -1;
  uint16_t port_ = 0, target_;
  std::chrono::milliseconds delay_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace link_test
