#pragma once
// What the headless platform services were asked, in the order asked. The scenario
// runner's dump prints these lists; tests read them directly. Desktop services record
// too, so a windowed test can read what happened.
#include <cstdint>
#include <string>
#include <vector>

namespace vt {

struct Recorder {
  struct Cue { int64_t frame; std::string cue; float volume; };
  struct Vibration { int64_t frame; int64_t ms; };
  struct Http { int64_t frame; std::string url; };
  struct Ad { int64_t frame; std::string call; std::string placement; std::string gameId; bool testMode = false; };
  struct Review { int64_t frame; std::string call; };
  struct Share { int64_t frame; std::string file, subject, text, url; int width = 0, height = 0; };
  struct Capture { int64_t frame; std::string file; };

  std::vector<Cue> cues;
  std::vector<Vibration> vibrations;
  std::vector<Http> http;
  std::vector<Ad> ads;
  std::vector<Review> reviews;
  std::vector<Share> shares;
  std::vector<Capture> captures;
  std::vector<std::string> urls;
  bool quit = false;

  void Clear() { *this = Recorder{}; }
};

// The process-wide recorder, and the frame number that services stamp on what they record.
Recorder& TheRecorder();
int64_t CurrentFrame();
void SetCurrentFrame(int64_t frame);

}  // namespace vt
