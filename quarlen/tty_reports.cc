#include "quarlen/tty_reports.h"

namespace quarlen {

// On a terminal both go through `write`, as the bytes of PaintAtCursorRow
// and kReportsEnd.
TtyReportBoard::TtyReportBoard(Writer write, bool progress, Clock now)
    : TtyReportBoard(
          Painter{[write](std::string_view text) { return write(common::PaintAtCursorRow(text)); },
                  [write] { return write(kReportsEnd); }},
          progress, std::move(now)) {}

TtyReportBoard::TtyReportBoard(Painter painter, bool progress, Clock now)
    : painter_(std::move(painter)), progress_(progress), now_(std::move(now)) {}

TtyReportBoard::Clock TtyReportBoard::DefaultClock() {
  return [] { return std::chrono::steady_clock::now(); };
}

void TtyReportBoard::Paint(std::string_view text) {
  if (painter_.paint(text)) drawn_ = true;
}

void TtyReportBoard::Progress(std::uint64_t count) {
  if (!progress_ || count == 0 || count == painted_) return;
  // The clock is read once per block of input at most, which costs nothing
  // next to the block; the terminal is written a few times a second.
  const auto now = now_();
  if (painted_once_ && now - last_paint_ < kProgressInterval) return;
  Paint(ProgressReport(count));
  painted_ = count;
  last_paint_ = now;
  painted_once_ = true;
}

void TtyReportBoard::Final(std::uint64_t lines) { Paint(FinalReport(lines)); }

void TtyReportBoard::End() {
  if (ended_) return;
  ended_ = true;
  if (drawn_) painter_.end();
}

std::unique_ptr<ReportBoard> OpenReportBoard(common::HostReportLine& line,
                                             bool output_on_terminal) {
  if (!line.shown()) return std::make_unique<NoReportBoard>();
  return std::make_unique<TtyReportBoard>(
      TtyReportBoard::Painter{[&line](std::string_view text) { return line.Paint(text); },
                              [&line] { return line.EndLine(); }},
      !output_on_terminal);
}

}  // namespace quarlen
