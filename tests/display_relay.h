// A display number of its own in front of a private X server, passing every connection's bytes
// both ways, until Cut(): from then on a client's next write fails as one to a server that has
// ended (EPIPE, and SIGPIPE unless caught), while what it wrote before still reaches the server
// and the server's answers still reach it; its reads never meet the connection's end. A client's
// write thus meets the end before any read does, which a real server's end leaves to chance.
// HoldAt() stops a client's requests at one about a given resource until Release(), so that the
// test can change the display between the client's requests.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace displayrelay {

class DisplayRelay {
 public:
  // `server` is the name of a local display, ":N".
  explicit DisplayRelay(const std::string& server) : server_(server) {
    if (pipe2(wake_, O_CLOEXEC) != 0) {
      failure_ = "no pipe";
      return;
    }
    // A number no server holds: its lock file, made as X servers make theirs, keeps a server that
    // starts meanwhile off it; the socket is in the abstract namespace, where clients look first.
    for (int number = 600; number < 1000 && name_.empty(); ++number) {
      const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
      const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
      if (fd < 0) continue;
      char pid[16];
      const int length = std::snprintf(pid, sizeof(pid), "%10d\n", static_cast<int>(getpid()));
      const bool written = write(fd, pid, static_cast<std::size_t>(length)) == length;
      close(fd);
      listener_ = written ? Listen(number) : -1;
      if (listener_ < 0) {
        unlink(lock.c_str());
        continue;
      }
      lock_file_ = lock;
      name_ = ":" + std::to_string(number);
    }
    if (name_.empty()) {
      failure_ = "no free display number for the relay";
      return;
    }
    thread_ = std::thread([this] { Run(); });
  }
  ~DisplayRelay() {
    stop_ = true;
    Wake();
    if (thread_.joinable()) thread_.join();
    for (const Pair& p : pairs_) {
      close(p.client);
      close(p.server);
    }
    if (listener_ >= 0) close(listener_);
    if (!lock_file_.empty()) unlink(lock_file_.c_str());
    for (int fd : wake_)
      if (fd >= 0) close(fd);
  }
  DisplayRelay(const DisplayRelay&) = delete;
  DisplayRelay& operator=(const DisplayRelay&) = delete;

  // ":M"; empty when the relay could not start (Failure() says why).
  const std::string& Name() const { return name_; }
  const std::string& Failure() const { return failure_; }

  // The server's end as the clients' writes see it: their connections' reading ends are shut
  // here, which fails every later write at once and keeps what was written before for reading.
  void Cut() {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      cut_ = true;
      for (const Pair& p : pairs_) shutdown(p.client, SHUT_RD);
    }
    Wake();
  }

  // The next request of any client with the major opcode `opcode` about `resource` (its first
  // field, as in GetProperty's window) is held, with all the client writes after it, until
  // Release(); once only.
  void HoldAt(unsigned opcode, std::uint32_t resource) {
    std::lock_guard<std::mutex> guard(mutex_);
    hold_ = Hold{true, opcode, resource};
  }
  // Whether a request is held now.
  bool Held() {
    std::lock_guard<std::mutex> guard(mutex_);
    for (const Pair& p : pairs_)
      if (p.held) return true;
    return false;
  }
  // Passes on the held request and what followed it.
  void Release() {
    std::lock_guard<std::mutex> guard(mutex_);
    for (Pair& p : pairs_) {
      if (!p.held) continue;
      p.held = false;
      if (p.open && !PassRequests(p)) p.reading = false;
    }
  }

  // The connections made through the relay so far.
  int Connections() const { return connections_.load(); }

 private:
  struct Pair {
    int client;
    int server;
    bool open;
    bool reading = true;  // what the client wrote, until its end or, once cut, all written before
    std::string unsent;   // what the client wrote that is not passed on yet: a request's start, or held
    bool set_up = false;  // the connection's opening passed on: requests follow
    bool little = true;   // the byte order the client chose
    bool held = false;
  };
  struct Hold {
    bool armed = false;
    unsigned opcode = 0;
    std::uint32_t resource = 0;
  };

  std::uint32_t Card(const Pair& p, std::size_t at, int bytes) const {
    std::uint32_t value = 0;
    // The most significant byte first.
    for (int i = 0; i < bytes; ++i) {
      const std::size_t from = at + static_cast<std::size_t>(p.little ? bytes - 1 - i : i);
      value = (value << 8) | static_cast<unsigned char>(p.unsent[from]);
    }
    return value;
  }
  static std::size_t Padded(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

  // The size of the opening or request that starts at `at` of what the client wrote, once that
  // much of it is there to tell it; 0 before.
  std::size_t SizeAt(const Pair& p, std::size_t at) const {
    const std::size_t have = p.unsent.size() - at;
    if (!p.set_up) return have < 12 ? 0 : 12 + Padded(Card(p, at + 6, 2)) + Padded(Card(p, at + 8, 2));
    if (have < 4) return 0;
    const std::uint32_t units = Card(p, at + 2, 2);
    if (units != 0) return std::size_t{units} * 4;
    // A big request: its length follows the header.
    return have < 8 ? 0 : std::size_t{Card(p, at + 4, 4)} * 4;
  }

  // Passes on the client's whole requests up to one that is held; false once the server's end
  // has gone.
  bool PassRequests(Pair& p) {
    std::size_t whole = 0;
    if (!p.set_up && !p.unsent.empty()) p.little = p.unsent[0] == 'l';
    while (!p.held) {
      const std::size_t size = SizeAt(p, whole);
      if (size == 0 || p.unsent.size() - whole < size) break;
      // Only a request of the usual length, whose first field then stands at byte 4, is held.
      if (p.set_up && hold_.armed && size >= 8 && static_cast<unsigned char>(p.unsent[whole]) == hold_.opcode &&
          Card(p, whole + 2, 2) != 0 && Card(p, whole + 4, 4) == hold_.resource) {
        hold_.armed = false;
        p.held = true;
        break;
      }
      p.set_up = true;
      whole += size;
    }
    const bool sent = SendAll(p.server, p.unsent.data(), whole);
    p.unsent.erase(0, whole);
    return sent;
  }

  static sockaddr_un Address(const std::string& path, bool abstract, socklen_t* length) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t at = abstract ? 1 : 0;
    std::memcpy(address.sun_path + at, path.data(), path.size());
    *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + at + path.size() + (abstract ? 0 : 1));
    return address;
  }

  static int Listen(int number) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    socklen_t length = 0;
    const sockaddr_un address = Address("/tmp/.X11-unix/X" + std::to_string(number), true, &length);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || listen(fd, 16) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }

  int ConnectServer() const {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    socklen_t length = 0;
    const sockaddr_un address = Address("/tmp/.X11-unix/X" + server_.substr(1), false, &length);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }

  void Wake() {
    const char c = 0;
    if (wake_[1] < 0) return;
    const ssize_t written = write(wake_[1], &c, 1);
    static_cast<void>(written);
  }

  // Whole, or false once the other end has gone; never raises SIGPIPE in the test.
  static bool SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  void Run() {
    std::vector<char> buffer(1 << 16);
    while (!stop_) {
      std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
      std::vector<std::size_t> which;  // the pair of each further entry, client then server
      {
        std::lock_guard<std::mutex> guard(mutex_);
        for (std::size_t i = 0; i < pairs_.size(); ++i) {
          if (!pairs_[i].open) continue;
          if (pairs_[i].reading) {
            fds.push_back({pairs_[i].client, POLLIN, 0});
            which.push_back(i);
          }
          fds.push_back({pairs_[i].server, POLLIN, 0});
          which.push_back(i);
        }
      }
      if (poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents != 0) {
        char drain[64];
        const ssize_t drained = read(wake_[0], drain, sizeof(drain));
        static_cast<void>(drained);
      }
      if (fds[1].revents & POLLIN) Accept();
      for (std::size_t k = 2; k < fds.size(); ++k) {
        if (fds[k].revents == 0) continue;
        std::lock_guard<std::mutex> guard(mutex_);
        Pair& p = pairs_[which[k - 2]];
        if (!p.open) continue;
        const bool from_client = fds[k].fd == p.client;
        const ssize_t n = read(fds[k].fd, buffer.data(), buffer.size());
        if (n > 0 && from_client) {
          p.unsent.append(buffer.data(), static_cast<std::size_t>(n));
          if (PassRequests(p)) continue;
        } else if (n > 0 && SendAll(p.client, buffer.data(), static_cast<std::size_t>(n))) {
          continue;
        }
        if (cut_) {
          // The client never sees the connection end: all it wrote before the cut was passed on
          // (its end of reading), or it has gone (its answers cannot be passed).
          (from_client ? p.reading : p.open) = false;
        } else {
          // A connection that one side ended ends whole.
          shutdown(p.client, SHUT_RDWR);
          shutdown(p.server, SHUT_RDWR);
          p.open = false;
        }
      }
    }
  }

  void Accept() {
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    std::lock_guard<std::mutex> guard(mutex_);
    const int server = cut_ ? -1 : ConnectServer();
    if (server < 0) {
      close(client);
      return;
    }
    pairs_.push_back(Pair{client, server, true});
    ++connections_;
  }

  std::string server_;
  std::string name_;
  std::string failure_;
  std::string lock_file_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::mutex mutex_;
  std::vector<Pair> pairs_;
  bool cut_ = false;
  Hold hold_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace displayrelay
