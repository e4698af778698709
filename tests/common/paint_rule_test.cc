#include "common/paint_rule.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace common {
namespace {

constexpr std::int64_t kMs = 1'000'000;

// One Show after a frame painted at 0 ms on a window of 80x25, with the
// window then as `rows` x `columns`.
struct ShowCase {
  const char* name;
  int rows;
  int columns;
  bool request_shown;  // the window is too small and shows the request
  bool changed;        // the model was written after the frame
  bool cursor_shown;   // only the cursor changed: made visible
  bool held;           // a child's output is on the window
  bool exact;
  std::int64_t at_ns;
  PaintStep want;
};

TEST(PaintRuleTest, WhatAShowDoes) {
  const ShowCase kCases[] = {
      {"unchanged", 25, 80, false, false, false, false, true, 1 * kMs, PaintStep::kNothing},
      {"changed, exact", 25, 80, false, true, false, false, true, 1 * kMs, PaintStep::kFrame},
      {"changed, within the gap", 25, 80, false, true, false, false, false, 29 * kMs,
       PaintStep::kNothing},
      {"changed, after the gap", 25, 80, false, true, false, false, false, 30 * kMs,
       PaintStep::kFrame},
      {"the cursor alone", 25, 80, false, false, true, false, true, 1 * kMs, PaintStep::kFrame},
      {"24 rows show the screen", 24, 80, false, true, false, false, true, 1 * kMs,
       PaintStep::kFrame},
      // The window's size comes before the repaint limit and before the
      // model: a window made too small gets its request at once.
      {"too small, within the gap", 23, 80, false, false, false, false, false, 1 * kMs,
       PaintStep::kRequest},
      {"too narrow, changed", 25, 79, false, true, false, false, false, 1 * kMs,
       PaintStep::kRequest},
      {"the request already shown", 20, 60, true, true, false, false, true, 1 * kMs,
       PaintStep::kNothing},
      {"held, changed", 25, 80, false, true, false, true, true, 1 * kMs, PaintStep::kNothing},
      {"held, too small", 20, 60, false, false, false, true, true, 1 * kMs, PaintStep::kNothing},
  };
  for (const ShowCase& c : kCases) {
    SCOPED_TRACE(c.name);
    PaintRule rule;
    Screen model;
    ASSERT_EQ(PaintStep::kFrame, rule.Decide(model, false, 0)) << "the first is never held back";
    rule.FramePainted(model, 0);
    rule.WindowChanged(c.rows, c.columns);
    if (c.request_shown) {
      ASSERT_EQ(PaintStep::kRequest, rule.Decide(model, true, 0));
      rule.RequestShown();
    } else if (!rule.window_too_small()) {
      rule.FramePainted(model, 0);  // the frame after the resize
    }
    if (c.changed) model.Write("x");
    if (c.cursor_shown) model.SetCursorVisible(true);
    rule.Hold(c.held);
    EXPECT_EQ(c.want, rule.Decide(model, c.exact, c.at_ns));
  }
}

TEST(PaintRuleTest, ARequestGoesWhenTheWindowIsLargeAgainAndComesBackWhenSmall) {
  PaintRule rule;
  Screen model;
  rule.FramePainted(model, 0);
  // A size asked while painting: the contents stay known...
  rule.WindowIs(24, 80);
  EXPECT_NE(nullptr, rule.shown());
  EXPECT_EQ(24, rule.frame_rows());
  rule.WindowIs(20, 60);
  EXPECT_EQ(PaintStep::kRequest, rule.Decide(model, false, 0));
  rule.RequestShown();
  EXPECT_EQ(PaintStep::kNothing, rule.Decide(model, true, 0));
  EXPECT_EQ(EndStep::kEndLines, rule.AtEnd());
  // ...until the request covered them: the frame after it is a whole one.
  rule.WindowIs(25, 80);
  EXPECT_EQ(PaintStep::kFrame, rule.Decide(model, true, 0));
  EXPECT_EQ(nullptr, rule.shown());
  EXPECT_EQ(25, rule.frame_rows());
  rule.FramePainted(model, 0);
  EXPECT_EQ(EndStep::kLineBelow, rule.AtEnd());
  rule.WindowIs(20, 60);
  EXPECT_EQ(PaintStep::kRequest, rule.Decide(model, true, 0)) << "small again: asked again";
}

TEST(PaintRuleTest, ContentsLostMeanAWholeFrameAndTheRequestAgain) {
  PaintRule rule;
  Screen model;
  rule.FramePainted(model, 0);
  rule.FrameLost();  // a resume, or a child's output
  EXPECT_EQ(PaintStep::kFrame, rule.Decide(model, true, 1 * kMs));
  EXPECT_EQ(nullptr, rule.shown());
  rule.FramePainted(model, 1 * kMs);
  rule.WindowChanged(20, 60);
  rule.RequestShown();
  // A resize to the same small size: the terminal may have cleared it.
  rule.WindowChanged(20, 60);
  EXPECT_EQ(PaintStep::kRequest, rule.Decide(model, true, 2 * kMs));
  rule.SetEndLines("Disk full\r\n");
  EXPECT_EQ("Disk full\r\n", rule.end_lines());
}

}  // namespace
}  // namespace common
