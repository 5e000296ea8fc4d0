#pragma once
// The pattern textures some skins carry: grey-scale, light ground with darker marks, so
// the material colour shows through; they tile on every face of the tank.
#include <string>
#include <vector>

namespace vt::skintool {

struct Pattern {
  std::string name;  // assets/textures/<name>.png
  int size = 128;
  std::vector<unsigned char> rgb;
};

std::vector<Pattern> MakePatterns();

}  // namespace vt::skintool
