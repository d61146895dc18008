#pragma once
// The signals that ask a desktop program to end (SIGTERM from the session or `kill`, SIGINT from a
// terminal, SIGHUP when the terminal goes), taken from SDL (which would turn them into a quit event that
// nobody reads while the display hangs) and handled so that the process always ends:
// - before the game has anything to save (the window opening, the display being reached) at once;
// - while it plays, the first one asks the window to quit as closing it does (the session's quit flushes
//   every save); a second one, or the game not having ended two seconds later (stuck in the display),
//   ends the process at once, losing at most what a kill loses (the saves reach the disk as they go).
#include <string>

namespace frontend {

void catchQuitSignals();
// Whether a signal now ends the process at once (true while nothing is to be saved).
void setQuitAtOnce(bool atOnce);
// Whether a quit signal came (the window then closes).
bool quitSignalled();

// Whether the X display that DISPLAY names answers a connection within `seconds` (a display that accepts
// and never answers would hold SDL, and the process, for good). True where it cannot be told (Wayland,
// a display SDL reaches some other way); false with the reason.
bool displayAnswers(double seconds, std::string& why);

}  // namespace frontend
