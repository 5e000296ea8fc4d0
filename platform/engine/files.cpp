/*
 * Reads and writes small files whole through POSIX calls. A read checks the open descriptor before
 * taking any bytes and gives up past the size limit; a write fills a temporary neighbour, then
 * renames it into place. Failures return false.
 */
#include "platform/engine/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/engine/log.h"

namespace vt {

bool ReadRegularFile(const std::string& path, std::string& text, std::string_view who, std::string_view fallback) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) Logf("{}: cannot open {} ({}); using {}", who, path, std::strerror(errno), fallback);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    Logf("{}: {} is not a regular file; using {}", who, path, fallback);
    close(fd);
    return false;
  }
  // The size is checked as read too: a file may grow between the stat and the read.
  auto tooLarge = [&] {
    Logf("{}: {} is over 1 MB; using {}", who, path, fallback);
    close(fd);
    return false;
  };
  if (static_cast<uintmax_t>(st.st_size) > kMaxSmallFile) return tooLarge();
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      // Appends to what the caller passed in, which counts towards the limit too; a failure midway
      // leaves the part read so far.
      text.append(buf, static_cast<size_t>(n));
      if (text.size() > kMaxSmallFile) return tooLarge();
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      Logf("{}: cannot read {} ({}); using {}", who, path, std::strerror(errno), fallback);
      close(fd);
      return false;
    }
  }
  close(fd);
  return true;
}

bool WriteFileReplacing(const std::string& path, std::string_view text, std::string_view who) {
  // Made in the same folder because rename cannot cross file systems.
  std::string tmp = path + ".XXXXXX";
  const int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) {
    Logf("{}: cannot write {} ({})", who, path, std::strerror(errno));
    return false;
  }
  bool ok = true;
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    // A write may take less than asked: if the first of 10000 bytes takes 4096, the next starts
    // there with 5904 left.
    if (n > 0) done += static_cast<size_t>(n);
    else if (n < 0 && errno != EINTR) ok = false;
  }
  // Kept because close may overwrite the errno of a failed write.
  const int err = errno;
  if (close(fd) != 0 && ok) ok = false;
  if (ok && rename(tmp.c_str(), path.c_str()) == 0) return true;
  Logf("{}: cannot write {} ({})", who, path, std::strerror(ok ? errno : err));
  unlink(tmp.c_str());
  return false;
}

}  // namespace vt
