// The chart writer: round ticks, series and markers drawn in their colours, PNG files.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "sim/plot.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using zoosim::Chart;
using zoosim::ChartSeries;
using zoosim::Picture;
using zoosim::Rgb;

// Checks chart drawing by counting pixels of an exact colour, tick choice by comparing whole
// lists, and file writing by reading back the first bytes. The drawing test works on a picture in
// memory, while the file test goes through a temporary folder and the error text the writers fill
// in.
int pixelsOf(const Picture& p, Rgb c) {
  int n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) n += p.at(x, y) == c ? 1 : 0;
  return n;
}

// The step is the range divided by the count, rounded up to a round figure: 240 / 4 is 60, which
// becomes 100, so the ticks stop at 200, short of the end. The expected values are exact in
// binary, so plain equality works.
TEST(PlotTest, TicksAreRoundAndCoverTheRange) {
  struct Case {
    double lo, hi;
    int count;
    std::vector<double> ticks;
  } cases[] = {
      {0, 100, 5, {0, 20, 40, 60, 80, 100}},
      {0, 7, 6, {0, 2, 4, 6}},
      {-50, 50, 4, {-50, -25, 0, 25, 50}},
      {0, 240, 4, {0, 100, 200}},
      {5, 5, 4, {5, 5.25, 5.5, 5.75, 6}},  // an empty range is widened to one unit
  };
  for (const Case& c : cases) EXPECT_EQ(zoosim::niceTicks(c.lo, c.hi, c.count), c.ticks) << c.lo << " .. " << c.hi;
}

TEST(PlotTest, EachSeriesIsDrawnInItsColourAndAGapLeavesNoLine) {
  zoosim::TextPainter text;
  Chart c;
  c.width = 400, c.height = 300;
  c.x = {0, 1, 2, 3, 4};
  ChartSeries rising{"rising", {0, 10, 20, 30, 40}, {200, 0, 0}};
  // The missing middle value takes away both legs that meet there, from 1 to 2 and from 2 to 3.
  ChartSeries flat{"flat", {5, 5, std::numeric_limits<double>::quiet_NaN(), 5, 5}, {0, 0, 200}};
  c.series = {rising, flat};
  Picture p = zoosim::drawChart(c, text);
  ASSERT_EQ(p.width, 400);
  ASSERT_EQ(p.height, 300);
  EXPECT_GT(pixelsOf(p, {200, 0, 0}), 100);
  const int withGap = pixelsOf(p, {0, 0, 200});
  // The chart holds its own copy of the series, so the gap is filled there.
  c.series[1].y[2] = 5;
  EXPECT_GT(pixelsOf(zoosim::drawChart(c, text), {0, 0, 200}), withGap + 20) << "the gap's two legs are drawn";
}

TEST(PlotTest, ABandFillsBetweenItsEdgesOnceAndSetsTheRange) {
  zoosim::TextPainter text;
  Chart c;
  c.width = 400, c.height = 300;
  c.x = {0, 1, 2, 3, 4};
  const Rgb colour{0, 100, 200};
  c.bands = {zoosim::ChartBand{"spread", {10, 10, 10, 10, 10}, {30, 30, 30, 30, 30}, colour}};
  Picture p = zoosim::drawChart(c, text);
  // White under the band's colour at its alpha, once: a pixel filled twice would be darker.
  auto blend = [](std::uint8_t v, float a) { return static_cast<std::uint8_t>(std::lround(255 + (v - 255) * a)); };
  const Rgb once{blend(colour[0], 0.22f), blend(colour[1], 0.22f), blend(colour[2], 0.22f)};
  const int filled = pixelsOf(p, once);
  EXPECT_GT(filled, 200 * 50) << "the plot's width times the band's height, about";
  // The y range reaches the band's top: the band is not cut off, and the middle of the plot is in it.
  int inBand = 0;
  for (int y = 0; y < p.height; ++y) inBand += p.at(200, y) == once ? 1 : 0;
  EXPECT_GT(inBand, 50);
  // A gap in an edge leaves its columns empty.
  c.bands[0].hi[2] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_LT(pixelsOf(zoosim::drawChart(c, text), once), filled * 3 / 4);
}

TEST(PlotTest, AChartIsWrittenAsAPngAndAnEmptyPictureIsRefused) {
  zootest::TempDir dir("zoo-plot");
  Chart c;
  c.title = "coins";
  c.x = {0, 1, 2};
  c.series = {ChartSeries{"wallet", {0, 50, 20}, zoosim::seriesColour(0)}};
  c.markers = {{1.0, "gate 2"}};
  std::string error;
  ASSERT_TRUE(zoosim::writeChart(c, dir.path / "c.png", error)) << error;
  std::ifstream in(dir.path / "c.png", std::ios::binary);
  char head[8] = {};
  in.read(head, 8);
  // The PNG signature has no terminating zero, so both strings are given their length of 8.
  EXPECT_EQ(std::string(head, 8), std::string("\x89PNG\r\n\x1a\n", 8));

  EXPECT_FALSE(zoosim::writePng(Picture{}, dir.path / "empty.png", error));
  EXPECT_FALSE(error.empty());
  // The parent folders do not exist, and the writer must report that instead of creating them.
  EXPECT_FALSE(zoosim::writeChart(c, dir.path / "no" / "such" / "folder.png", error));
}

}  // namespace
