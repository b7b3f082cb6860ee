/*
 * Serves canned HTTP answers on the loopback address from one background thread. Tests register
 * answers by path, and the thread reads each request head, looks the path up, sends the answer and
 * closes the connection. The sockets do not block, so one poll loop handles them all and a slow
 * client holds up no other. The answers and request counts are shared between the threads and
 * guarded by the mutex, while the connections belong to the server thread alone.
 */
#include "support/http_test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

namespace testing_support {

namespace {

// How often the server thread looks at its stop flag.
constexpr int kPollMs = 20;
// A server that a test forgot to stop still ends by itself.
constexpr auto kMaxLifetime = std::chrono::minutes(3);
constexpr size_t kMaxRequestHead = 64 * 1024;
constexpr size_t kMaxConnections = 256;

const char* reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

std::string serialize(const HttpTestResponse& r) {
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + reasonPhrase(r.status) + "\r\n";
  out += "Content-Type: " + r.contentType + "\r\n";
  // Without a length, the client learns where the body ends only from the connection closing.
  if (r.sendLength) out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  if (!r.location.empty()) out += "Location: " + r.location + "\r\n";
  out += "Connection: close\r\n\r\n";
  return out + r.body;
}

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }

}  // namespace

// Owns its socket: erasing a connection from the list closes it. The requests of one client
// connection go no further than the first, since every answer says close.
struct HttpTestServer::Connection {
  int fd = -1;
  std::string in;
  std::string out;
  size_t sent = 0;
  bool answered = false;  // the whole answer is in `out`, or the request is being ignored
  bool silent = false;

  explicit Connection(int f) : fd(f) {}
  ~Connection() { close(fd); }
};

HttpTestServer::HttpTestServer() {
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("test server: no socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, so servers in parallel tests do not collide;
  // getsockname() below reads back which one it was.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listenFd_, 64) != 0 ||
      getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    // The destructor does not run when a constructor throws, so the socket has to be closed here.
    close(listenFd_);
    throw std::runtime_error("test server: cannot listen on 127.0.0.1");
  }
  port_ = ntohs(addr.sin_port);
  setNonBlocking(listenFd_);
  thread_ = std::thread([this] { run(); });
}

HttpTestServer::~HttpTestServer() {
  // The thread sees the flag after one poll timeout at the latest, about 20 ms when idle. It must
  // be joined before the listening socket is closed, because it still polls that descriptor.
  stop_.store(true);
  thread_.join();
  close(listenFd_);
}

void HttpTestServer::serve(const std::string& path, HttpTestResponse response) {
  std::lock_guard<std::mutex> lock(mutex_);
  responses_[path] = std::move(response);
}

void HttpTestServer::serve(const std::string& path, std::string body, std::string contentType, int status) {
  HttpTestResponse r;
  r.status = status;
  r.body = std::move(body);
  r.contentType = std::move(contentType);
  serve(path, std::move(r));
}

void HttpTestServer::redirect(const std::string& path, const std::string& location) {
  HttpTestResponse r;
  r.status = 302;
  r.location = location;
  serve(path, std::move(r));
}

void HttpTestServer::serveSilence(const std::string& path) {
  HttpTestResponse r;
  r.silent = true;
  serve(path, std::move(r));
}

std::string HttpTestServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int HttpTestServer::requestCount(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = counts_.find(path);
  return it == counts_.end() ? 0 : it->second;
}

// Works on the request line alone and ignores the method. For "GET /a?x=1 HTTP/1.1" the spaces are
// at 3 and 10, the target is "/a?x=1" and the path is "/a". A line without two spaces gets a 400
// and is not counted.
HttpTestResponse HttpTestServer::respond(const std::string& requestHead) {
  // "GET /path?query HTTP/1.1"
  const size_t start = requestHead.find(' ');
  const size_t end = start == std::string::npos ? std::string::npos : requestHead.find(' ', start + 1);
  if (end == std::string::npos) {
    HttpTestResponse bad;
    bad.status = 400;
    return bad;
  }
  std::string target = requestHead.substr(start + 1, end - start - 1);
  const std::string path = target.substr(0, target.find('?'));
  std::lock_guard<std::mutex> lock(mutex_);
  // Counted before the lookup, so paths that end in a 404 or in silence count too.
  ++counts_[path];
  auto it = responses_.find(path);
  if (it != responses_.end()) return it->second;
  HttpTestResponse missing;
  missing.status = 404;
  missing.body = "no such path: " + path;
  return missing;
}

void HttpTestServer::run() {
  const auto deadline = std::chrono::steady_clock::now() + kMaxLifetime;
  std::vector<std::unique_ptr<Connection>> connections;
  std::vector<pollfd> fds;
  char buf[16 * 1024];
  while (!stop_.load() && std::chrono::steady_clock::now() < deadline) {
    fds.clear();
    fds.push_back({listenFd_, POLLIN, 0});
    for (auto& c : connections) {
      // A silent connection keeps waiting for input, because that is how the loop notices that the
      // client has given up.
      const bool writing = c->answered && !c->silent;
      fds.push_back({c->fd, static_cast<short>(writing ? POLLOUT : POLLIN), 0});
    }
    if (poll(fds.data(), fds.size(), kPollMs) <= 0) continue;

    // Closed connections are only marked here, so the indexes into the list and the poll set stay
    // in step until the loop is done.
    std::vector<bool> closed(connections.size(), false);
    for (size_t i = 0; i < connections.size(); ++i) {
      Connection& c = *connections[i];
      // Entry 0 is the listening socket, so connection i is at i + 1.
      const short ev = fds[i + 1].revents;
      if (ev == 0) continue;
      if (!c.answered || c.silent) {
        const ssize_t n = recv(c.fd, buf, sizeof buf, 0);
        // Zero bytes means the client closed its side; EAGAIN and EINTR only mean to try again
        // later.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
          closed[i] = true;
          continue;
        }
        // Further input on a silent connection is read and dropped, so that poll() does not keep
        // reporting it.
        if (n < 0 || c.answered) continue;
        c.in.append(buf, static_cast<size_t>(n));
        // The head may arrive in pieces, so the search runs over everything received so far. A
        // head that passes 64 KiB without its blank line ends the connection unanswered.
        const size_t headEnd = c.in.find("\r\n\r\n");
        if (headEnd == std::string::npos) {
          if (c.in.size() > kMaxRequestHead) closed[i] = true;
          continue;
        }
        HttpTestResponse r = respond(c.in.substr(0, c.in.find("\r\n")));
        c.answered = true;
        c.silent = r.silent;
        if (!r.silent) c.out = serialize(r);
      } else {
        // A large answer may go out in parts; `sent` marks where the next round continues.
        // MSG_NOSIGNAL turns a vanished client into an error code instead of a SIGPIPE that would
        // end the test program.
        const ssize_t n = send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
          closed[i] = true;
          continue;
        }
        if (n > 0) c.sent += static_cast<size_t>(n);
        if (c.sent == c.out.size()) {
          shutdown(c.fd, SHUT_WR);
          closed[i] = true;
        }
      }
    }
    // Runs from the back, so that erasing one entry does not shift those still to be checked.
    for (size_t i = connections.size(); i-- > 0;) {
      if (closed[i]) connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
    }

    // New connections are added last because they have no entry in this round's poll set; the next
    // round picks them up.
    if (fds[0].revents & POLLIN) {
      for (;;) {
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;
        // Above the limit a connection is accepted and closed at once, so the client sees it end
        // instead of waiting in the queue.
        if (connections.size() >= kMaxConnections) {
          close(fd);
          continue;
        }
        connections.push_back(std::make_unique<Connection>(fd));
      }
    }
  }
}

}  // namespace testing_support
