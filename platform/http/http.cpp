/*
 * Holds the one-time hand-over of a request's result, the access to the process-wide client, and
 * the percent-encoding of text for URLs.
 */
#include "platform/http/http.h"

#include <cassert>

#include "platform/http/scripted_http.h"
#include "platform/engine/service_slot.h"

namespace vt {

const HttpResult& HttpRequest::result() const {
  assert(done_ && "HttpRequest::result() read before the request is done");
  return result_;
}

// A second call would overwrite a result that callers may already hold by reference.
void HttpRequest::Finish(HttpResult result) {
  assert(!done_ && "HttpRequest finished twice");
  result_ = std::move(result);
  done_ = true;
}

HttpClient& Http() { return *ServiceSlot<HttpClient, ScriptedHttp>(); }

void SetHttp(std::unique_ptr<HttpClient> client) { InstallService<HttpClient, ScriptedHttp>(std::move(client)); }

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Unsigned, so a byte above 127 does not turn negative and index outside kHex: 0xC3 becomes
  // "%C3", a space "%20".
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
