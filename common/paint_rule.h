#pragma once
// When a console paints the screen model, written once for every host.
// Each host's console (host/posix_console.cc, host/windows_console.cc;
// a new host adds host/NAME_console.cc) gives the primitives: the window's
// size, writing a frame, showing the request for a larger window, the end
// of the run. This rule says which of them a Show and the console's end
// call, and in what order the checks come:
//
//   1. A console that shows a child's output (AskBelowChildOutput) paints
//      nothing.
//   2. A window too small for the screen shows the request for a larger one,
//      once; no frame goes into it. This comes first, before the repaint
//      limit, so that a window made too small gets its request at the next
//      Show and not only after the next change and the gap.
//   3. A window that shows the model already gets nothing.
//   4. Show(false) paints at most once per kPaintGapNs.
//   5. Otherwise a frame, whole when the window's contents are unknown.
//
// The rule holds what the window shows (a copy of the model as last
// painted) and the end lines.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "common/screen.h"

namespace common {

// Below this gap a Show(false) is skipped: about 30 frames a second are as
// much as the eye takes in while output pours in.
inline constexpr std::int64_t kPaintGapNs = 30'000'000;

enum class PaintStep {
  kNothing,  // the window shows what it should, or a frame is not due yet
  kRequest,  // show the request for a larger window (RequestShown after)
  kFrame,    // paint the model over shown() (FramePainted after)
};

enum class EndStep {
  kLineBelow,  // the last frame stays; the shell gets a line below it
  kEndLines,   // the request goes and the end lines are written in its place
};

class PaintRule {
 public:
  // The window's size as the host knows it now. The contents are left as
  // they are: a host that asks for the size while painting calls this.
  void WindowIs(int rows, int columns);
  // The window changed its size: terminals rewrap or clear, so the contents
  // are unknown, and a request is shown again if it is still too small.
  void WindowChanged(int rows, int columns);
  // The window's contents are unknown (a resume, a child's output): the next
  // frame is a whole one.
  void FrameLost() { shown_valid_ = false; }

  int window_rows() const { return rows_; }
  int window_columns() const { return columns_; }
  bool window_too_small() const { return too_small_; }
  // The rows a frame paints: 24 in a window of 24 rows, else 25.
  int frame_rows() const;

  // While held (a child's output is on the window), Show paints nothing.
  void Hold(bool held) { held_ = held; }
  bool held() const { return held_; }

  // What a Show(exact) does now, `now_ns` on a monotonic clock. Also takes
  // back a request no longer shown because the window is large again.
  PaintStep Decide(const Screen& model, bool exact, std::int64_t now_ns);
  void RequestShown();
  void FramePainted(const Screen& model, std::int64_t now_ns);
  // What the window shows; null when that is unknown (paint it whole).
  const Screen* shown() const { return shown_valid_ ? &shown_ : nullptr; }

  // Plain lines (each ended by CR LF) for the end when the window is too
  // small to show the last frame (Console::SetEndLines).
  void SetEndLines(std::string_view lines) { end_lines_ = lines; }
  const std::string& end_lines() const { return end_lines_; }
  // How the run ends on the window, after the last Show(true).
  EndStep AtEnd() const { return too_small_ ? EndStep::kEndLines : EndStep::kLineBelow; }

 private:
  bool Unchanged(const Screen& model) const;

  int rows_ = kRows;
  int columns_ = kColumns;
  bool too_small_ = false;
  bool request_shown_ = false;
  bool held_ = false;
  Screen shown_;
  bool shown_valid_ = false;
  std::uint64_t shown_version_ = ~std::uint64_t{0};
  // The first paint is never held back.
  std::int64_t last_paint_ns_ = std::numeric_limits<std::int64_t>::min() / 2;
  std::string end_lines_;
};

}  // namespace common
