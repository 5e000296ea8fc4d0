/*
 * Sends one request over a new loopback connection and splits the answer into status, head and
 * body. Get writes the request text, SendRaw sends it and reads until the peer closes, and
 * ParseReply cuts up what arrived.
 */
#include "tests/common/http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace vt::server::testing {

// Returns a connected socket that the caller must close, or -1.
int Connect(uint16_t port, int timeoutMs) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  // 1500 ms becomes 1 s and 500000 µs; a timeout of 0 would mean waiting without limit.
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

HttpReply SendRaw(uint16_t port, const std::string& raw, int timeoutMs) {
  int fd = Connect(port, timeoutMs);
  if (fd < 0) return {};
  size_t sent = 0;
  while (sent < raw.size()) {
    ssize_t n = send(fd, raw.data() + sent, raw.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  std::string all;
  char buf[4096];
  // Ends when the peer closes or a read times out, so Get asks for "Connection: close".
  for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) all.append(buf, static_cast<size_t>(n));
  close(fd);
  return ParseReply(all);
}

HttpReply ParseReply(const std::string& all) {
  HttpReply reply;
  size_t split = all.find("\r\n\r\n");
  if (all.rfind("HTTP/1.", 0) != 0 || split == std::string::npos) return reply;
  // Skips the nine characters of "HTTP/1.1 ", so atoi starts at the status code.
  reply.status = std::atoi(all.c_str() + 9);
  reply.head = all.substr(0, split);
  reply.body = all.substr(split + 4);
  return reply;
}

HttpReply Get(uint16_t port, const std::string& target, int timeoutMs) {
  return SendRaw(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", timeoutMs);
}

}  // namespace vt::server::testing
