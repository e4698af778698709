#pragma once
// The reports on the terminal: written at one row from column 4 in black on
// green, the cursor left where it stands.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "quarlen/convert_run.h"

namespace quarlen {

// The bytes that paint `text` at (row, 4) in black on green (SGR 30;42)
// without moving the cursor: save the cursor (ESC 7), move there, set the
// colours, the text, reset the colours, restore the cursor (ESC 8).
std::string PaintAtRow(int row, std::string_view text);

// A progress report is repainted at most this often; the final one always.
inline constexpr std::chrono::milliseconds kProgressInterval{250};

// Paints the reports at `row` (from 1) through `write` (the terminal's
// Write), each report with one write. `now` is the clock.
class TtyReportBoard : public ReportBoard {
 public:
  using Writer = std::function<void(std::string_view)>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  TtyReportBoard(Writer write, int row, Clock now = DefaultClock());
  void Progress(std::uint64_t count) override;
  void Final(std::uint64_t lines) override;

 private:
  static Clock DefaultClock();

  Writer write_;
  int row_;
  Clock now_;
  std::uint64_t painted_ = 0;  // the progress count on the screen
  std::chrono::steady_clock::time_point last_paint_{};
  bool painted_once_ = false;
};

// Shows nothing: no terminal to show it on.
class NoReportBoard : public ReportBoard {
 public:
  void Progress(std::uint64_t) override {}
  void Final(std::uint64_t) override {}
};

}  // namespace quarlen
