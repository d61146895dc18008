#include "frontend/process_signals.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace frontend {

namespace {

std::atomic<bool> signalled{false};
std::atomic<bool> atOnce{true};

extern "C" void onQuitSignal(int sig) {
  if (atOnce.load() || signalled.exchange(true)) _exit(128 + sig);
  // The window reads the flag at its next turn; should it never come (stuck in the display), the alarm
  // ends the process.
  alarm(2);
}

extern "C" void onAlarm(int) { _exit(128 + SIGTERM); }

}  // namespace

void catchQuitSignals() {
  struct sigaction quit {};
  quit.sa_handler = onQuitSignal;
  sigemptyset(&quit.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &quit, nullptr);
  struct sigaction alarmed {};
  alarmed.sa_handler = onAlarm;
  sigemptyset(&alarmed.sa_mask);
  sigaction(SIGALRM, &alarmed, nullptr);
}

void setQuitAtOnce(bool now) { atOnce.store(now); }

bool quitSignalled() { return signalled.load(); }

namespace {

// A connected, non-blocking socket to the display, or -1 (connection refused: SDL will say so itself).
int connectTo(const std::string& host, int number, bool& cannotTell) {
  if (host.empty() || host == "unix") {
    // The abstract socket first, as Xlib tries it, then the file.
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    for (bool abstract : {true, false}) {
      int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) return -1;
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::size_t offset = abstract ? 1 : 0;
      std::memcpy(addr.sun_path + offset, path.c_str(), std::min(path.size(), sizeof addr.sun_path - 1 - offset));
      socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
      if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0) return fd;
      ::close(fd);
    }
    return -1;
  }
  // A display over TCP: its name looked up like any host (this may wait on the resolver; a refused or
  // unknown host is SDL's to report).
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(6000 + number).c_str(), &hints, &found) != 0 || !found) {
    cannotTell = true;
    return -1;
  }
  int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
  if (fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
    ::close(fd);
    fd = -1;
  }
  ::freeaddrinfo(found);
  return fd;
}

}  // namespace

bool displayAnswers(double seconds, std::string& why) {
  const char* display = std::getenv("DISPLAY");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!display || !*display || (driver && std::string(driver).find("x11") == std::string::npos)) return true;
  // [host]:number[.screen]
  const std::string name = display;
  const std::size_t colon = name.rfind(':');
  if (colon == std::string::npos) return true;
  const std::string host = name.substr(0, colon);
  char* end = nullptr;
  const long number = std::strtol(name.c_str() + colon + 1, &end, 10);
  if (end == name.c_str() + colon + 1 || number < 0 || number > 65535 - 6000) return true;
  bool cannotTell = false;
  const int fd = connectTo(host, static_cast<int>(number), cannotTell);
  if (fd < 0) return true;  // nobody there: SDL says so at once
  // The connection set-up of the X protocol (little-endian, version 11.0, no authorisation): a display
  // answers it at once, with a refusal where it wants a cookie; either is an answer.
  const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  bool answered = false;
  if (::send(fd, setup, sizeof setup, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof setup)) {
    pollfd p{fd, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      const int r = ::poll(&p, 1, static_cast<int>(left.count()));
      if (r < 0 && errno == EINTR) continue;
      answered = r > 0;
      break;
    }
  } else {
    answered = true;  // it hung up at once: SDL will say why
  }
  ::close(fd);
  if (!answered)
    why = "the display " + name + " accepts a connection but does not answer (waited " +
          std::to_string(static_cast<int>(seconds)) + " s)";
  return answered;
}

}  // namespace frontend
