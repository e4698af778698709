// Fuzz target: the menu's choice entry, typed on a keyboard or read from
// redirected lines.
//
// Properties: whatever is typed, the writing position stays on the screen
// and the entry ends only by Enter (a number), by Ctrl+C or by the end of
// the keys; with redirected input the number taken is the first line that
// reads as one number with nothing but blanks after it (at most 255 bytes of
// a line are taken).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/keys.h"
#include "fixer/choice_entry.h"
#include "fixer/error.h"
#include "fixer/number_text.h"

namespace {

class FuzzConsole : public common::Console {
 public:
  FuzzConsole(std::string_view bytes, bool redirected) : redirected_(redirected) {
    if (redirected) {
      std::string line;
      for (char c : bytes) {
        if (c == '\n') {
          lines_.push_back(line);
          line.clear();
        } else {
          line.push_back(c);
        }
      }
      if (!line.empty()) lines_.push_back(line);
      return;
    }
    common::KeyDecoder decoder;
    for (char c : bytes) {
      for (const common::Key& key : decoder.Feed(static_cast<std::uint8_t>(c))) {
        keys_.push_back(key);
      }
    }
    for (const common::Key& key : decoder.Expire()) keys_.push_back(key);
  }

  common::Screen& screen() override { return screen_; }
  void Show(bool) override { CheckPosition(); }
  bool input_redirected() const override { return redirected_; }
  bool output_redirected() const override { return false; }
  std::optional<common::Key> ReadKey() override {
    CheckPosition();
    if (keys_.empty()) return std::nullopt;
    common::Key key = keys_.front();
    keys_.pop_front();
    return key;
  }
  std::optional<std::string> ReadLine() override {
    if (lines_.empty()) return std::nullopt;
    std::string line = lines_.front();
    lines_.pop_front();
    return line;
  }
  void DiscardTypeAhead() override {}
  void Beep() override {}
  void WriteStandardOutput(std::string_view) override {}
  void SetEndLines(std::string_view) override {}
  void BeginHandOver() override {}
  std::optional<common::Position> EndHandOver() override { return std::nullopt; }

  const std::deque<std::string>& lines() const { return lines_; }

 private:
  void CheckPosition() const {
    if (screen_.row() < 1 || screen_.row() > common::kRows || screen_.column() < 1 ||
        screen_.column() > common::kColumns + 1) {
      std::abort();
    }
  }

  common::Screen screen_;
  bool redirected_;
  std::deque<common::Key> keys_;
  std::deque<std::string> lines_;
};

// The value the entry must take from `lines`, if any line is one number.
std::optional<float> FirstNumber(std::deque<std::string> lines) {
  for (const std::string& full : lines) {
    const std::string line = full.substr(0, 255);
    const fixer::NumberParse parse = fixer::ParseNumber(line, fixer::FieldKind::kEntry);
    if (parse.error) continue;
    if (line.find_first_not_of(' ', parse.end) == std::string::npos) return parse.value;
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool redirected = data[0] & 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  FuzzConsole console(bytes, redirected);
  const std::optional<float> want = redirected ? FirstNumber(console.lines()) : std::nullopt;
  console.screen().SetPosition(14, 32);
  try {
    const float value = fixer::ChoiceEntry(console, " --- Exit ---     6.)");
    if (!std::isfinite(value)) std::abort();
    if (redirected && (!want || *want != value)) std::abort();
  } catch (const fixer::FatalError& error) {
    const auto code = error.code();
    if (code != fixer::ErrorCode::kInputPastEnd && code != fixer::ErrorCode::kBreak) {
      std::abort();
    }
    if (redirected && want) std::abort();  // a number was there to take
  }
  return 0;
}
