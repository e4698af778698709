/*
 * Feeds scripted input to the code under test: ReadKey and ReadLine each take from the front of
 * their own queue, and an empty queue gives nullopt. Actions and hand-overs are opened and closed
 * by paired calls, and gtest expectations fail the test when the order is broken. Such an
 * expectation doesn't stop the call, which still does its work.
 */
#include "tests/support/fake_console.h"

#include <gtest/gtest.h>

namespace testing_support {

FakeConsole::FakeConsole(std::vector<common::Key> keys) : keys_(keys.begin(), keys.end()) {}

FakeConsole FakeConsole::Redirected(std::vector<std::string> lines, bool output_redirected) {
  FakeConsole console;
  console.input_redirected_ = true;
  console.output_redirected_ = output_redirected;
  console.lines_.assign(lines.begin(), lines.end());
  return console;
}

void FakeConsole::Show(bool exact) {
  EXPECT_FALSE(handed_over_) << "screen shown while the terminal is handed over";
  if (!exact) return;
  ++exact_shows_;
  exact_frames_.push_back(screen_);
}

void FakeConsole::BeginAction() {
  EXPECT_FALSE(in_action_) << "an action begun inside another";
  in_action_ = true;
  ++actions_;
  // Each action counts its checks from the start.
  checks_ = 0;
}

bool FakeConsole::BreakRequested() {
  ++checks_;
  // With BreakAt(2, 3) the first two checks of the second action answer false, the third and later
  // ones true. A break_action_ of 0 scripts no break.
  return break_action_ > 0 && actions_ == break_action_ && checks_ >= break_check_;
}

std::optional<common::Key> FakeConsole::ReadKey() {
  EXPECT_FALSE(handed_over_) << "key read while the terminal is handed over";
  EXPECT_FALSE(in_action_) << "key read while an action runs";
  cursor_visible_at_read_ = screen_.cursor_visible();
  cursor_shape_at_read_ = screen_.cursor_shape();
  // EndHandOver arms this; the first read disarms it, so later reads leave the snapshot alone.
  if (watch_next_read_) screen_at_read_after_hand_over_ = screen_;
  watch_next_read_ = false;
  if (keys_.empty()) return std::nullopt;
  common::Key key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<std::string> FakeConsole::ReadLine() {
  EXPECT_TRUE(input_redirected_) << "line read from a terminal console";
  if (lines_.empty()) return std::nullopt;
  std::string line = lines_.front();
  lines_.pop_front();
  return line;
}

void FakeConsole::DiscardTypeAhead() { ++discards_; }

void FakeConsole::PushKeys(const std::vector<common::Key>& keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

void FakeConsole::BeginHandOver() {
  EXPECT_FALSE(handed_over_) << "terminal handed over twice";
  handed_over_ = true;
  ++hand_overs_;
}

std::optional<common::Position> FakeConsole::EndHandOver() {
  EXPECT_TRUE(handed_over_) << "terminal taken back without a hand-over";
  handed_over_ = false;
  watch_next_read_ = true;
  screen_at_read_after_hand_over_.reset();
  return child_cursor_;
}

std::vector<common::Key> TypeKeys(std::string_view text) {
  std::vector<common::Key> keys;
  // The cast keeps bytes from 0x80 up from going negative where char is signed.
  for (char c : text) keys.push_back(common::CharKey(static_cast<std::uint8_t>(c)));
  return keys;
}

}  // namespace testing_support
