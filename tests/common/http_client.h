#pragma once
// A bare loopback HTTP/1.1 client for the service's tests: sends exactly the bytes given,
// so malformed requests reach the server as written.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vt::server::testing {

struct HttpReply {
  int status = 0;  // 0: no answer (connection refused or closed without a reply)
  std::string head, body;
};

// Sends `raw` on a fresh connection and reads until the server closes it; no answer
// within `timeoutMs` reads as status 0.
HttpReply SendRaw(uint16_t port, const std::string& raw, int timeoutMs = 30000);
// GET `target` with "Connection: close".
HttpReply Get(uint16_t port, const std::string& target, int timeoutMs = 30000);
// A connected socket, for half-open connections; -1 on failure.
int Connect(uint16_t port, int timeoutMs = 30000);
// Splits what a server sent into status, head and body (status 0 when it is no reply).
HttpReply ParseReply(const std::string& all);

// A whole file as text; empty when it cannot be read.
inline std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// How many times `what` occurs in `text`, overlaps included.
inline size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace vt::server::testing
