/*
 * Scans Linux's process status for the VmRSS line; stol skips the padding and ignores the unit.
 */
#include "server/resident.h"

#include <fstream>
#include <string>

namespace vt::server {

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

}  // namespace vt::server
