#pragma once
// This process's resident set, from /proc/self/status: the figure an operator watches.

namespace vt::server {

// In KiB; -1 when it cannot be read.
long ResidentKiB();

}  // namespace vt::server
