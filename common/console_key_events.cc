/*
 * Maps a console key event to a Key in two stages. The virtual key is tried first, so editing,
 * cursor and function keys are settled without looking at the character. What remains goes by its
 * character: control characters pass through the terminal's KeyDecoder, so both inputs agree, and
 * the others are looked up in code page 437.
 */
#include "common/console_key_events.h"

#include "common/cp437.h"

namespace common {
namespace {

bool CtrlHeld(std::uint32_t state) { return (state & (kLeftCtrlPressed | kRightCtrlPressed)) != 0; }

// The keys named by their virtual key, whatever character comes with them.
std::optional<Key> NamedKeyOf(const ConsoleKeyEvent& event, bool& named) {
  // Set before the switch so that a recognised key without a Key, Shift+Tab, still counts as
  // settled; otherwise its character 9 would come back as Tab.
  named = true;
  const bool ctrl = CtrlHeld(event.control_state);
  switch (event.virtual_key) {
    case kVkReturn: return NamedKey(ctrl ? KeyCode::kCtrlEnter : KeyCode::kEnter);
    case kVkBack: return NamedKey(KeyCode::kBackspace);
    case kVkTab:
      // Shift+Tab is the back tab, which the programs do not know.
      if ((event.control_state & kShiftPressed) != 0) return std::nullopt;
      return NamedKey(KeyCode::kTab);
    case kVkEscape: return NamedKey(KeyCode::kEsc);
    case kVkPrior: return NamedKey(KeyCode::kPageUp);
    case kVkNext: return NamedKey(KeyCode::kPageDown);
    case kVkEnd: return NamedKey(ctrl ? KeyCode::kCtrlEnd : KeyCode::kEnd);
    case kVkHome: return NamedKey(ctrl ? KeyCode::kCtrlHome : KeyCode::kHome);
    case kVkLeft: return NamedKey(ctrl ? KeyCode::kCtrlLeft : KeyCode::kLeft);
    case kVkRight: return NamedKey(ctrl ? KeyCode::kCtrlRight : KeyCode::kRight);
    case kVkUp: return NamedKey(KeyCode::kUp);
    case kVkDown: return NamedKey(KeyCode::kDown);
    case kVkInsert: return NamedKey(KeyCode::kInsert);
    case kVkDelete: return NamedKey(KeyCode::kDelete);
    default: break;
  }
  if (event.virtual_key >= kVkF1 && event.virtual_key <= kVkF12) {
    // F12 is 0x7B - 0x70 + 1 = 12.
    return Key{KeyCode::kFunction, static_cast<std::uint8_t>(event.virtual_key - kVkF1 + 1)};
  }
  named = false;
  return std::nullopt;
}

}  // namespace

std::optional<Key> KeyOfConsoleEvent(const ConsoleKeyEvent& event) {
  bool named = false;
  std::optional<Key> key = NamedKeyOf(event, named);
  if (named) return key;
  const char16_t ch = event.character;
  if (ch == 0) return std::nullopt;              // a modifier alone, Ctrl+Space
  if (ch == 27) return NamedKey(KeyCode::kEsc);  // Ctrl+[
  if (ch < 32 || ch == 127) {
    // A control character: the key the terminal's byte for it gives.
    KeyDecoder decoder;
    // A new decoder starts in its ground state, so one byte gives its key at once: 3 becomes
    // Ctrl+C, while 28 to 31 give none. ESC must be caught earlier, since the decoder would hold
    // it as pending.
    const DecodedKeys keys = decoder.Feed(static_cast<std::uint8_t>(ch));
    if (keys.empty()) return std::nullopt;
    return keys[0];
  }
  // Each UTF-16 unit is looked up alone, so a surrogate half finds no code.
  const std::optional<std::uint8_t> code = Cp437FromUnicode(ch);
  if (!code) return std::nullopt;
  return CharKey(*code);
}

}  // namespace common
