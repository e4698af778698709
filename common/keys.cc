#include "common/keys.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <string_view>

#include "common/cp437.h"

namespace common {
namespace {

constexpr std::uint8_t kEscByte = 0x1B;
// Longest parameter text kept; longer sequences are still consumed whole.
constexpr std::size_t kMaxHeld = 16;

// The key of a control byte 0 to 31 or 127 (ESC excepted).
std::optional<Key> ControlKey(std::uint8_t byte) {
  switch (byte) {
    case '\r': return NamedKey(KeyCode::kEnter);
    case '\n': return NamedKey(KeyCode::kCtrlEnter);
    case '\t': return NamedKey(KeyCode::kTab);
    case 0x08:
    case 0x7F: return NamedKey(KeyCode::kBackspace);
    default: break;
  }
  if (byte >= 0x01 && byte <= 0x1A) {
    return CtrlKey(static_cast<char>('A' + byte - 1));
  }
  return std::nullopt;  // 0 and 28 to 31: no key of the entry
}

// Up to four numeric parameters of "1;5" and the like; missing ones are 0.
struct Params {
  std::array<int, 4> value{};
  int count = 0;
  bool plain = true;  // digits and ';' only (no private marker or other)
};

Params ParseParams(std::string_view text) {
  Params p;
  if (text.empty()) return p;
  p.count = 1;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      int& v = p.value[static_cast<std::size_t>(p.count - 1)];
      if (v < 100000) v = v * 10 + (c - '0');
    } else if (c == ';') {
      if (p.count == static_cast<int>(p.value.size())) return Params{{}, 0, false};
      ++p.count;
    } else {
      p.plain = false;
    }
  }
  return p;
}

// xterm's modifier parameter is 1 + (Shift 1, Alt 2, Ctrl 4).
bool HasCtrl(int modifier) { return modifier > 1 && ((modifier - 1) & 4) != 0; }

Key Pick(bool ctrl, KeyCode with_ctrl, KeyCode without) {
  return NamedKey(ctrl ? with_ctrl : without);
}

Key FunctionKey(int number) { return Key{KeyCode::kFunction, static_cast<std::uint8_t>(number)}; }

// The keys of cursor-key finals, shared by ESC [ and ESC O.
std::optional<Key> CursorKey(std::uint8_t final_byte, bool ctrl) {
  switch (final_byte) {
    case 'A': return NamedKey(KeyCode::kUp);
    case 'B': return NamedKey(KeyCode::kDown);
    case 'C': return Pick(ctrl, KeyCode::kCtrlRight, KeyCode::kRight);
    case 'D': return Pick(ctrl, KeyCode::kCtrlLeft, KeyCode::kLeft);
    case 'H': return Pick(ctrl, KeyCode::kCtrlHome, KeyCode::kHome);
    case 'F': return Pick(ctrl, KeyCode::kCtrlEnd, KeyCode::kEnd);
    default: return std::nullopt;
  }
}

// ESC [ code ~ (VT220 editing and function keys).
std::optional<Key> TildeKey(int code, bool ctrl) {
  switch (code) {
    case 1:
    case 7: return Pick(ctrl, KeyCode::kCtrlHome, KeyCode::kHome);
    case 4:
    case 8: return Pick(ctrl, KeyCode::kCtrlEnd, KeyCode::kEnd);
    case 2: return NamedKey(KeyCode::kInsert);
    case 3: return NamedKey(KeyCode::kDelete);
    case 5: return NamedKey(KeyCode::kPageUp);
    case 6: return NamedKey(KeyCode::kPageDown);
    default: break;
  }
  // F1-F5 are 11-15, F6-F10 17-21, F11 and F12 23 and 24 (gaps on purpose).
  if (code >= 11 && code <= 15) return FunctionKey(code - 10);
  if (code >= 17 && code <= 21) return FunctionKey(code - 11);
  if (code == 23 || code == 24) return FunctionKey(code - 12);
  return std::nullopt;  // 200/201 (paste markers) and the unknown
}

// A key reported as its character code and modifier: xterm's
// modifyOtherKeys (ESC [ 27 ; mod ; code ~) and CSI u (ESC [ code ; mod u).
std::optional<Key> ModifiedKey(int code, int modifier) {
  const bool ctrl = HasCtrl(modifier);
  if (code == '\r') return Pick(ctrl, KeyCode::kCtrlEnter, KeyCode::kEnter);
  if (code == '\t') return NamedKey(KeyCode::kTab);
  if (code == 0x1B) return NamedKey(KeyCode::kEsc);
  if (code == 0x7F || code == 0x08) return NamedKey(KeyCode::kBackspace);
  if (ctrl) {
    // Ctrl+letter as the control byte would have it: Ctrl+M is Enter.
    const bool letter = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
    if (!letter) return std::nullopt;
    return ControlKey(static_cast<std::uint8_t>(code & 0x1F));
  }
  if (code < 0 || code > 0x10FFFF) return std::nullopt;
  const auto ch = Cp437FromUnicode(static_cast<char32_t>(code));
  if (!ch) return std::nullopt;
  return CharKey(*ch);
}

// ESC [ params final.
std::optional<Key> CsiKey(std::string_view text, std::uint8_t final_byte) {
  const Params p = ParseParams(text);
  if (!p.plain) return std::nullopt;  // reports, mouse, private forms
  switch (final_byte) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'F': {
      // ESC [ 1 ; 5 D (xterm), and the older ESC [ 5 D.
      const int modifier = p.count >= 2 ? p.value[1] : p.value[0];
      return CursorKey(final_byte, HasCtrl(modifier));
    }
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      // ESC [ 1 ; mod P is a modified F1. A late cursor position report
      // (ESC [ row ; col R) is no key, except for row 1.
      if (p.count > 0 && p.value[0] != 1) return std::nullopt;
      return FunctionKey(final_byte - 'P' + 1);
    case '~':
    case '$':
    case '^':
    case '@': {
      if (p.value[0] == 27 && p.count >= 3) return ModifiedKey(p.value[2], p.value[1]);
      // rxvt marks Ctrl with '^' (and Ctrl+Shift with '@'), Shift with '$'.
      const bool ctrl =
          final_byte == '^' || final_byte == '@' || (p.count >= 2 && HasCtrl(p.value[1]));
      return TildeKey(p.value[0], ctrl);
    }
    case 'u': return ModifiedKey(p.value[0], p.count >= 2 ? p.value[1] : 1);
    default: return std::nullopt;
  }
}

// The numeric keypad in application mode (DECKPAM) types its character:
// ESC O p to y are 0 to 9, and the operators sit on j to o and X.
Key KeypadKey(std::uint8_t final_byte) {
  if (final_byte == 'X') return CharKey('=');
  // 'j' + n is the byte '*' + n: * + , - . / and the digits follow in both.
  return CharKey(static_cast<std::uint8_t>('*' + (final_byte - 'j')));
}

// ESC O params final.
std::optional<Key> Ss3Key(std::string_view text, std::uint8_t final_byte) {
  const Params p = ParseParams(text);
  if (!p.plain) return std::nullopt;
  const int modifier = p.count >= 2 ? p.value[1] : p.value[0];
  switch (final_byte) {
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return FunctionKey(final_byte - 'P' + 1);
    case 'M': return NamedKey(KeyCode::kEnter);  // keypad Enter
    case 'j':
    case 'k':
    case 'l':
    case 'm':
    case 'n':
    case 'o':
    case 'p':
    case 'q':
    case 'r':
    case 's':
    case 't':
    case 'u':
    case 'v':
    case 'w':
    case 'x':
    case 'y':
    case 'X': return KeypadKey(final_byte);
    // rxvt's Ctrl+arrows.
    case 'a': return NamedKey(KeyCode::kUp);
    case 'b': return NamedKey(KeyCode::kDown);
    case 'c': return NamedKey(KeyCode::kCtrlRight);
    case 'd': return NamedKey(KeyCode::kCtrlLeft);
    default: return CursorKey(final_byte, HasCtrl(modifier));
  }
}

// ESC [ [ letter: the Linux console's F1 to F5.
std::optional<Key> LinuxFunctionKey(std::uint8_t letter) {
  if (letter >= 'A' && letter <= 'E') return FunctionKey(letter - 'A' + 1);
  return std::nullopt;
}

}  // namespace

DecodedKeys::DecodedKeys(std::initializer_list<Key> keys) {
  for (const Key& key : keys) Add(key);
}

void DecodedKeys::Add(std::optional<Key> key) {
  if (key && size_ < kCapacity) keys_[size_++] = *key;
}

bool DecodedKeys::operator==(const DecodedKeys& other) const {
  return std::equal(begin(), end(), other.begin(), other.end());
}

DecodedKeys KeyDecoder::Feed(std::uint8_t byte) {
  switch (state_) {
    case State::kGround: return {FeedGround(byte)};
    case State::kEsc: return FeedEsc(byte);
    case State::kCsi:
    case State::kSs3: return FeedSequence(byte);
    case State::kUtf8: return {FeedUtf8(byte)};
  }
  return {};
}

DecodedKeys KeyDecoder::Expire() {
  DecodedKeys keys =
      state_ == State::kEsc ? DecodedKeys{NamedKey(KeyCode::kEsc)} : BareIntroducer();
  Reset();
  return keys;
}

bool KeyDecoder::pending() const { return state_ != State::kGround; }

DecodedKeys KeyDecoder::BareIntroducer() const {
  if (!held_.empty() || overlong_) return {};
  if (state_ == State::kCsi) return {NamedKey(KeyCode::kEsc), CharKey('[')};
  if (state_ == State::kSs3) return {NamedKey(KeyCode::kEsc), CharKey('O')};
  return {};
}

void KeyDecoder::Reset() {
  state_ = State::kGround;
  held_.clear();
  overlong_ = false;
  utf8_left_ = 0;
}

std::optional<Key> KeyDecoder::FeedGround(std::uint8_t byte) {
  if (byte == kEscByte) {
    state_ = State::kEsc;
    return std::nullopt;
  }
  if (byte >= 0x20 && byte < 0x7F) return CharKey(byte);
  if (byte < 0x20 || byte == 0x7F) return ControlKey(byte);
  StartUtf8(byte);
  return std::nullopt;  // a stray continuation or invalid byte: no key
}

DecodedKeys KeyDecoder::FeedEsc(std::uint8_t byte) {
  switch (byte) {
    case '[':
      state_ = State::kCsi;
      held_.clear();
      return {};
    case 'O':
      state_ = State::kSs3;
      held_.clear();
      return {};
    case kEscByte:
      // Esc pressed twice: the first is complete, the second may start a
      // sequence.
      return {NamedKey(KeyCode::kEsc)};
    default: break;
  }
  // No Alt keys: the Esc was typed on its own, and the byte after it is a
  // key of its own too (a multi-byte character included).
  Reset();
  DecodedKeys keys{NamedKey(KeyCode::kEsc)};
  keys.Add(FeedGround(byte));
  return keys;
}

DecodedKeys KeyDecoder::FeedSequence(std::uint8_t byte) {
  const bool csi = state_ == State::kCsi;
  if (csi && held_ == "[" && byte >= 0x20 && byte < 0x7F) {
    // ESC [ [ letter: the third byte ends it whatever it is.
    Reset();
    return {LinuxFunctionKey(byte)};
  }
  if (csi && held_.empty() && byte == '[') {
    held_.push_back('[');
    return {};
  }
  // rxvt ends Shift+key sequences with '$', which ECMA-48 counts among the
  // intermediates; no key sequence has a real intermediate byte.
  const bool is_final = (byte >= 0x40 && byte <= 0x7E) || byte == '$';
  if (is_final) {
    std::optional<Key> key;
    if (!overlong_) key = csi ? CsiKey(held_, byte) : Ss3Key(held_, byte);
    Reset();
    return {key};
  }
  if (byte >= 0x20 && byte <= 0x3F) {
    if (held_.size() < kMaxHeld) {
      held_.push_back(static_cast<char>(byte));
    } else {
      overlong_ = true;
    }
    return {};
  }
  // A control or non-ASCII byte cannot be part of a sequence: the sequence
  // is broken off and the byte counts on its own. A bare ESC [ or ESC O was
  // typed; a longer sequence is dropped.
  DecodedKeys keys = BareIntroducer();
  Reset();
  keys.Add(FeedGround(byte));
  return keys;
}

bool KeyDecoder::StartUtf8(std::uint8_t byte) {
  if (byte >= 0xC2 && byte <= 0xDF) {
    utf8_left_ = 1;
    utf8_value_ = byte & 0x1Fu;
    utf8_min_ = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    utf8_left_ = 2;
    utf8_value_ = byte & 0x0Fu;
    utf8_min_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    utf8_left_ = 3;
    utf8_value_ = byte & 0x07u;
    utf8_min_ = 0x10000;
  } else {
    return false;
  }
  state_ = State::kUtf8;
  return true;
}

std::optional<Key> KeyDecoder::FeedUtf8(std::uint8_t byte) {
  if ((byte & 0xC0) != 0x80) {
    // The character was cut short: drop it and take the byte afresh.
    Reset();
    return FeedGround(byte);
  }
  utf8_value_ = (utf8_value_ << 6) | (byte & 0x3Fu);
  if (--utf8_left_ > 0) return std::nullopt;
  const std::uint32_t value = utf8_value_;
  const bool valid =
      value >= utf8_min_ && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
  Reset();
  if (!valid) return std::nullopt;
  const auto ch = Cp437FromUnicode(static_cast<char32_t>(value));
  if (!ch) return std::nullopt;
  return CharKey(*ch);
}

std::string KeyName(const Key& key) {
  static constexpr const char* kHex = "0123456789ABCDEF";
  switch (key.code) {
    case KeyCode::kChar:
      if (key.ch >= 0x20 && key.ch < 0x7F) {
        return std::string("'") + static_cast<char>(key.ch) + "'";
      }
      return std::string("char 0x") + kHex[key.ch >> 4] + kHex[key.ch & 15];
    case KeyCode::kCtrl: return std::string("Ctrl+") + static_cast<char>(key.ch);
    case KeyCode::kEnter: return "Enter";
    case KeyCode::kCtrlEnter: return "Ctrl+Enter";
    case KeyCode::kBackspace: return "Backspace";
    case KeyCode::kTab: return "Tab";
    case KeyCode::kEsc: return "Esc";
    case KeyCode::kInsert: return "Ins";
    case KeyCode::kDelete: return "Del";
    case KeyCode::kHome: return "Home";
    case KeyCode::kEnd: return "End";
    case KeyCode::kLeft: return "Left";
    case KeyCode::kRight: return "Right";
    case KeyCode::kUp: return "Up";
    case KeyCode::kDown: return "Down";
    case KeyCode::kCtrlLeft: return "Ctrl+Left";
    case KeyCode::kCtrlRight: return "Ctrl+Right";
    case KeyCode::kCtrlEnd: return "Ctrl+End";
    case KeyCode::kCtrlHome: return "Ctrl+Home";
    case KeyCode::kPageUp: return "PgUp";
    case KeyCode::kPageDown: return "PgDn";
    case KeyCode::kFunction: {
      std::string name = "F";
      name.append(std::to_string(key.ch));
      return name;
    }
  }
  return "key?";
}

void PrintTo(const Key& key, std::ostream* os) { *os << KeyName(key); }

void PrintTo(const DecodedKeys& keys, std::ostream* os) {
  *os << "{";
  for (std::size_t i = 0; i < keys.size(); ++i) *os << (i > 0 ? ", " : "") << KeyName(keys[i]);
  *os << "}";
}

}  // namespace common
