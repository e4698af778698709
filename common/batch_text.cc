/*
 * Decides whether a command line calls a batch file, and readies such a file's bytes for running.
 * Matching splits the command into words and tests the first. Nothing is shared between calls, but
 * a script's view lasts only as long as the bytes given.
 */
#include "common/batch_text.h"

#include <vector>

#include "common/ascii_case.h"
#include "common/end_of_data.h"

namespace common {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool EndsWithBat(std::string_view word) {
  // Without this, size() - 4 would wrap round for a shorter word and substr would throw.
  if (word.size() < 4) return false;
  std::string tail(word.substr(word.size() - 4));
  for (char& c : tail) c = static_cast<char>(AsciiLower(static_cast<std::uint8_t>(c)));
  return tail == ".bat";
}

}  // namespace

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    // Trailing blanks leave start at the end of the text, so no empty word is added.
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

std::optional<BatchCall> BatchCallOf(std::string_view command) {
  std::vector<std::string> words = SplitWords(command);
  if (words.empty() || !EndsWithBat(words[0]) ||
      words[0].find_first_of("/\\:") != std::string::npos) {
    return std::nullopt;
  }
  return BatchCall{std::move(words[0]), {words.begin() + 1, words.end()}};
}

BatchText BatchTextOf(std::string_view bytes) {
  BatchText text;
  const std::size_t mark = bytes.find(static_cast<char>(kEndOfData));
  // With no mark, find gives npos and substr takes all the bytes.
  text.script = bytes.substr(0, mark);
  text.cut = mark != std::string_view::npos;
  text.holds_nul = text.script.find('\0') != std::string_view::npos;
  return text;
}

std::string WithoutCarriageReturns(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "a\r\r\n" becomes "a\r\n": only the CR right before the LF goes.
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain += text[i];
  }
  return plain;
}

}  // namespace common
