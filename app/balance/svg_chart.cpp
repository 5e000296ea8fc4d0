/*
 * Turns a chart description into the text of one SVG element. The data's range is found first,
 * then widened to round tick values, and only then mapped to pixels, so the grid, the axes and the
 * data share one scale. Elements are appended in painting order: grid, axes, baseline, the run's
 * series, legend. Text supplied by the caller is escaped on its way in, and nothing is kept
 * between calls.
 */
#include "app/balance/svg_chart.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "protocol/text.h"

namespace vt::balance {
namespace {

// Okabe-Ito, without its black (kept for text) and yellow (too faint on white).
const char* const kPalette[] = {"#0072B2", "#E69F00", "#009E73", "#D55E00", "#CC79A7", "#56B4E9"};
constexpr const char* kBaseline = "#999999";

// Narrow enough that a phone shows the text at about its size.
constexpr double kWidth = 480, kHeight = 330;
// The bottom margin holds the tick labels, the axis label and two legend rows; the plot itself is
// left 410 by 204.
constexpr double kLeft = 58, kRight = 12, kTop = 34, kBottom = 92;

// Ticks are made by repeated addition and may drift, as in 0.30000000000000004; two significant
// digits print that as 0.3.
std::string Number(double v) {
  if (std::abs(v) >= 10000) return fmt::format("{:.0f}k", v / 1000);
  if (v == std::floor(v)) return fmt::format("{:.0f}", v);
  return fmt::format("{:.2g}", v);
}

}  // namespace

std::string Escape(const std::string& text) { return HtmlEscape(text); }

std::vector<double> NiceTicks(double lo, double hi, int about, double minStep) {
  // An empty or reversed range becomes one unit wide, which keeps the logarithm's argument
  // positive.
  if (!(hi > lo)) hi = lo + 1;
  const double raw = (hi - lo) / std::max(1, about);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = std::max(power, minStep);
  // Takes the first round step that is no smaller than the raw one: 0 to 37 in about 5 steps gives
  // raw 7.4 and power 1, so the step is 10 and the ticks run from 0 to 40.
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * power >= raw) {
      // From 0 to 3 in about 6 steps would give 0.5; a minStep of 1 raises it to 1.
      step = std::max(m * power, minStep);
      break;
    }
  std::vector<double> ticks;
  // Starts at the multiple of the step at or below lo, so there is always a first tick. The small
  // allowance keeps a last tick that rounding has pushed just past hi.
  for (double t = std::floor(lo / step) * step; t <= hi + step * 1e-9; t += step) ticks.push_back(t);
  if (ticks.back() < hi) ticks.push_back(ticks.back() + step);
  return ticks;
}

std::string RenderSvg(const Chart& c) {
  const bool bars = c.kind == Chart::Kind::Bars;
  double xMin = std::numeric_limits<double>::max(), xMax = std::numeric_limits<double>::lowest();
  // Starting from 0 keeps zero on the axis, yet negative values can still pull the minimum lower.
  double yMin = c.yFromZero ? 0 : std::numeric_limits<double>::max(), yMax = std::numeric_limits<double>::lowest();
  for (const Series& s : c.series)
    for (auto [x, y] : s.points) {
      xMin = std::min(xMin, x), xMax = std::max(xMax, x);
      yMin = std::min(yMin, y), yMax = std::max(yMax, y);
    }
  // Each category is one unit wide and centred on its index: four of them span -0.5 to 3.5.
  if (bars) xMin = -0.5, xMax = static_cast<double>(c.categories.size()) - 0.5;
  // The limits are still crossed only when no point was seen; a unit range then lets the empty
  // axes be drawn.
  if (xMin > xMax) xMin = 0, xMax = 1;
  if (yMin > yMax) yMin = 0, yMax = 1;
  const std::vector<double> yTicks = NiceTicks(yMin, yMax);
  // The axis ends on its outer ticks, so no point falls outside the plot.
  yMin = yTicks.front(), yMax = yTicks.back();
  std::vector<double> xTicks;
  if (!bars) {
    xTicks = NiceTicks(xMin, xMax, 6, 1);  // every x of these charts counts something
    xMin = xTicks.front(), xMax = xTicks.back();
  }
  const double plotW = kWidth - kLeft - kRight, plotH = kHeight - kTop - kBottom;
  auto X = [&](double x) { return kLeft + (x - xMin) / (xMax - xMin) * plotW; };
  // SVG's y grows downwards, hence the subtraction: yMin lands at 238 and yMax at 34. Both
  // mappings read the ranges by reference, so the ranges must be final before the first use.
  auto Y = [&](double y) { return kTop + plotH - (y - yMin) / (yMax - yMin) * plotH; };

  // Two legend rows fit under the plot; more make the picture taller, not the plot smaller.
  const double legendRows = static_cast<double>((c.series.size() + 1) / 2);
  // Five series need three rows, which makes the height 346.
  const double height = kHeight + std::max(0.0, legendRows - 2) * 16;
  std::string svg = fmt::format(
      "<svg class=\"chart\" viewBox=\"0 0 {} {}\" role=\"img\" aria-label=\"{}\" xmlns=\"http://www.w3.org/2000/svg\">\n"
      "<text class=\"title\" x=\"{}\" y=\"20\" text-anchor=\"middle\" font-size=\"15\" font-weight=\"bold\">{}</text>\n",
      kWidth, height, Escape(c.title), kWidth / 2, Escape(c.title));
  // Grid and ticks.
  for (double t : yTicks)
    svg += fmt::format(
        "<line x1=\"{:.1f}\" y1=\"{:.1f}\" x2=\"{:.1f}\" y2=\"{:.1f}\" stroke=\"#e0e0e0\"/>"
        "<text class=\"tick\" x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"end\" font-size=\"12\">{}</text>\n",
        kLeft, Y(t), kLeft + plotW, Y(t), kLeft - 6, Y(t) + 4, Number(t));
  if (bars) {
    for (size_t i = 0; i < c.categories.size(); ++i)
      svg += fmt::format("<text class=\"tick\" x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"middle\" font-size=\"12\">{}</text>\n",
                         X(static_cast<double>(i)), kTop + plotH + 16, Escape(c.categories[i]));
  } else {
    for (double t : xTicks)
      svg += fmt::format(
          "<line x1=\"{0:.1f}\" y1=\"{1:.1f}\" x2=\"{0:.1f}\" y2=\"{2:.1f}\" stroke=\"#333\"/>"
          "<text class=\"tick\" x=\"{0:.1f}\" y=\"{3:.1f}\" text-anchor=\"middle\" font-size=\"12\">{4}</text>\n",
          X(t), kTop + plotH, kTop + plotH + 5, kTop + plotH + 18, Number(t));
  }
  svg += fmt::format("<path d=\"M{0:.1f} {1:.1f} V{2:.1f} H{3:.1f}\" fill=\"none\" stroke=\"#333\"/>\n", kLeft, kTop,
                     kTop + plotH, kLeft + plotW);
  svg += fmt::format(
      "<text class=\"axis-label x-label\" x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"middle\" font-size=\"13\">{}</text>\n"
      "<text class=\"axis-label y-label\" transform=\"translate(15 {:.1f}) rotate(-90)\" text-anchor=\"middle\" "
      "font-size=\"13\">{}</text>\n",
      kLeft + plotW / 2, kTop + plotH + 36, Escape(c.xLabel), kTop + plotH / 2, Escape(c.yLabel));

  // The baseline first, so the run's own series lie over it.
  std::vector<const Series*> order;
  // This order also decides the bars' places from left to right and the legend's order.
  for (const Series& s : c.series)
    if (s.baseline) order.push_back(&s);
  for (const Series& s : c.series)
    if (!s.baseline) order.push_back(&s);
  const size_t groups = std::max<size_t>(1, c.series.size());
  // The bars of a category share 80% of its width: with four categories and two series each slot
  // is 41 wide.
  const double slot = plotW / std::max<size_t>(1, c.categories.size()) * 0.8 / static_cast<double>(groups);
  size_t colour = 0;
  std::vector<std::pair<std::string, std::string>> legend;  // name, swatch
  for (size_t k = 0; k < order.size(); ++k) {
    const Series& s = *order[k];
    // Only the run's own series use up a colour, so adding a baseline does not shift theirs; a
    // seventh series starts the palette again.
    const std::string stroke = s.baseline ? kBaseline : kPalette[colour++ % std::size(kPalette)];
    const std::string dash = s.baseline ? " stroke-dasharray=\"5 4\"" : "";
    if (bars) {
      // Centres the group on its category: two series sit half a slot to the left and to the
      // right.
      const double offset = (static_cast<double>(k) - static_cast<double>(groups - 1) / 2) * slot;
      for (auto [x, y] : s.points)
        svg += fmt::format(
            "<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\" fill=\"{}\"{}{}/>\n",
            X(x) + offset - slot / 2, Y(std::max(y, yMin)), slot * 0.95, std::max(0.0, Y(yMin) - Y(std::max(y, yMin))),
            s.baseline ? "none" : stroke, s.baseline ? fmt::format(" stroke=\"{}\"", stroke) : "", dash);
    } else if (!s.points.empty()) {
      std::string d;
      // Points are joined in the order given, without sorting.
      for (auto [x, y] : s.points) d += fmt::format("{}{:.1f} {:.1f}", d.empty() ? "M" : " L", X(x), Y(y));
      svg += fmt::format("<path d=\"{}\" fill=\"none\" stroke=\"{}\" stroke-width=\"2\"{}/>\n", d, stroke, dash);
      // A path with a single point draws nothing, so its circle is all that shows; long series go
      // without circles.
      if (s.points.size() <= 40)
        for (auto [x, y] : s.points)
          svg += fmt::format("<circle cx=\"{:.1f}\" cy=\"{:.1f}\" r=\"2.5\" fill=\"{}\"/>\n", X(x), Y(y), stroke);
    }
    legend.emplace_back(s.name, fmt::format("<line x1=\"0\" y1=\"0\" x2=\"18\" y2=\"0\" stroke=\"{}\" stroke-width=\"{}\"{}/>",
                                            stroke, bars ? 8 : 3, dash));
  }
  size_t points = 0;
  for (const Series& s : c.series) points += s.points.size();
  if (points == 0)
    svg += fmt::format("<text class=\"empty\" x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"middle\" font-size=\"13\" "
                       "fill=\"#666\">nothing of this kind in the run</text>\n",
                       kLeft + plotW / 2, kTop + plotH / 2);
  // The legend below the plot, in rows of two.
  for (size_t i = 0; i < legend.size(); ++i) {
    // Integer division picks the row: the third entry starts the second row, at y 310.
    const double lx = 8 + static_cast<double>(i % 2) * (kWidth / 2), ly = kTop + plotH + 56 + static_cast<double>(i / 2) * 16;
    svg += fmt::format("<g class=\"legend\" transform=\"translate({:.1f} {:.1f})\">{}<text x=\"24\" y=\"4\" font-size=\"12\">{}</text></g>\n",
                       lx, ly, legend[i].second, Escape(legend[i].first));
  }
  return svg + "</svg>\n";
}

}  // namespace vt::balance
