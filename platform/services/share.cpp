/*
 * Holds the process-wide share sheet, the scripted one it falls back to and the PNG size reader. A
 * scripted share is recorded at once, while its callback waits for Poll.
 */
#include "platform/services/share.h"

#include <cassert>
#include <cstring>
#include <fstream>

#include "platform/engine/log.h"
#include "platform/engine/recorder.h"
#include "platform/services/scripted_share.h"
#include "platform/engine/service_slot.h"

namespace vt {

namespace {

int BigEndian32(const unsigned char* p) {
  // Bytes are widened to unsigned before shifting, as a high byte of 0x80 or more would not fit a
  // signed int. Bytes 00 00 04 38 give 4 * 256 + 56 = 1080.
  return static_cast<int>((uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]);
}
}  // namespace

ShareSheet& Sharing() { return *ServiceSlot<ShareSheet, ScriptedShare>(); }

void SetSharing(std::unique_ptr<ShareSheet> sheet) { InstallService<ShareSheet, ScriptedShare>(std::move(sheet)); }

bool ScriptedShare::ReadPngSize(const std::string& path, int& width, int& height) {
  // Signature, then the IHDR chunk first: length, "IHDR", width, height (big-endian).
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  unsigned char head[24];
  std::ifstream in(path, std::ios::binary);
  // A file shorter than these 24 bytes fails here.
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  if (std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
  int w = BigEndian32(head + 16), h = BigEndian32(head + 20);
  // A size with its top bit set comes out negative and is refused like zero. The outputs are
  // written only on success, so a caller's zeros survive a failure.
  if (w <= 0 || h <= 0) return false;
  width = w;
  height = h;
  return true;
}

void ScriptedShare::Share(const ShareRequest& request, ShareCallback callback) {
  int width = 0, height = 0;
  if (!ReadPngSize(request.file, width, height)) {
    Logf("share: cannot read the picture size of '{}'", request.file);
  }
  TheRecorder().shares.push_back({.frame = CurrentFrame(), .file = request.file, .subject = request.subject,
                                  .text = request.text, .url = request.url, .width = width, .height = height});
  // The result name is copied now, so a later SetResult does not change it.
  pending_.emplace_back(std::move(callback), result_);
}

void ScriptedShare::Poll(double) {
  auto due = std::move(pending_);
  pending_.clear();
  for (auto& [callback, result] : due) {
    if (callback) callback(result, "");
  }
}

}  // namespace vt
