#pragma once
// The reports on the terminal: written on the cursor's row from column 4 in
// black on green, the cursor left where it stands.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/host.h"
#include "common/renderer.h"
#include "quarlen/convert_run.h"

namespace quarlen {

// What ends the reports on the terminal: the shell's own line, CR LF, the
// cursor to the start of the next line (fixer's end gives the shell the
// same).
inline constexpr std::string_view kReportsEnd = common::kLineForTheShell;

// A progress report is repainted at most this often; the final one always.
inline constexpr std::chrono::milliseconds kProgressInterval{250};

// Paints the reports through `write` (a terminal's Write, which returns
// false when it wrote nothing, e.g. while the program is not in the
// terminal's foreground), each report with one write; End writes kReportsEnd
// once a report has been painted. Without `progress` only the final report
// is painted (the data itself goes to that terminal, and a report among its
// lines would be left half covered). `now` is the clock.
class TtyReportBoard : public ReportBoard {
 public:
  using Writer = std::function<bool(std::string_view)>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // How the reports reach the screen as the host draws them
  // (common::HostReportLine): `paint` puts a report's text on the cursor's
  // row from column 4 in black on green, the cursor left where it is; `end`
  // moves the cursor to the start of the next line. Each is false when
  // nothing reached the screen.
  struct Painter {
    std::function<bool(std::string_view text)> paint;
    std::function<bool()> end;
  };
  TtyReportBoard(Writer write, bool progress, Clock now = DefaultClock());
  TtyReportBoard(Painter painter, bool progress, Clock now = DefaultClock());
  // Ends the reports (End) if the run did not.
  ~TtyReportBoard() override { End(); }
  TtyReportBoard(const TtyReportBoard&) = delete;
  TtyReportBoard& operator=(const TtyReportBoard&) = delete;
  void Progress(std::uint64_t count) override;
  void Final(std::uint64_t lines) override;
  void End() override;

 private:
  static Clock DefaultClock();
  void Paint(std::string_view text);

  Painter painter_;
  bool progress_;
  Clock now_;
  std::uint64_t painted_ = 0;  // the progress count on the screen
  std::chrono::steady_clock::time_point last_paint_{};
  bool painted_once_ = false;
  bool drawn_ = false;  // a report reached the terminal
  bool ended_ = false;
};

// Shows nothing: no terminal to show it on.
class NoReportBoard : public ReportBoard {
 public:
  void Progress(std::uint64_t) override {}
  void Final(std::uint64_t) override {}
};

// The reports on `line`, each one only while the program is in the
// terminal's foreground (a run moved to the background goes on without
// them); a board that shows nothing when the line is not shown. With
// `output_on_terminal` (the output is standard output and that is the
// terminal) only the final report, below the data.
// REQUIRES: `line` outlives the board.
std::unique_ptr<ReportBoard> OpenReportBoard(common::HostReportLine& line, bool output_on_terminal);

}  // namespace quarlen
