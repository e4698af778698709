#pragma once
// The keys of a console that reports key events (the Windows console's
// ReadConsoleInputW): a virtual key code, the character the keyboard layout
// made of it and the state of the control keys, turned into the same Key
// values that the byte decoder (common/keys.h) gives for the same key typed
// in a terminal. Pure: the numbers are the console's own, spelled out here,
// so the mapping is built and tested on every platform.

#include <cstdint>
#include <optional>

#include "common/keys.h"

namespace common {

// The control key state of a key event (dwControlKeyState).
inline constexpr std::uint32_t kRightAltPressed = 0x0001;
inline constexpr std::uint32_t kLeftAltPressed = 0x0002;
inline constexpr std::uint32_t kRightCtrlPressed = 0x0004;
inline constexpr std::uint32_t kLeftCtrlPressed = 0x0008;
inline constexpr std::uint32_t kShiftPressed = 0x0010;
inline constexpr std::uint32_t kEnhancedKey = 0x0100;

// Virtual key codes (wVirtualKeyCode) that have a key of their own.
enum VirtualKey : std::uint16_t {
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkReturn = 0x0D,
  kVkEscape = 0x1B,
  kVkPrior = 0x21,
  kVkNext = 0x22,
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  kVkF1 = 0x70,
  kVkF12 = 0x7B,
};

struct ConsoleKeyEvent {
  std::uint16_t virtual_key = 0;
  char16_t character = 0;  // UTF-16 unit; 0 when the key makes none
  std::uint32_t control_state = 0;
};

// The key a key-down event stands for; nullopt for a key that gives none
// (Shift, Ctrl or Alt alone, Shift+Tab, a character code page 437 lacks,
// Ctrl+Space and Ctrl+\ ] ^ _). As in a terminal: Shift and Alt on the
// cursor keys are dropped, Ctrl+Up/Down are Up/Down, Ctrl+Left/Right/Home/
// End have keys of their own, Ctrl+Enter is kCtrlEnter, Ctrl+H is
// Backspace, Ctrl+I Tab and Ctrl+letter kCtrl. Alt with a character gives
// the character: the programs have no Alt keys, and a console tells Alt
// apart from a typed Esc (AltGr, which the console reports as Ctrl+Alt,
// types its character as well).
std::optional<Key> KeyOfConsoleEvent(const ConsoleKeyEvent& event);

}  // namespace common
