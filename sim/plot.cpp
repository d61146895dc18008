/*
 * Paints line charts into an RGB pixel buffer and saves them as PNG. A chart first gets its
 * margins and value range, then is painted from back to front: grid, markers, bands, series, and
 * last the axes, titles and legend. All painting ends in Picture::set, which clips and blends, so
 * the shapes above it may run over the edge. Glyphs are rasterised one at a time through
 * stb_truetype, and without a font the text calls do nothing while the rest is still drawn.
 */
#include "sim/plot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>

#include "stb_image_write.h"
#include "stb_truetype.h"

namespace zoosim {

// ---- picture ------------------------------------------------------------------------------------------

Picture::Picture(int w, int h, Rgb fill) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h * 3) {
  for (std::size_t i = 0; i < rgb.size(); i += 3) std::copy(fill.begin(), fill.end(), rgb.begin() + static_cast<long>(i));
}

// Points outside the picture are dropped here, which lets glyphs, bands and legend entries pass
// any coordinates. Alpha above 1 counts as 1.
void Picture::set(int x, int y, Rgb c, float alpha) {
  if (x < 0 || y < 0 || x >= width || y >= height || alpha <= 0.0f) return;
  std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
  alpha = std::min(alpha, 1.0f);
  // Moves each channel from its present value towards c by alpha: 255 blended with 31 at 0.22
  // gives 205.72, stored as 206. Painting the same pixel twice therefore darkens or tints it
  // further.
  for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(std::lround(p[k] + (c[k] - p[k]) * alpha));
}

Rgb Picture::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0};
  const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
  return {p[0], p[1], p[2]};
}

void Picture::line(float x0, float y0, float x1, float y1, Rgb c, float thickness) {
  // Covered pixels by their distance to the segment, with a one-pixel soft edge.
  const float half = thickness * 0.5f;
  // The box reaches past the ends by half the thickness and one pixel more, so the soft edge is
  // not cut off.
  const int minX = static_cast<int>(std::floor(std::min(x0, x1) - half - 1)), maxX = static_cast<int>(std::ceil(std::max(x0, x1) + half + 1));
  const int minY = static_cast<int>(std::floor(std::min(y0, y1) - half - 1)), maxY = static_cast<int>(std::ceil(std::max(y0, y1) + half + 1));
  const float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
  for (int y = std::max(minY, 0); y <= std::min(maxY, height - 1); ++y)
    for (int x = std::max(minX, 0); x <= std::min(maxX, width - 1); ++x) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      // t is the place along the segment nearest to the pixel's centre, held to 0..1 so that the
      // ends come out round. A segment of no length would divide by zero; it uses t = 0 and
      // becomes a dot, which drawChart needs for the first sample of a run.
      float t = len2 > 0.0f ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0.0f;
      t = std::clamp(t, 0.0f, 1.0f);
      // Coverage falls from full to none over one pixel of distance: at thickness 2 it is full up
      // to 0.5 from the segment and zero from 1.5 on.
      const float d = std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
      set(x, y, c, std::clamp(half + 0.5f - d, 0.0f, 1.0f));
    }
}

// x1 and y1 are exclusive, so rectangles that share an edge do not overlap; corners given in
// reverse order draw nothing.
void Picture::rect(int x0, int y0, int x1, int y1, Rgb c) {
  for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(width, x1); ++x) set(x, y, c);
}

bool writePng(const Picture& picture, const std::filesystem::path& file, std::string& error) {
  if (picture.width <= 0 || picture.height <= 0) {
    error = "the picture is empty";
    return false;
  }
  // The rows are packed without padding, hence a stride of width * 3 bytes.
  if (!stbi_write_png(file.string().c_str(), picture.width, picture.height, 3, picture.rgb.data(), picture.width * 3)) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

// ---- text ---------------------------------------------------------------------------------------------

struct TextPainter::Font {
  // info keeps pointers into this buffer, so the bytes must stay in place and unchanged for as
  // long as the font is used.
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
};

TextPainter::TextPainter() {
  // The first file that opens and parses wins. If none does, font_ stays null, which is how the
  // other methods know to do nothing.
  for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/TTF/DejaVuSans.ttf"}) {
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    auto* f = new Font;
    f->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!f->data.empty() && stbtt_InitFont(&f->info, f->data.data(), stbtt_GetFontOffsetForIndex(f->data.data(), 0))) {
      font_ = f;
      return;
    }
    delete f;
  }
}

// Defined here because Font is a complete type only in this file; deleting a null font_ is
// harmless.
TextPainter::~TextPainter() { delete font_; }

float TextPainter::width(const std::string& text, float px) const {
  if (!font_) return 0.0f;
  const float scale = stbtt_ScaleForPixelHeight(&font_->info, px);
  float w = 0.0f;
  // Each byte is looked up as one codepoint and kerning is not applied. draw() advances its pen
  // the same way, so texts placed by their measured width line up.
  for (unsigned char ch : text) {
    int advance = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&font_->info, ch, &advance, &lsb);
    w += static_cast<float>(advance) * scale;
  }
  return w;
}

void TextPainter::draw(Picture& p, const std::string& text, float x, float y, float px, Rgb c, bool vertical) const {
  if (!font_) return;
  const float scale = stbtt_ScaleForPixelHeight(&font_->info, px);
  float pen = 0.0f;
  std::vector<unsigned char> glyph;
  for (unsigned char ch : text) {
    int advance = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&font_->info, ch, &advance, &lsb);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The box is relative to the pen on the baseline with y growing downwards, so y0 is negative
    // for the parts above the baseline.
    stbtt_GetCodepointBitmapBox(&font_->info, ch, scale, scale, &x0, &y0, &x1, &y1);
    const int w = x1 - x0, h = y1 - y0;
    // A space has an empty box: there is nothing to paint, but the pen below still moves on.
    if (w > 0 && h > 0) {
      glyph.assign(static_cast<std::size_t>(w) * h, 0);
      stbtt_MakeCodepointBitmap(&font_->info, glyph.data(), w, h, w, scale, scale, ch);
      for (int gy = 0; gy < h; ++gy)
        for (int gx = 0; gx < w; ++gx) {
          const float a = glyph[static_cast<std::size_t>(gy) * w + gx] / 255.0f;
          if (a <= 0.0f) continue;
          // Along the text u, across it v (down the glyph).
          const float u = pen + static_cast<float>(x0 + gx), v = static_cast<float>(y0 + gy);
          // Turned a quarter left, "along" becomes up and "down the glyph" becomes right: with the
          // start at (22, 400), u = 10 and v = -5 land on (17, 390), against (32, 395) when
          // horizontal.
          if (vertical) p.set(static_cast<int>(std::lround(x + v)), static_cast<int>(std::lround(y - u)), c, a);
          else p.set(static_cast<int>(std::lround(x + u)), static_cast<int>(std::lround(y + v)), c, a);
        }
    }
    pen += static_cast<float>(advance) * scale;
  }
}

// ---- charts -------------------------------------------------------------------------------------------

Rgb seriesColour(std::size_t i) {
  static constexpr Rgb kColours[] = {{31, 119, 180}, {214, 39, 40},  {44, 160, 44},  {255, 127, 14},
                                     {148, 103, 189}, {140, 86, 75}, {227, 119, 194}, {23, 190, 207},
                                     {127, 127, 127}, {188, 189, 34}};
  // After ten colours the list starts again, so the eleventh series looks like the first.
  return kColours[i % std::size(kColours)];
}

std::vector<double> niceTicks(double lo, double hi, int count) {
  // An empty, reversed or NaN range would break the logarithm below, so it is widened to one unit.
  if (!(hi > lo)) hi = lo + 1.0;
  const double raw = (hi - lo) / std::max(1, count);
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  double step = mag;
  // Takes the smallest round step that is not below the raw one. For 0 to 437 with count 6, raw is
  // 72.8 and mag 10; 5 * 10 is too small, so the step is 100 and the ticks are 0, 100, 200, 300
  // and 400.
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (m * mag >= raw) {
      step = m * mag;
      break;
    }
  std::vector<double> ticks;
  // The small tolerances keep a tick at either end that rounding would push out, and a sum that
  // lands almost on zero is stored as 0 so that its label does not read like 1e-17.
  for (double t = std::ceil(lo / step - 1e-9) * step; t <= hi + step * 1e-9; t += step) ticks.push_back(std::abs(t) < step * 1e-9 ? 0.0 : t);
  return ticks;
}

namespace {

std::string tickText(double v) {
  char buf[32];
  const double a = std::abs(v);
  // 2500000 is written "2.5M", 25000 "25k", and 9999 stays "9999".
  if (a >= 1e6) std::snprintf(buf, sizeof buf, "%gM", v / 1e6);
  else if (a >= 1e4) std::snprintf(buf, sizeof buf, "%gk", v / 1e3);
  else std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

Picture drawChart(const Chart& c, const TextPainter& text) {
  const Rgb white{255, 255, 255}, ink{40, 40, 40}, grid{225, 225, 225}, marker{150, 150, 150};
  Picture p(c.width, c.height, white);
  const std::size_t legend = c.series.size() + c.bands.size();
  // The legend has four entries to a row, and each row adds 24 pixels below: five entries need two
  // rows, so bottom is 118.
  const int left = 90, right = 30, top = 56, bottom = 70 + 24 * static_cast<int>((legend + 3) / 4);
  const int plotW = c.width - left - right, plotH = c.height - top - bottom;
  // When the margins leave no usable plot, the caller gets the plain white picture.
  if (plotW <= 10 || plotH <= 10) return p;

  // The x range is read from the first and last value alone, so x must be ascending.
  double x0 = c.x.empty() ? 0.0 : c.x.front(), x1 = c.x.empty() ? 1.0 : c.x.back();
  if (!(x1 > x0)) x1 = x0 + 1.0;
  // Starting y0 at 0 keeps the bottom of the axis from ever lying above zero. With no finite value
  // at all, y1 stays at the lowest double and the check below makes the range 0 to 1.
  double y0 = 0.0, y1 = std::numeric_limits<double>::lowest();
  for (const ChartSeries& s : c.series)
    for (double v : s.y)
      if (std::isfinite(v)) y0 = std::min(y0, v), y1 = std::max(y1, v);
  for (const ChartBand& b : c.bands)
    for (const std::vector<double>* edge : {&b.lo, &b.hi})
      for (double v : *edge)
        if (std::isfinite(v)) y0 = std::min(y0, v), y1 = std::max(y1, v);
  if (!(y1 > y0)) y1 = y0 + 1.0;
  std::vector<double> yt = niceTicks(y0, y1, 6);
  if (!yt.empty()) y1 = std::max(y1, yt.back());
  // These turn data into pixels; y is flipped because rows count from the top. At 1200 by 600 with
  // one legend row, y0 falls on row 506 and y1 on row 56.
  auto px = [&](double x) { return static_cast<float>(left + (x - x0) / (x1 - x0) * plotW); };
  auto py = [&](double y) { return static_cast<float>(top + plotH - (y - y0) / (y1 - y0) * plotH); };

  // Grid and ticks.
  for (double t : yt) {
    const float y = py(t);
    p.line(static_cast<float>(left), y, static_cast<float>(left + plotW), y, grid);
    const std::string s = tickText(t);
    text.draw(p, s, static_cast<float>(left) - 8.0f - text.width(s, 15), y + 5.0f, 15, ink);
  }
  for (double t : niceTicks(x0, x1, 10)) {
    const float x = px(t);
    p.line(x, static_cast<float>(top), x, static_cast<float>(top + plotH), grid);
    const std::string s = tickText(t);
    text.draw(p, s, x - text.width(s, 15) * 0.5f, static_cast<float>(top + plotH) + 20.0f, 15, ink);
  }
  // Markers: dashed lines with their labels written upwards beside them (a label that would overlap the
  // one before it is left out; its line stays).
  float lastLabel = -1e9f;
  for (const ChartMarker& m : c.markers) {
    // Markers before the first or after the last sample would fall outside the plot.
    if (m.x < x0 || m.x > x1) continue;
    const float x = px(m.x);
    for (int y = top; y < top + plotH; y += 8) p.line(x, static_cast<float>(y), x, static_cast<float>(std::min(y + 4, top + plotH)), marker);
    if (x - lastLabel < 14.0f) continue;
    text.draw(p, m.label, x + 3.0f, static_cast<float>(top + plotH) - 4.0f, 12, marker, true);
    // Set only when a label was written: with lines at 100, 110 and 120, the second label is
    // dropped and the third is kept, being 20 pixels from the first.
    lastLabel = x;
  }
  // The bands: each pixel column between two samples filled once between the interpolated edges.
  for (const ChartBand& b : c.bands) {
    const std::size_t n = std::min({b.lo.size(), b.hi.size(), c.x.size()});
    for (std::size_t i = 0; i + 1 < n; ++i) {
      if (!std::isfinite(b.lo[i]) || !std::isfinite(b.hi[i]) || !std::isfinite(b.lo[i + 1]) || !std::isfinite(b.hi[i + 1])) continue;
      const float xa = px(c.x[i]), xb = px(c.x[i + 1]);
      const bool last = i + 2 == n;
      // The end column is left to the next segment, since blending it twice would show as a darker
      // stripe. From 90 to 92.5 this fills 90, 91 and 92, and the next segment begins at 93; only
      // the last segment takes its own end.
      for (int x = static_cast<int>(std::ceil(xa)); x < static_cast<int>(std::ceil(xb)) + (last ? 1 : 0); ++x) {
        const float t = xb > xa ? std::clamp((static_cast<float>(x) - xa) / (xb - xa), 0.0f, 1.0f) : 0.0f;
        const float lo = py(b.lo[i] + (b.lo[i + 1] - b.lo[i]) * t), hi = py(b.hi[i] + (b.hi[i + 1] - b.hi[i]) * t);
        // lo usually has the larger row number because y is flipped, so the two are put in order
        // first.
        for (int y = static_cast<int>(std::lround(std::min(lo, hi))); y <= static_cast<int>(std::lround(std::max(lo, hi))); ++y)
          p.set(x, y, b.colour, 0.22f);
      }
    }
  }
  // The series.
  for (const ChartSeries& s : c.series) {
    bool pen = false;
    float lx = 0, ly = 0;
    for (std::size_t i = 0; i < s.y.size() && i < c.x.size(); ++i) {
      if (!std::isfinite(s.y[i])) {
        // Lifting the pen leaves a gap instead of joining the samples on either side of it.
        pen = false;
        continue;
      }
      const float x = px(c.x[i]), y = py(s.y[i]);
      // The first sample after a gap has no predecessor and is drawn as a dot, so a single sample
      // between two gaps still shows.
      if (pen) p.line(lx, ly, x, y, s.colour, 2.0f);
      else p.line(x, y, x, y, s.colour, 2.0f);
      lx = x, ly = y, pen = true;
    }
  }
  // Frame, titles, legend.
  p.line(static_cast<float>(left), static_cast<float>(top + plotH), static_cast<float>(left + plotW), static_cast<float>(top + plotH), ink);
  p.line(static_cast<float>(left), static_cast<float>(top), static_cast<float>(left), static_cast<float>(top + plotH), ink);
  text.draw(p, c.title, static_cast<float>(left), 34.0f, 22, ink);
  text.draw(p, c.xLabel, static_cast<float>(left + plotW) - text.width(c.xLabel, 15), static_cast<float>(top + plotH) + 42.0f, 15, ink);
  text.draw(p, c.yLabel, 22.0f, static_cast<float>(top + plotH), 15, ink, true);
  for (std::size_t i = 0; i < c.series.size(); ++i) {
    const float lx = static_cast<float>(left + static_cast<int>(i % 4) * (plotW / 4));
    const float ly = static_cast<float>(top + plotH + 66 + static_cast<int>(i / 4) * 24);
    p.line(lx, ly - 5.0f, lx + 24.0f, ly - 5.0f, c.series[i].colour, 3.0f);
    text.draw(p, c.series[i].name, lx + 30.0f, ly, 15, ink);
  }
  for (std::size_t k = 0; k < c.bands.size(); ++k) {
    // Bands continue the numbering of the series, in line with the row count that sized the bottom
    // margin.
    const std::size_t i = c.series.size() + k;
    const int lx = left + static_cast<int>(i % 4) * (plotW / 4);
    const int ly = top + plotH + 66 + static_cast<int>(i / 4) * 24;
    for (int y = ly - 12; y < ly + 2; ++y)
      for (int x = lx; x < lx + 24; ++x) p.set(x, y, c.bands[k].colour, 0.35f);
    text.draw(p, c.bands[k].name, static_cast<float>(lx) + 30.0f, static_cast<float>(ly), 15, ink);
  }
  return p;
}

bool writeChart(const Chart& chart, const std::filesystem::path& file, std::string& error) {
  // The font is looked up on the first chart only and then shared by every later one.
  static const TextPainter text;
  return writePng(drawChart(chart, text), file, error);
}

}  // namespace zoosim
