#include "fixer/line_editor.h"

namespace fixer {
namespace {

using common::KeyCode;

bool IsWordByte(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

constexpr std::size_t kTabStop = 8;

}  // namespace

EditResult LineEditor::Apply(const common::Key& key) {
  switch (key.code) {
    case KeyCode::kChar: return Character(key.ch);
    case KeyCode::kCtrl: return Ctrl(key.ch);
    case KeyCode::kInsert: insert_ = !insert_; return EditResult::kContinue;
    case KeyCode::kBackspace: Backspace(); return EditResult::kContinue;
    case KeyCode::kDelete: Delete(); return EditResult::kContinue;
    case KeyCode::kTab: return Tab();
    case KeyCode::kLeft:
      insert_ = false;
      if (cursor_ > 0) --cursor_;
      return EditResult::kContinue;
    case KeyCode::kRight: return Right();
    case KeyCode::kHome: return Ctrl('K');
    case KeyCode::kEnd: return Ctrl('N');
    case KeyCode::kCtrlLeft: return Ctrl('B');
    case KeyCode::kCtrlRight: return Ctrl('F');
    case KeyCode::kCtrlEnd: return Ctrl('E');
    case KeyCode::kEsc: return Ctrl('U');
    case KeyCode::kEnter: insert_ = false; return EditResult::kDone;
    case KeyCode::kCtrlEnter: insert_ = false; return EditResult::kContinue;
    case KeyCode::kUp:
    case KeyCode::kDown: return EditResult::kBeep;
    default:
      // Function keys, Page Up/Down, Ctrl+Home: nothing to do in one line.
      return EditResult::kContinue;
  }
}

EditResult LineEditor::Ctrl(std::uint8_t letter) {
  switch (letter) {
    case 'C': return EditResult::kBreak;
    case 'R': insert_ = !insert_; return EditResult::kContinue;
    case 'G':
    case 'L': return EditResult::kBeep;
    case 'K':
      insert_ = false;
      cursor_ = 0;
      return EditResult::kContinue;
    case 'N':
      insert_ = false;
      cursor_ = text_.size();
      return EditResult::kContinue;
    case 'B':
      insert_ = false;
      PreviousWord();
      return EditResult::kContinue;
    case 'F':
      insert_ = false;
      NextWord();
      return EditResult::kContinue;
    case 'E':
      insert_ = false;
      text_.resize(cursor_);
      return EditResult::kContinue;
    case 'U':
      insert_ = false;
      text_.clear();
      cursor_ = 0;
      return EditResult::kContinue;
    default:
      // Ctrl+T (the function-key label line) and the rest: no effect.
      return EditResult::kContinue;
  }
}

EditResult LineEditor::Character(std::uint8_t ch) {
  const bool grows = insert_ || cursor_ == text_.size();
  if (grows && text_.size() >= kMaxLength) return EditResult::kBeep;
  const char c = static_cast<char>(ch);
  if (insert_) {
    text_.insert(cursor_, 1, c);
  } else if (cursor_ < text_.size()) {
    text_[cursor_] = c;
  } else {
    text_.push_back(c);
  }
  ++cursor_;
  return EditResult::kContinue;
}

// Each space of the run is one typed character: the ones that still fit are
// written, and a space that would pass the limit beeps and ends the run.
EditResult LineEditor::Tab() {
  const std::size_t stop = (cursor_ / kTabStop + 1) * kTabStop;
  while (cursor_ < stop) {
    if (Character(' ') == EditResult::kBeep) return EditResult::kBeep;
  }
  return EditResult::kContinue;
}

void LineEditor::Backspace() {
  if (cursor_ > 0) {
    --cursor_;
    text_.erase(cursor_, 1);
  } else if (!text_.empty()) {
    text_.erase(0, 1);
  }
}

void LineEditor::Delete() {
  if (cursor_ < text_.size()) text_.erase(cursor_, 1);
}

EditResult LineEditor::Right() {
  insert_ = false;
  if (cursor_ < text_.size()) {
    ++cursor_;
    return EditResult::kContinue;
  }
  if (text_.size() >= kMaxLength) return EditResult::kBeep;
  text_.push_back(' ');
  ++cursor_;
  return EditResult::kContinue;
}

// To the start of the word before the cursor (or of the word the cursor is
// inside); with no word before it, to the start of the entry.
void LineEditor::PreviousWord() {
  std::size_t i = cursor_;
  while (i > 0 && !IsWordByte(static_cast<std::uint8_t>(text_[i - 1]))) --i;
  while (i > 0 && IsWordByte(static_cast<std::uint8_t>(text_[i - 1]))) --i;
  cursor_ = i;
}

// To the start of the next word after the cursor; with no word after it, to
// the end of the entry.
void LineEditor::NextWord() {
  std::size_t i = cursor_;
  while (i < text_.size() && IsWordByte(static_cast<std::uint8_t>(text_[i]))) ++i;
  while (i < text_.size() && !IsWordByte(static_cast<std::uint8_t>(text_[i]))) ++i;
  cursor_ = i;
}

}  // namespace fixer
