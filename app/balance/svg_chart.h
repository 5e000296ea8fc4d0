#pragma once
// Charts as inline SVG: axes with ticks, labels, a legend, the Okabe-Ito palette (told
// apart by readers with any common colour-vision deficiency), and a baseline drawn grey
// and dashed under the run's own series.
#include <string>
#include <utility>
#include <vector>

namespace vt::balance {

struct Series {
  std::string name;
  std::vector<std::pair<double, double>> points;  // (x, y); for bars x is the category's index
  bool baseline = false;
};

struct Chart {
  enum class Kind { Lines, Bars };
  std::string title, xLabel, yLabel;
  Kind kind = Kind::Lines;
  std::vector<std::string> categories;  // bars: one label per index
  std::vector<Series> series;
  bool yFromZero = true;
};

// The chart as one <svg> element, sized by its viewBox so it scales to the page's width.
std::string RenderSvg(const Chart& chart);

// "Nice" tick values covering [lo, hi]: steps of 1, 2 or 5 times a power of ten, at least
// `minStep`.
std::vector<double> NiceTicks(double lo, double hi, int about = 5, double minStep = 0);

// Text escaped for HTML and SVG.
std::string Escape(const std::string& text);

}  // namespace vt::balance
