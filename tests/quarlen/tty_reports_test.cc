#include "quarlen/tty_reports.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarlen {
namespace {

using common::PaintAtCursorRow;
using std::chrono::milliseconds;

TEST(TtyReportsTest, PaintsOnTheCursorsRowFromColumnFourWithoutMovingTheCursor) {
  // No row in the bytes: the terminal is never asked where the cursor is.
  EXPECT_EQ(
      "\x1b"
      "7\x1b[4G\x1b[30;42m 10 records processed \x1b[0m\x1b"
      "8",
      PaintAtCursorRow(" 10 records processed "));
}

struct Screen {
  std::vector<std::string> written;
  bool shown = true;  // false: the writes reach nothing (not in front)
  TtyReportBoard::Writer writer() {
    return [this](std::string_view b) {
      if (shown) written.emplace_back(b);
      return shown;
    };
  }
};

TEST(TtyReportsTest, ProgressAtABoundedRateTheFinalReportAlwaysThenALineEnd) {
  std::chrono::steady_clock::time_point now{};
  Screen screen;
  TtyReportBoard board(screen.writer(), true, [&] { return now; });
  board.Progress(0);  // nothing to show yet
  EXPECT_TRUE(screen.written.empty());
  board.Progress(10);  // the first report shows at once
  now += milliseconds(100);
  board.Progress(20);  // too soon
  board.Progress(30);
  now += milliseconds(200);
  board.Progress(30);  // 300 ms after the first: shows the latest count
  board.Progress(30);  // already shown
  now += milliseconds(1);
  board.Final(31);  // always, however soon
  board.End();
  board.End();  // once only
  EXPECT_EQ(
      (std::vector<std::string>{PaintAtCursorRow(" 10 records processed "),
                                PaintAtCursorRow(" 30 records processed "),
                                PaintAtCursorRow(" 31 records processed - End of File. "), "\r\n"}),
      screen.written);
}

TEST(TtyReportsTest, TheLineEndFollowsOnlyAReportThatWasShown) {
  {
    // A failure before any report: the message starts where the cursor is.
    Screen screen;
    TtyReportBoard board(screen.writer(), true);
    board.End();
    EXPECT_TRUE(screen.written.empty());
  }
  {
    // Not in the terminal's foreground: nothing reaches it.
    Screen screen;
    screen.shown = false;
    TtyReportBoard board(screen.writer(), true);
    board.Progress(10);
    board.Final(12);
    screen.shown = true;
    board.End();
    EXPECT_TRUE(screen.written.empty());
  }
  {
    // The data goes to the terminal: only the final report, below it; and
    // the board ends the reports itself when the run did not.
    Screen screen;
    {
      TtyReportBoard board(screen.writer(), false);
      board.Progress(10);
      board.Final(12);
    }
    EXPECT_EQ((std::vector<std::string>{PaintAtCursorRow(" 12 records processed - End of File. "),
                                        "\r\n"}),
              screen.written);
  }
}

}  // namespace
}  // namespace quarlen
