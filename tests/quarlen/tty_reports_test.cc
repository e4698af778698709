#include "quarlen/tty_reports.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarlen {
namespace {

using std::chrono::milliseconds;

TEST(TtyReportsTest, PaintsAtTheRowFromColumnFourWithoutMovingTheCursor) {
  EXPECT_EQ(
      "\x1b" "7\x1b[12;4H\x1b[30;42m 10 records processed \x1b[0m\x1b" "8",
      PaintAtRow(12, " 10 records processed "));
}

TEST(TtyReportsTest, ProgressAtABoundedRateAndTheFinalReportAlways) {
  std::chrono::steady_clock::time_point now{};
  std::vector<std::string> written;
  TtyReportBoard board([&](std::string_view b) { written.emplace_back(b); }, 5,
                       [&] { return now; });
  board.Progress(0);  // nothing to show yet
  EXPECT_TRUE(written.empty());
  board.Progress(10);  // the first report shows at once
  now += milliseconds(100);
  board.Progress(20);  // too soon
  board.Progress(30);
  now += milliseconds(200);
  board.Progress(30);  // 300 ms after the first: shows the latest count
  board.Progress(30);  // already shown
  now += milliseconds(1);
  board.Final(31);  // always, however soon
  EXPECT_EQ((std::vector<std::string>{
                PaintAtRow(5, " 10 records processed "),
                PaintAtRow(5, " 30 records processed "),
                PaintAtRow(5, " 31 records processed - End of File. ")}),
            written);
}

}  // namespace
}  // namespace quarlen
