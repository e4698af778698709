#pragma once
// The line editor of the menu's choice entry: a pure state machine. Keys go
// in through Apply; the entry text, the cursor and the mode come out. It
// writes nothing: the caller draws the entry from the state and sounds the
// beep that Apply asks for.
//
// At most kMaxLength characters. Overwrite mode is in force at the start.
// Keys that the editor does not know (function keys, Ctrl letters without a
// meaning here, Ctrl+T) change nothing and never end the entry.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/keys.h"

namespace fixer {

enum class EditResult {
  kContinue,  // the key was taken (or ignored); wait for the next one
  kBeep,      // the key was refused: sound a beep, the entry is unchanged
  kDone,      // Enter: the entry is complete
  kBreak,     // Ctrl+C: the user abandons the program
};

class LineEditor {
 public:
  static constexpr std::size_t kMaxLength = 255;

  EditResult Apply(const common::Key& key);

  const std::string& text() const { return text_; }
  // 0 to text().size(): the character under the cursor, or the end.
  std::size_t cursor() const { return cursor_; }
  bool insert_mode() const { return insert_; }

 private:
  EditResult Character(std::uint8_t ch);
  EditResult Ctrl(std::uint8_t letter);
  EditResult Tab();
  void Backspace();
  void Delete();
  EditResult Right();
  void PreviousWord();
  void NextWord();

  std::string text_;
  std::size_t cursor_ = 0;
  bool insert_ = false;
};

}  // namespace fixer
