#include "platform/http/http.h"

#include <cassert>

#include "platform/http/scripted_http.h"

namespace vt {

const HttpResult& HttpRequest::result() const {
  assert(done_ && "HttpRequest::result() read before the request is done");
  return result_;
}

void HttpRequest::Finish(HttpResult result) {
  assert(!done_ && "HttpRequest finished twice");
  result_ = std::move(result);
  done_ = true;
}

namespace {
std::unique_ptr<HttpClient>& Current() {
  static std::unique_ptr<HttpClient> client = std::make_unique<ScriptedHttp>();
  return client;
}
}  // namespace

HttpClient& Http() { return *Current(); }

void SetHttp(std::unique_ptr<HttpClient> client) {
  assert(client && "SetHttp needs a client");
  Current() = std::move(client);
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

}  // namespace vt
