#pragma once
// A console for tests: a screen model, scripted keys or lines, and a record
// of what was written to standard output, beeped and handed over.

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"

namespace testing_support {

class FakeConsole : public common::Console {
 public:
  // Keys come from `keys` (the console is a terminal) ...
  explicit FakeConsole(std::vector<common::Key> keys = {});
  // ... or, redirected, lines come from `lines`.
  static FakeConsole Redirected(std::vector<std::string> lines, bool output_redirected = false);

  common::Screen& screen() override { return screen_; }
  void Show(bool exact) override;
  bool input_redirected() const override { return input_redirected_; }
  bool output_redirected() const override { return output_redirected_; }
  std::optional<common::Key> ReadKey() override;
  std::optional<std::string> ReadLine() override;
  void DiscardTypeAhead() override;
  void Beep() override { ++beeps_; }
  void WriteStandardOutput(std::string_view bytes) override { standard_output_.append(bytes); }
  void SetEndLines(std::string_view lines) override { end_lines_ = lines; }
  void BeginHandOver() override;
  std::optional<common::Position> EndHandOver() override;
  void BeginAction() override;
  void EndAction() override { in_action_ = false; }
  bool BreakRequested() override;

  // Test controls and records.
  void set_output_redirected(bool redirected) { output_redirected_ = redirected; }
  // Ctrl+C typed during the `action`th action (from 1), seen by its
  // `check`th BreakRequested (from 1) and every one after.
  void BreakAt(int action, int check) {
    break_action_ = action;
    break_check_ = check;
  }
  int actions() const { return actions_; }
  // The screen as each Show(true) showed it, in order.
  const std::vector<common::Screen>& exact_frames() const { return exact_frames_; }
  void PushKeys(const std::vector<common::Key>& keys);
  // Keys queued as type-ahead that DiscardTypeAhead drops (the ones after
  // the next key read).
  int beeps() const { return beeps_; }
  int exact_shows() const { return exact_shows_; }
  int discards() const { return discards_; }
  int hand_overs() const { return hand_overs_; }
  const std::string& standard_output() const { return standard_output_; }
  const std::string& end_lines() const { return end_lines_; }
  // Where EndHandOver says the child left the cursor (default: unknown).
  void set_child_cursor(std::optional<common::Position> position) { child_cursor_ = position; }
  // The screen as it was when the first key after the last hand-over was
  // awaited; nullopt when none was.
  const std::optional<common::Screen>& screen_at_read_after_hand_over() const {
    return screen_at_read_after_hand_over_;
  }
  // Cursor visibility and shape while the last key was awaited.
  bool cursor_visible_at_read() const { return cursor_visible_at_read_; }
  common::CursorShape cursor_shape_at_read() const { return cursor_shape_at_read_; }

 private:
  common::Screen screen_;
  std::deque<common::Key> keys_;
  std::deque<std::string> lines_;
  bool input_redirected_ = false;
  bool output_redirected_ = false;
  bool handed_over_ = false;
  bool watch_next_read_ = false;
  std::optional<common::Screen> screen_at_read_after_hand_over_;
  int beeps_ = 0;
  int exact_shows_ = 0;
  std::vector<common::Screen> exact_frames_;
  bool in_action_ = false;
  int actions_ = 0;
  int checks_ = 0;
  int break_action_ = 0;
  int break_check_ = 0;
  int discards_ = 0;
  int hand_overs_ = 0;
  std::string standard_output_;
  std::string end_lines_;
  std::optional<common::Position> child_cursor_;
  bool cursor_visible_at_read_ = false;
  common::CursorShape cursor_shape_at_read_ = common::CursorShape::kUnderline;
};

// Keys for the characters of `text`, one kChar key each.
std::vector<common::Key> TypeKeys(std::string_view text);

}  // namespace testing_support
