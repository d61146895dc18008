/*
 * Keeps a ring of recent frame times and draws three layers with Dear ImGui from it and from
 * MenuState: the frame-rate overlay, the pause banner and the pause menu. drawMenu runs once per
 * picture, inside an ImGui frame. Page changes and player switches take effect here, while resume,
 * report, quit, frame cap and full screen are only handed back in a MenuChoice for the caller to
 * carry out. Each call also rebuilds the list of button centres that buttonAt searches, so those
 * positions are the ones last drawn.
 */
#include "frontend/window_menu.hpp"

#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "engine/core/world.hpp"
#include "engine/present/switches.hpp"
#include "frontend/present.hpp"
#include "frontend/window_settings.hpp"

namespace frontend {

// Takes seconds and stores milliseconds. The three arrays share one index, so a slot always
// describes one frame. Once the ring is full, next_ points at the oldest entry, which the next
// call overwrites.
void FrameTimes::add(double frameSeconds, double stepSeconds, double drawSeconds) {
  frame_[static_cast<std::size_t>(next_)] = static_cast<float>(frameSeconds * 1000.0);
  step_[static_cast<std::size_t>(next_)] = static_cast<float>(stepSeconds * 1000.0);
  draw_[static_cast<std::size_t>(next_)] = static_cast<float>(drawSeconds * 1000.0);
  next_ = (next_ + 1) % kFrames;
  count_ = std::min(count_ + 1, kFrames);
}

namespace {
// Slots fill from 0, so the first n are the valid ones both before and after the ring wraps; their
// order does not matter for a mean.
double mean(const std::array<float, FrameTimes::kFrames>& a, int n) {
  if (n == 0) return 0.0;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += a[static_cast<std::size_t>(i)];
  return sum / n;
}
}  // namespace

double FrameTimes::frameMs() const { return mean(frame_, count_); }
double FrameTimes::stepMs() const { return mean(step_, count_); }
double FrameTimes::drawMs() const { return mean(draw_, count_); }
// The rate comes from the mean time, not from a mean of rates: frames of 10 ms and 30 ms average
// 20 ms and give 50 fps. With nothing recorded it is 0 instead of a division by zero.
double FrameTimes::fps() const {
  double ms = frameMs();
  return ms > 0.0 ? 1000.0 / ms : 0.0;
}
double FrameTimes::worstMs() const {
  float worst = 0.0f;
  for (int i = 0; i < count_; ++i) worst = std::max(worst, frame_[static_cast<std::size_t>(i)]);
  return worst;
}
// Unrolls the ring to run from oldest to newest. Until it is full the oldest entry is slot 0,
// afterwards it is next_. Slots past count_ stay zero, so readers must take only count() values.
std::array<float, FrameTimes::kFrames> FrameTimes::history() const {
  std::array<float, kFrames> out{};
  int first = count_ < kFrames ? 0 : next_;
  for (int i = 0; i < count_; ++i) out[static_cast<std::size_t>(i)] = frame_[static_cast<std::size_t>((first + i) % kFrames)];
  return out;
}

std::string overlayLine(const FrameTimes& t) {
  char line[160];
  std::snprintf(line, sizeof line, "%.1f fps  %.1f ms a frame (step %.1f, draw %.1f, worst %.1f)", t.fps(), t.frameMs(),
                t.stepMs(), t.drawMs(), t.worstMs());
  return line;
}

// Matches by prefix, so "Full screen" finds the button whether it reads on or off. The first match
// in drawing order wins, and x and y are left untouched when there is none.
bool MenuState::buttonAt(const std::string& label, float& x, float& y) const {
  for (const MenuButton& b : buttons)
    if (b.label.rfind(label, 0) == 0) {
      x = b.x;
      y = b.y;
      return true;
    }
  return false;
}

namespace {

constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing;

// A big button in the menu's colours; records where it was drawn.
bool bigButton(MenuState& state, const std::string& label, ImVec4 colour, float width, float height) {
  ImGui::PushStyleColor(ImGuiCol_Button, colour);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(std::min(1.0f, colour.x * 1.15f), std::min(1.0f, colour.y * 1.15f),
                                                       std::min(1.0f, colour.z * 1.15f), 1.0f));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(colour.x * 0.85f, colour.y * 0.85f, colour.z * 0.85f, 1.0f));
  bool pressed = ImGui::Button(label.c_str(), ImVec2(width, height));
  ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  // ImGui hides the part of a label from "##" on and uses it only for the widget's identity, so
  // the recorded label drops it too. Without "##", find gives npos and substr keeps the whole
  // label.
  state.buttons.push_back(MenuButton{label.substr(0, label.find("##")), (lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f});
  ImGui::PopStyleColor(3);
  return pressed;
}

void centredText(const char* text) {
  float w = ImGui::CalcTextSize(text).x;
  // Text wider than the window starts at the left edge instead of at a negative position.
  ImGui::SetCursorPosX(std::max(0.0f, (ImGui::GetWindowWidth() - w) * 0.5f));
  ImGui::TextUnformatted(text);
}

const ImVec4 kGreen(0.27f, 0.72f, 0.35f, 1.0f), kBlue(0.3f, 0.5f, 0.85f, 1.0f), kOrange(0.92f, 0.55f, 0.2f, 1.0f),
    kRed(0.82f, 0.3f, 0.28f, 1.0f), kGray(0.42f, 0.44f, 0.5f, 1.0f);

}  // namespace

MenuChoice drawMenu(engine::World& world, MenuState& state, const ScreenMap& map, const HudFonts& fonts,
                    const FrameTimes& times, bool fullscreen, int fpsCap, int refreshRate) {
  MenuChoice choice;
  // Cleared before the early return below, so a closed menu leaves no stale buttons to be found.
  state.buttons.clear();
  const float ww = static_cast<float>(map.windowWidth), wh = static_cast<float>(map.windowHeight);
  ImFont* font = fonts.bold ? fonts.bold : ImGui::GetFont();
  // Sized by the window: readable on a phone-shaped window and on a wide one.
  const float textSize = std::clamp(std::min(ww, wh) / 18.0f, 14.0f, 34.0f);

  if (state.overlay) {
    ImGui::SetNextWindowPos(ImVec2(8.0f, wh - 8.0f), ImGuiCond_Always, ImVec2(0.0f, 1.0f));
    ImGui::SetNextWindowBgAlpha(0.6f);
    ImGui::Begin("##frame-rate", nullptr, kPanelFlags | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoInputs);
    std::string line = overlayLine(times);
    ImGui::TextUnformatted(line.c_str());
    auto history = times.history();
    // The graph reaches at least 34 ms, so small jitter does not fill it; a worst frame of 50 ms
    // raises the top to 55.
    float top = std::max(34.0f, static_cast<float>(times.worstMs()) * 1.1f);
    ImGui::PlotLines("##frames", history.data(), times.count(), 0, "frame times (ms); 16.7 ms is 60 fps", 0.0f, top,
                     ImVec2(std::min(ww - 40.0f, 360.0f), 48.0f));
    ImGui::End();
  }

  if ((state.paused || state.appPaused) && !state.menuOpen) {
    ImGui::SetNextWindowPos(ImVec2(ww * 0.5f, wh * 0.42f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowBgAlpha(0.75f);
    ImGui::Begin("##paused", nullptr, kPanelFlags | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoInputs);
    ImGui::PushFont(font);
    // The pause sign of the icon font before the words, all on one line and as large as fits the window.
    const unsigned pauseGlyph = iconGlyph("pause");
    // The sign is left out when the font lacks it, since ImGui would draw its fallback glyph
    // instead. The app's own pause takes precedence over the player's in the wording.
    const std::string line = (font->FindGlyphNoFallback(static_cast<ImWchar>(pauseGlyph)) ? utf8(pauseGlyph) + "  " : std::string()) +
                             (state.appPaused ? kFocusBanner : kPauseBanner);
    const float natural = font->CalcTextSizeA(textSize, 1e9f, 0.0f, line.c_str()).x;
    const float room = ww - 2.0f * ImGui::GetStyle().WindowPadding.x - 16.0f;
    // Shrinks the line only when it is too wide: at size 30 with a natural width of 600 and room
    // for 508, it is drawn at 25.4. The division is needed because ImGui's window scale multiplies
    // the font's own size.
    ImGui::SetWindowFontScale(std::min(textSize, textSize * room / std::max(natural, 1.0f)) / font->FontSize);
    ImGui::TextUnformatted(line.c_str());
    ImGui::PopFont();
    ImGui::End();
  }
  if (!state.menuOpen) return choice;

  // The game dimmed behind the menu.
  ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(ww, wh), IM_COL32(10, 14, 28, 150));
  const float width = std::min(ww * 0.86f, textSize * 16.0f);
  const float buttonHeight = textSize * 2.0f;
  // Sized from its content, so that it shows in its first frame (a window that sizes itself takes one).
  std::vector<engine::PlayerSwitches*> switches = engine::playerSwitches(world);
  // The row counts must match the buttons drawn below, or the fixed-size panel cuts off its last
  // ones or leaves a gap.
  int rows = 4;  // Resume, Settings, Report a bug, Quit
  if (state.settingsOpen) {
    rows = 3;  // the frame cap, full screen, Back
    for (engine::PlayerSwitches* s : switches) rows += s->switchCount();
  }
  const float spacing = textSize * 0.5f;
  // Padding above and below, the title, then the rows. At text size 30 the main page is 60 + 36 +
  // 15 + 4 * 75 = 411 high. The padding and item spacing pushed below must agree with these
  // figures.
  const float height = 2.0f * textSize + textSize * 1.2f + spacing + static_cast<float>(rows) * (buttonHeight + spacing);
  ImGui::SetNextWindowPos(ImVec2(ww * 0.5f, wh * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(width, height));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, textSize * 0.6f);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, textSize * 0.4f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(textSize, textSize));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(textSize * 0.5f, textSize * 0.5f));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.12f, 0.16f, 0.27f, 0.97f));
  ImGui::Begin("##menu", nullptr, kPanelFlags);
  ImGui::PushFont(font);
  ImGui::SetWindowFontScale(textSize / font->FontSize);
  const float inner = width - 2.0f * textSize;

  if (!state.settingsOpen) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.85f, 0.3f, 1.0f));
    centredText(kPausedTitle);
    ImGui::PopStyleColor();
    if (bigButton(state, "Resume", kGreen, inner, buttonHeight)) choice.resume = true;
    // The page changes in the next picture, when the height is worked out again for its rows; this
    // one is finished as it began.
    if (bigButton(state, "Settings", kBlue, inner, buttonHeight)) state.settingsOpen = true;
    if (bigButton(state, kReportButton, kOrange, inner, buttonHeight)) choice.report = true;
    if (bigButton(state, "Quit", kRed, inner, buttonHeight)) choice.quit = true;
  } else {
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.85f, 0.3f, 1.0f));
    centredText("Settings");
    ImGui::PopStyleColor();
    for (engine::PlayerSwitches* s : switches)
      for (int i = 0; i < s->switchCount(); ++i) {
        bool on = s->switchOn(i);
        std::string label = s->switchLabel(i) + (on ? ": on" : ": off") + "##switch" + std::to_string(i);
        if (bigButton(state, label, on ? kGreen : kGray, inner, buttonHeight)) {
          // Applied to the world's switch at once, while the choice carries the label and new
          // state to the caller. The button shows the new state from the next picture.
          s->setSwitch(i, !on);
          choice.switched.emplace(s->switchLabel(i), !on);
        }
      }
    // A positive cap is a number of pictures a second, a negative one is none, and 0 follows the
    // display, whose rate is shown in brackets.
    std::string cap = fpsCap > 0  ? std::to_string(fpsCap) + " fps"
                      : fpsCap < 0 ? std::string("off")
                                   : "display (" + std::to_string(refreshRate) + ")";
    if (bigButton(state, "Frame cap: " + cap + "##cap", kOrange, inner, buttonHeight)) choice.fpsCap = nextFpsCap(fpsCap);
    if (bigButton(state, std::string("Full screen: ") + (fullscreen ? "on" : "off") + "##full", fullscreen ? kGreen : kGray,
                  inner, buttonHeight))
      choice.toggleFullscreen = true;
    if (bigButton(state, "Back", kBlue, inner, buttonHeight)) state.settingsOpen = false;
  }
  ImGui::PopFont();
  ImGui::End();
  // Balances the one colour and four style variables pushed before the panel; a push added there
  // needs its pop here.
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(4);
  return choice;
}

}  // namespace frontend
