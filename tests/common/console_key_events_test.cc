/*
 * Feeds single console key events to KeyOfConsoleEvent and compares the outcome with the key
 * expected, or with no key at all. One table holds the cases, and one loop runs them independently
 * of each other. The rows pin which part of an event decides: its character, its virtual key or
 * its modifier bits.
 */
#include "common/console_key_events.h"

#include <gtest/gtest.h>

#include <optional>

namespace common {
namespace {

// The left-hand bits stand for the modifier in most rows; the rows for AltGr and right Ctrl name
// the right-hand bits themselves, so that both sides are covered.
constexpr std::uint32_t kCtrl = kLeftCtrlPressed;
constexpr std::uint32_t kAlt = kLeftAltPressed;
constexpr std::uint32_t kShift = kShiftPressed;
// The grey cursor keys; the keypad's, with Num Lock off, come without it.
constexpr std::uint32_t kGrey = kEnhancedKey;

// Gives a named key the type of the `want` column, where std::nullopt is the other possible value.
std::optional<Key> Named(KeyCode code) { return NamedKey(code); }

TEST(ConsoleKeyEventsTest, EventsGiveTheKeysOfTheTerminalDecoder) {
  // Several rows differ in one field only, and that field is what they test. Tab and Shift+Tab
  // carry the same virtual key and the same character, so only the Shift bit makes the second give
  // nothing. Ctrl+J and Ctrl+Enter both carry LF and give one key from two virtual keys. Ctrl
  // changes Left, Right, Home and End but is dropped for Up.
  const struct {
    const char* name;
    // Filled in the order virtual key, character, modifier bits. AltGr+Q is {'Q', u'@', right Alt
    // and left Ctrl}: the character wins, so the Ctrl bit must not turn it into Ctrl+Q.
    ConsoleKeyEvent event;
    // std::nullopt means that the event gives no key: a character outside code page 437, a
    // modifier alone, or a virtual key just past the range, such as kVkF12 + 1.
    std::optional<Key> want;
  } kCases[] = {
      // Characters, by the layout's character, in code page 437.
      {"letter", {'A', u'a', 0}, CharKey('a')},
      {"capital", {'A', u'A', kShift}, CharKey('A')},
      {"e acute", {0xDE, u'é', 0}, CharKey(0x82)},
      {"pound sign", {'3', u'£', kShift}, CharKey(0x9C)},
      {"euro has no code", {'E', u'€', kCtrl | kAlt}, std::nullopt},
      {"half of a surrogate pair", {0, char16_t{0xD83D}, 0}, std::nullopt},
      {"AltGr types its character", {'Q', u'@', kRightAltPressed | kCtrl}, CharKey('@')},
      {"Alt and a letter is the letter", {'X', u'x', kAlt}, CharKey('x')},
      {"keypad digit with Num Lock", {0x64, u'4', 0}, CharKey('4')},
      {"keypad plus", {0x6B, u'+', 0}, CharKey('+')},
      // Control characters, as their bytes decode.
      {"Ctrl+C", {'C', u'\x03', kCtrl}, CtrlKey('C')},
      {"Ctrl+Z", {'Z', u'\x1a', kCtrl}, CtrlKey('Z')},
      {"Ctrl+H is Backspace", {'H', u'\x08', kCtrl}, Named(KeyCode::kBackspace)},
      {"Ctrl+I is Tab", {'I', u'\t', kCtrl}, Named(KeyCode::kTab)},
      {"Ctrl+M is Enter", {'M', u'\r', kCtrl}, Named(KeyCode::kEnter)},
      {"Ctrl+J is Ctrl+Enter", {'J', u'\n', kCtrl}, Named(KeyCode::kCtrlEnter)},
      {"Ctrl+[ is Esc", {0xDB, u'\x1b', kCtrl}, Named(KeyCode::kEsc)},
      {"Ctrl+Space gives nothing", {' ', u'\0', kCtrl}, std::nullopt},
      {"Ctrl+backslash gives nothing", {0xDC, u'\x1c', kCtrl}, std::nullopt},
      {"Shift alone", {0x10, u'\0', kShift}, std::nullopt},
      // Keys named by their virtual key.
      {"Enter", {kVkReturn, u'\r', 0}, Named(KeyCode::kEnter)},
      {"keypad Enter", {kVkReturn, u'\r', kGrey}, Named(KeyCode::kEnter)},
      {"Ctrl+Enter", {kVkReturn, u'\n', kCtrl}, Named(KeyCode::kCtrlEnter)},
      {"Backspace", {kVkBack, u'\x08', 0}, Named(KeyCode::kBackspace)},
      {"Ctrl+Backspace", {kVkBack, u'\x7f', kCtrl}, Named(KeyCode::kBackspace)},
      {"Tab", {kVkTab, u'\t', 0}, Named(KeyCode::kTab)},
      {"Shift+Tab gives nothing", {kVkTab, u'\t', kShift}, std::nullopt},
      {"Esc", {kVkEscape, u'\x1b', 0}, Named(KeyCode::kEsc)},
      {"Left", {kVkLeft, 0, kGrey}, Named(KeyCode::kLeft)},
      {"keypad Left, Num Lock off", {kVkLeft, 0, 0}, Named(KeyCode::kLeft)},
      {"Shift+Left is Left", {kVkLeft, 0, kGrey | kShift}, Named(KeyCode::kLeft)},
      {"Alt+Right is Right", {kVkRight, 0, kGrey | kAlt}, Named(KeyCode::kRight)},
      {"Ctrl+Left", {kVkLeft, 0, kGrey | kCtrl}, Named(KeyCode::kCtrlLeft)},
      {"right Ctrl+Right", {kVkRight, 0, kGrey | kRightCtrlPressed}, Named(KeyCode::kCtrlRight)},
      {"Ctrl+Up is Up", {kVkUp, 0, kGrey | kCtrl}, Named(KeyCode::kUp)},
      {"Down", {kVkDown, 0, kGrey}, Named(KeyCode::kDown)},
      {"Home", {kVkHome, 0, kGrey}, Named(KeyCode::kHome)},
      {"Ctrl+Home", {kVkHome, 0, kGrey | kCtrl}, Named(KeyCode::kCtrlHome)},
      {"End", {kVkEnd, 0, kGrey}, Named(KeyCode::kEnd)},
      {"Ctrl+End", {kVkEnd, 0, kGrey | kCtrl}, Named(KeyCode::kCtrlEnd)},
      {"Page Up", {kVkPrior, 0, kGrey}, Named(KeyCode::kPageUp)},
      {"Page Down", {kVkNext, 0, kGrey}, Named(KeyCode::kPageDown)},
      {"Insert", {kVkInsert, 0, kGrey}, Named(KeyCode::kInsert)},
      {"Delete", {kVkDelete, 0, kGrey}, Named(KeyCode::kDelete)},
      {"keypad point with Num Lock off", {kVkDelete, 0, 0}, Named(KeyCode::kDelete)},
      {"F1", {kVkF1, 0, 0}, Key{KeyCode::kFunction, 1}},
      {"F12", {kVkF12, 0, 0}, Key{KeyCode::kFunction, 12}},
      {"F13 gives nothing", {kVkF12 + 1, 0, 0}, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A mismatch does not stop the loop, so one run reports every failing row, each under its
    // name.
    EXPECT_EQ(c.want, KeyOfConsoleEvent(c.event));
  }
}

}  // namespace
}  // namespace common
