#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for the client tests. One thread, one connection at
// a time, every answer closes the connection. Routes:
//   /ok        200 "hello"            /missing  404 "not here"
//   /redirect  302 to /ok, body "moved"
//   /endless   200 chunked, chunks until the client hangs up (bounded to 16 MiB)
//   /echo...   200 with the request target as body
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace vt::test {

// Sends all of `s`; false once the peer has gone.
inline bool SendAll(int fd, const std::string& s) {
  return send(fd, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
}

// Reads a request up to the blank line after its headers; "" when the client goes quiet
// for 2 s or away before that.
inline std::string ReadRequestHead(int fd) {
  std::string head;
  char buf[1024];
  while (head.find("\r\n\r\n") == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) return "";
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return "";
    head.append(buf, n);
  }
  return head;
}

// A listening socket on a free loopback port; port() tells which.
inline int ListenLoopback(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  listen(fd, 16);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

class LoopbackServer {
 public:
  LoopbackServer() {
    fd_ = ListenLoopback(port_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  static bool Send(int c, const std::string& s) { return SendAll(c, s); }
  static void Answer(int c, int status, const std::string& reason, const std::string& body,
                     const std::string& extra = "") {
    Send(c, "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\nConnection: close\r\n" + extra + "\r\n" + body);
  }

  void Handle(int c) {
    const std::string head = ReadRequestHead(c);
    if (head.empty()) return;
    size_t start = head.find(' ') + 1;
    std::string target = head.substr(start, head.find(' ', start) - start);
    if (target == "/ok") {
      Answer(c, 200, "OK", "hello");
    } else if (target == "/missing") {
      Answer(c, 404, "Not Found", "not here");
    } else if (target == "/redirect") {
      Answer(c, 302, "Found", "moved", "Location: /ok\r\n");
    } else if (target == "/endless") {
      Send(c, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
      std::string chunk = "1000\r\n" + std::string(0x1000, 'x') + "\r\n";
      for (int i = 0; i < 4096 && Send(c, chunk); ++i) {
      }
    } else if (target.starts_with("/echo")) {
      Answer(c, 200, "OK", target);
    } else {
      Answer(c, 500, "Internal Server Error", "unknown route");
    }
  }

  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      Handle(c);
      close(c);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace vt::test
