#include "fixer/choice_entry.h"

#include <algorithm>
#include <string>

#include "fixer/error.h"
#include "fixer/fatal_report.h"
#include "fixer/line_editor.h"
#include "fixer/number_text.h"

namespace fixer {
namespace {

using common::kColumns;
using common::kScrollRows;

// The entry's cells on the screen: it starts where "? " left the writing
// position and runs on over the next rows. When it grows past row 24 the
// screen scrolls, and the start moves up with it.
class EntryEcho {
 public:
  explicit EntryEcho(common::Screen& screen) : screen_(screen) {
    // A prompt that ended in column 80 leaves the position pending: the
    // entry starts on the next row.
    if (screen_.pending()) screen_.LineEnd();
    row_ = screen_.row();
    column_ = screen_.column();
  }

  // Paints `text`, blanks over what a longer earlier text left, and puts
  // the writing position (where the cursor shows) at `cursor`.
  void Draw(std::string_view text, std::size_t cursor) {
    const std::size_t painted = std::max(text.size(), drawn_);
    std::size_t last = Offset(cursor);
    if (painted > 0) last = std::max(last, Offset(painted - 1));
    ScrollToFit(last);
    screen_.SetPosition(row_, column_);
    screen_.Write(text);
    for (std::size_t i = text.size(); i < drawn_; ++i) screen_.WriteChar(' ');
    drawn_ = text.size();
    const std::size_t at = Offset(cursor);
    screen_.SetPosition(row_ + static_cast<int>(at / kColumns),
                        static_cast<int>(at % kColumns) + 1);
  }

  // Leaves the writing position right after the entry's last character.
  void PlaceAfter(std::string_view text) {
    screen_.SetPosition(row_, column_);
    screen_.Write(text);
  }

 private:
  // Cells from the start of the entry's first row.
  std::size_t Offset(std::size_t index) const {
    return static_cast<std::size_t>(column_ - 1) + index;
  }

  void ScrollToFit(std::size_t offset) {
    int last_row = row_ + static_cast<int>(offset / kColumns);
    while (last_row > kScrollRows && row_ > 1) {
      screen_.SetPosition(kScrollRows, 1);
      screen_.LineEnd();
      --row_;
      --last_row;
    }
  }

  common::Screen& screen_;
  int row_ = 1;
  int column_ = 1;
  std::size_t drawn_ = 0;  // characters painted by the last Draw
};

std::string EditLine(common::Console& console) {
  common::Screen& screen = console.screen();
  EntryEcho echo(screen);
  LineEditor editor;
  echo.Draw(editor.text(), editor.cursor());
  for (;;) {
    screen.SetCursorShape(editor.insert_mode() ? common::CursorShape::kHalfBlock
                                               : common::CursorShape::kUnderline);
    screen.SetCursorVisible(true);
    const std::optional<common::Key> key = console.ReadKey();
    screen.SetCursorVisible(false);
    if (!key) Raise(ErrorCode::kInputPastEnd);
    const EditResult result = editor.Apply(*key);
    if (result == EditResult::kBeep) console.Beep();
    if (result == EditResult::kBreak) {
      echo.PlaceAfter(editor.text());
      Raise(ErrorCode::kBreak);
    }
    if (result == EditResult::kDone) {
      echo.PlaceAfter(editor.text());
      return editor.text();
    }
    echo.Draw(editor.text(), editor.cursor());
  }
}

// A line of redirected input, shown as if it had been typed.
std::string ReadRedirectedLine(common::Console& console) {
  std::optional<std::string> line = console.ReadLine();
  if (!line) Raise(ErrorCode::kInputPastEnd);
  if (line->size() > LineEditor::kMaxLength) line->resize(LineEditor::kMaxLength);
  EntryEcho echo(console.screen());
  echo.Draw(*line, line->size());
  echo.PlaceAfter(*line);
  return std::move(*line);
}

void WriteLine(common::Screen& screen, std::string_view text) {
  screen.Write(text);
  screen.LineEnd();
}

}  // namespace

float ChoiceEntry(common::Console& console, std::string_view prompt) {
  common::Screen& screen = console.screen();
  for (;;) {
    screen.Write(prompt);
    screen.Write("? ");
    const std::string entry =
        console.input_redirected() ? ReadRedirectedLine(console) : EditLine(console);
    screen.LineEnd();
    const NumberParse number = ParseNumber(entry, FieldKind::kEntry);
    // A number that does not fit is named first, whatever follows it.
    if (number.error) {
      screen.LineEnd();
      screen.Write(ErrorMessage(*number.error));
    } else if (number.end >= entry.size()) {
      return number.value;
    }
    screen.LineEnd();
    WriteLine(screen, "Redo from start");
    console.Show(false);
  }
}

}  // namespace fixer
