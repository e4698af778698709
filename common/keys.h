#pragma once
// Keys, and the decoder that turns the bytes a terminal sends into keys.
//
// The decoder is a pure state machine: Feed(byte) may complete a key, and
// Expire() turns a pending lone Esc into the Esc key once the reader has seen
// a short pause. It never reads. A sequence it does not know is consumed
// whole and yields no key: it never becomes Esc, which would erase an entry.

#include <cstdint>
#include <optional>
#include <string>

namespace common {

enum class KeyCode {
  kChar,        // a character; `ch` holds its code page 437 byte
  kCtrl,        // Ctrl+letter not named below; `ch` holds 'A' to 'Z'
  kEnter,       // CR (Enter, Ctrl+M)
  kCtrlEnter,   // LF (Ctrl+Enter, Ctrl+J)
  kBackspace,   // DEL (127) or BS (Ctrl+H)
  kTab,         // HT (Ctrl+I)
  kEsc,
  kInsert,
  kDelete,
  kHome,
  kEnd,
  kLeft,
  kRight,
  kUp,
  kDown,
  kCtrlLeft,
  kCtrlRight,
  kCtrlEnd,
  kCtrlHome,
  kPageUp,
  kPageDown,
  kFunction,    // F1 to F12; `ch` holds the number
};

struct Key {
  KeyCode code = KeyCode::kChar;
  std::uint8_t ch = 0;
  bool operator==(const Key&) const = default;
};

inline Key CharKey(std::uint8_t ch) { return Key{KeyCode::kChar, ch}; }
inline Key CtrlKey(char letter) {
  return Key{KeyCode::kCtrl, static_cast<std::uint8_t>(letter)};
}
inline Key NamedKey(KeyCode code) { return Key{code, 0}; }

// A readable name such as "Ctrl+C", "Left" or "'a'", for test output.
std::string KeyName(const Key& key);

class KeyDecoder {
 public:
  // Takes one byte from the terminal; returns a key when one is complete.
  std::optional<Key> Feed(std::uint8_t byte);
  // Called when no byte has come for a short while: a lone pending Esc
  // becomes the Esc key; an unfinished sequence is dropped.
  std::optional<Key> Expire();
  // True while bytes of an unfinished key are held.
  bool pending() const;

 private:
  enum class State { kGround, kEsc, kCsi, kSs3, kUtf8 };
  State state_ = State::kGround;
  std::string held_;          // bytes of the unfinished sequence
  int utf8_left_ = 0;
  std::uint32_t utf8_value_ = 0;
};

}  // namespace common
