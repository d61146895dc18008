#pragma once
// A small chart writer: line charts of time series as PNG pictures (axes with round ticks, a legend,
// dashed vertical markers with labels), drawn into an RGB picture of our own and written with the
// stb image writer. Texts use DejaVu Sans through stb_truetype where the system has the font (Debian's
// fonts-dejavu-core); without it the chart is drawn without texts.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zoosim {

using Rgb = std::array<std::uint8_t, 3>;

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // rows from the top
  Picture() = default;
  Picture(int w, int h, Rgb fill);
  void set(int x, int y, Rgb c, float alpha = 1.0f);
  Rgb at(int x, int y) const;
  void line(float x0, float y0, float x1, float y1, Rgb c, float thickness = 1.0f);
  void rect(int x0, int y0, int x1, int y1, Rgb c);
};

bool writePng(const Picture& picture, const std::filesystem::path& file, std::string& error);

// Texts drawn with a TrueType font; does nothing when no font was found.
class TextPainter {
 public:
  TextPainter();
  ~TextPainter();
  TextPainter(const TextPainter&) = delete;
  TextPainter& operator=(const TextPainter&) = delete;
  bool available() const { return font_ != nullptr; }
  // Width in pixels at the pixel height.
  float width(const std::string& text, float px) const;
  // Draws with the baseline's left end at (x, y); `vertical` turns it a quarter left (reads upwards).
  void draw(Picture& p, const std::string& text, float x, float y, float px, Rgb c, bool vertical = false) const;

 private:
  struct Font;
  Font* font_ = nullptr;
};

struct ChartSeries {
  std::string name;
  std::vector<double> y;  // one per x; NaN leaves a gap
  Rgb colour{0, 0, 0};
};

// A band between two curves (the 10th and 90th percentile of many runs), drawn translucent under the
// series.
struct ChartBand {
  std::string name;
  std::vector<double> lo, hi;  // one each per x; NaN leaves a gap
  Rgb colour{0, 0, 0};
};

struct ChartMarker {
  double x = 0.0;
  std::string label;
};

struct Chart {
  std::string title;
  std::string xLabel, yLabel;
  std::vector<double> x;
  std::vector<ChartSeries> series;
  std::vector<ChartBand> bands;
  std::vector<ChartMarker> markers;
  int width = 1200, height = 600;
};

// The colours charts give their series in turn.
Rgb seriesColour(std::size_t i);
// Round tick values covering [lo, hi], about `count` of them.
std::vector<double> niceTicks(double lo, double hi, int count);
Picture drawChart(const Chart& chart, const TextPainter& text);
bool writeChart(const Chart& chart, const std::filesystem::path& file, std::string& error);

}  // namespace zoosim
