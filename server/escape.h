#pragma once
// Text made safe for where it goes: an HTML page, or a JSON document.
#include <string>
#include <string_view>

#include "protocol/text.h"

namespace vt::server {

using ::vt::HtmlEscape;
// A JSON string literal, quotes included; '<', '>' and '&' escaped too, so the text is
// also safe wherever a page might embed it.
std::string JsonString(std::string_view text);

}  // namespace vt::server
