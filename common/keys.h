#pragma once
// Keys, and the decoder that turns the bytes a terminal sends into keys.
//
// The decoder is a pure state machine: Feed(byte) may complete a key, and
// Expire() turns a pending lone Esc into the Esc key once the reader has seen
// a short pause. It never reads. A sequence it does not know is consumed
// whole and yields no key: it never becomes Esc, which would erase an entry.

#include <cstdint>
#include <iosfwd>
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
// Lets GoogleTest print keys by their names.
void PrintTo(const Key& key, std::ostream* os);

// Byte sequences understood (xterm, VTE-based terminals, tmux, rxvt and the
// Linux console), besides the plain bytes named in KeyCode:
//   - UTF-8 characters that code page 437 has become kChar; others no key.
//   - ESC [ or ESC O, parameters, final byte: arrows A B C D, Home H, End F,
//     ESC [ n ~ for 1/7 Home, 2 Ins, 3 Del, 4/8 End, 5 PgUp, 6 PgDn, 11-24
//     F1-F12; ESC O P-S and ESC [ [ A-E (Linux console) function keys; the
//     xterm modifier parameter (ESC [ 1 ; 5 D) with Ctrl gives Ctrl+Left,
//     Ctrl+Right, Ctrl+Home and Ctrl+End; rxvt's ESC O c / ESC O d and
//     ESC [ n ^ do the same; ESC [ 5 D / ESC [ 5 C (old xterm) too. xterm's
//     modifyOtherKeys (ESC [ 27 ; mod ; code ~) and the CSI u form give the
//     key of `code` (13 with Ctrl is Ctrl+Enter).
//   - Any other complete sequence (bracketed paste markers, mouse or other
//     reports) is consumed and gives no key.
//   - ESC and a further byte that starts no sequence (Alt+x) is consumed and
//     gives no key: the program has no Alt keys. ESC ESC is Esc, with the
//     second ESC pending.
//   - 0 (Ctrl+Space) and 28 to 31 (Ctrl+\ ] ^ _) give no key; other control
//     bytes 1 to 26 without a name of their own are kCtrl.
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
  std::optional<Key> FeedGround(std::uint8_t byte);
  std::optional<Key> FeedEsc(std::uint8_t byte);
  std::optional<Key> FeedSequence(std::uint8_t byte);
  std::optional<Key> FeedUtf8(std::uint8_t byte);
  bool StartUtf8(std::uint8_t byte);
  // Ends the sequence in hand; the decoder is back in the ground state.
  void Reset();

  State state_ = State::kGround;
  std::string held_;          // bytes of the unfinished sequence
  bool overlong_ = false;     // held_ hit its limit: the key is unknown
  int utf8_left_ = 0;
  std::uint32_t utf8_value_ = 0;
  std::uint32_t utf8_min_ = 0;  // smallest value of this length (no overlong)
  bool utf8_after_esc_ = false;  // Alt+character: consumed, no key
};

}  // namespace common
