#pragma once
// Keys, and the decoder that turns the bytes a terminal sends into keys.
//
// The decoder is a pure state machine: Feed(byte) may complete keys, and
// Expire() turns a pending lone Esc into the Esc key once the reader has seen
// a short pause. It never reads. A sequence it does not know is consumed
// whole and yields no key: it never becomes Esc, which would erase an entry.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <string>

namespace common {

enum class KeyCode {
  kChar,       // a character; `ch` holds its code page 437 byte
  kCtrl,       // Ctrl+letter not named below; `ch` holds 'A' to 'Z'
  kEnter,      // CR (Enter, Ctrl+M)
  kCtrlEnter,  // LF (Ctrl+Enter, Ctrl+J)
  kBackspace,  // DEL (127) or BS (Ctrl+H)
  kTab,        // HT (Ctrl+I)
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
  kFunction,  // F1 to F12; `ch` holds the number
};

struct Key {
  KeyCode code = KeyCode::kChar;
  std::uint8_t ch = 0;
  bool operator==(const Key&) const = default;
};

inline Key CharKey(std::uint8_t ch) { return Key{KeyCode::kChar, ch}; }
inline Key CtrlKey(char letter) { return Key{KeyCode::kCtrl, static_cast<std::uint8_t>(letter)}; }
inline Key NamedKey(KeyCode code) { return Key{code, 0}; }

// The keys that one byte, or one pause, completes: none, one, or up to three
// when an Esc turns out to start no sequence (Esc, then the key of the byte
// after it; Esc '[' then a control byte gives Esc, '[' and that byte's key).
class DecodedKeys {
 public:
  static constexpr std::size_t kCapacity = 3;
  DecodedKeys() = default;
  // One key, or none.
  DecodedKeys(std::optional<Key> key) { Add(key); }  // NOLINT: implicit on purpose
  DecodedKeys(std::initializer_list<Key> keys);
  // Appends `key` when there is one.
  void Add(std::optional<Key> key);
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  const Key& operator[](std::size_t i) const { return keys_[i]; }
  const Key* begin() const { return keys_.data(); }
  const Key* end() const { return keys_.data() + size_; }
  bool operator==(const DecodedKeys& other) const;

 private:
  std::array<Key, kCapacity> keys_{};
  std::size_t size_ = 0;
};

// A readable name such as "Ctrl+C", "Left" or "'a'", for test output.
std::string KeyName(const Key& key);
// Lets GoogleTest print keys by their names.
void PrintTo(const Key& key, std::ostream* os);
void PrintTo(const DecodedKeys& keys, std::ostream* os);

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
//   - The numeric keypad in application mode: ESC O p to ESC O y are '0' to
//     '9', ESC O n '.', ESC O m '-', ESC O k '+', ESC O j '*', ESC O o '/',
//     ESC O X '=' and ESC O M Enter.
//   - Any other complete sequence (bracketed paste markers, mouse or other
//     reports) is consumed and gives no key.
//   - ESC and a further byte that starts no sequence is the Esc key and then
//     that byte's own key: the program has no Alt keys, and a terminal (tmux
//     within its escape time) or a fast typist sends Esc and the next key
//     as one pair, so ESC 2 is Esc, '2' and ESC CR is Esc, Enter. ESC ESC is
//     Esc, with the second ESC pending. ESC [ and ESC O start sequences even
//     when typed by hand; cut by a pause or a control byte before anything
//     else follows they are Esc and '[' or 'O' (and the control byte's key).
//   - 0 (Ctrl+Space) and 28 to 31 (Ctrl+\ ] ^ _) give no key; other control
//     bytes 1 to 26 without a name of their own are kCtrl.
class KeyDecoder {
 public:
  // Takes one byte from the terminal; returns the keys it completes.
  DecodedKeys Feed(std::uint8_t byte);
  // Called when no byte has come for a short while: a lone pending Esc
  // becomes the Esc key, a bare ESC [ or ESC O the Esc key and its second
  // byte's key; a longer unfinished sequence is dropped.
  DecodedKeys Expire();
  // True while bytes of an unfinished key are held.
  bool pending() const;

 private:
  enum class State { kGround, kEsc, kCsi, kSs3, kUtf8 };
  std::optional<Key> FeedGround(std::uint8_t byte);
  DecodedKeys FeedEsc(std::uint8_t byte);
  DecodedKeys FeedSequence(std::uint8_t byte);
  // The keys of a sequence broken off after ESC [ or ESC O and nothing
  // more: typed by hand, not sent by a key. Empty for a longer sequence.
  DecodedKeys BareIntroducer() const;
  std::optional<Key> FeedUtf8(std::uint8_t byte);
  bool StartUtf8(std::uint8_t byte);
  // Ends the sequence in hand; the decoder is back in the ground state.
  void Reset();

  State state_ = State::kGround;
  std::string held_;       // bytes of the unfinished sequence
  bool overlong_ = false;  // held_ hit its limit: the key is unknown
  int utf8_left_ = 0;
  std::uint32_t utf8_value_ = 0;
  std::uint32_t utf8_min_ = 0;  // smallest value of this length (no overlong)
};

}  // namespace common
