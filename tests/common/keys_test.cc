#include "common/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace common {
namespace {

using Keys = std::vector<Key>;

#define ESC "\x1b"
#define CSI "\x1b["
#define SS3 "\x1bO"

void Append(Keys& keys, const DecodedKeys& decoded) {
  keys.insert(keys.end(), decoded.begin(), decoded.end());
}

// Feeds every byte; collects the keys completed on the way.
Keys FeedAll(KeyDecoder& decoder, std::string_view bytes) {
  Keys keys;
  for (char c : bytes) Append(keys, decoder.Feed(static_cast<std::uint8_t>(c)));
  return keys;
}

// The keys of `bytes` arriving in one read, followed by the pause that
// expires a pending Esc when `expired`.
Keys Decode(KeyDecoder& decoder, std::string_view bytes, bool expired) {
  Keys keys = FeedAll(decoder, bytes);
  if (expired) Append(keys, decoder.Expire());
  EXPECT_FALSE(decoder.pending()) << "bytes left held";
  return keys;
}

Keys Decode(std::string_view bytes, bool expired = false) {
  KeyDecoder decoder;
  return Decode(decoder, bytes, expired);
}

Key Named(KeyCode code) { return NamedKey(code); }
Key F(int n) { return Key{KeyCode::kFunction, static_cast<std::uint8_t>(n)}; }

constexpr bool kExpired = true;  // the Esc timeout ran out after the bytes

// Each row: bytes that arrive in one read, whether the pause came after
// them, and the keys they give.
const struct Case {
  const char* name;
  std::string_view bytes;
  Keys want;
  bool expired = false;
} kSequences[] = {
    // Characters.
    {"letter", "a", {CharKey('a')}},
    {"space", " ", {CharKey(' ')}},
    {"tilde", "~", {CharKey('~')}},
    {"e acute", "é", {CharKey(0x82)}},
    {"double horizontal", "═", {CharKey(205)}},
    {"double top-left", "╔", {CharKey(201)}},
    {"smiley", "☺", {CharKey(0x01)}},
    {"house", "⌂", {CharKey(0x7F)}},
    {"no-break space", "\xC2\xA0", {CharKey(0xFF)}},
    {"beta as sharp s", "β", {CharKey(0xE1)}},
    {"euro has no code", "€", {}},
    {"emoji has no code", "😀", {}},
    // Control bytes.
    {"CR", "\r", {Named(KeyCode::kEnter)}},
    {"LF", "\n", {Named(KeyCode::kCtrlEnter)}},
    {"DEL", "\x7f", {Named(KeyCode::kBackspace)}},
    {"BS", "\x08", {Named(KeyCode::kBackspace)}},
    {"HT", "\t", {Named(KeyCode::kTab)}},
    {"Ctrl+A", "\x01", {CtrlKey('A')}},
    {"Ctrl+C", "\x03", {CtrlKey('C')}},
    {"Ctrl+K", "\x0b", {CtrlKey('K')}},
    {"Ctrl+R", "\x12", {CtrlKey('R')}},
    {"Ctrl+Z", "\x1a", {CtrlKey('Z')}},
    {"Ctrl+Space", std::string_view("\0", 1), {}},
    {"Ctrl+Backslash", "\x1c", {}},
    {"Ctrl+Underscore", "\x1f", {}},
    // Arrows, normal and application cursor mode.
    {"Up", CSI "A", {Named(KeyCode::kUp)}},
    {"Down", CSI "B", {Named(KeyCode::kDown)}},
    {"Right", CSI "C", {Named(KeyCode::kRight)}},
    {"Left", CSI "D", {Named(KeyCode::kLeft)}},
    {"app Up", SS3 "A", {Named(KeyCode::kUp)}},
    {"app Left", SS3 "D", {Named(KeyCode::kLeft)}},
    {"Shift+Left", CSI "1;2D", {Named(KeyCode::kLeft)}},
    {"Alt+Right", CSI "1;3C", {Named(KeyCode::kRight)}},
    {"Ctrl+Up", CSI "1;5A", {Named(KeyCode::kUp)}},
    // Home and End in their many forms.
    {"Home xterm", CSI "H", {Named(KeyCode::kHome)}},
    {"Home vt220", CSI "1~", {Named(KeyCode::kHome)}},
    {"Home rxvt", CSI "7~", {Named(KeyCode::kHome)}},
    {"Home app", SS3 "H", {Named(KeyCode::kHome)}},
    {"End xterm", CSI "F", {Named(KeyCode::kEnd)}},
    {"End vt220", CSI "4~", {Named(KeyCode::kEnd)}},
    {"End rxvt", CSI "8~", {Named(KeyCode::kEnd)}},
    {"End app", SS3 "F", {Named(KeyCode::kEnd)}},
    {"Ins", CSI "2~", {Named(KeyCode::kInsert)}},
    {"Del", CSI "3~", {Named(KeyCode::kDelete)}},
    {"PgUp", CSI "5~", {Named(KeyCode::kPageUp)}},
    {"PgDn", CSI "6~", {Named(KeyCode::kPageDown)}},
    {"Shift+Del rxvt", CSI "3$", {Named(KeyCode::kDelete)}},
    // Ctrl with the word and erase keys.
    {"Ctrl+Left xterm", CSI "1;5D", {Named(KeyCode::kCtrlLeft)}},
    {"Ctrl+Right xterm", CSI "1;5C", {Named(KeyCode::kCtrlRight)}},
    {"Ctrl+Shift+Left", CSI "1;6D", {Named(KeyCode::kCtrlLeft)}},
    {"Ctrl+Left rxvt", SS3 "d", {Named(KeyCode::kCtrlLeft)}},
    {"Ctrl+Right rxvt", SS3 "c", {Named(KeyCode::kCtrlRight)}},
    {"Ctrl+Left old xterm", CSI "5D", {Named(KeyCode::kCtrlLeft)}},
    {"Ctrl+Right old xterm", CSI "5C", {Named(KeyCode::kCtrlRight)}},
    {"Ctrl+Left app old", SS3 "5D", {Named(KeyCode::kCtrlLeft)}},
    {"Ctrl+End xterm", CSI "1;5F", {Named(KeyCode::kCtrlEnd)}},
    {"Ctrl+End vt220", CSI "4;5~", {Named(KeyCode::kCtrlEnd)}},
    {"Ctrl+End rxvt", CSI "8^", {Named(KeyCode::kCtrlEnd)}},
    {"Ctrl+Home xterm", CSI "1;5H", {Named(KeyCode::kCtrlHome)}},
    {"Ctrl+Home vt220", CSI "1;5~", {Named(KeyCode::kCtrlHome)}},
    {"Ctrl+Home rxvt", CSI "7^", {Named(KeyCode::kCtrlHome)}},
    // Function keys.
    {"F1 ss3", SS3 "P", {F(1)}},
    {"F4 ss3", SS3 "S", {F(4)}},
    {"F1 vt220", CSI "11~", {F(1)}},
    {"F5", CSI "15~", {F(5)}},
    {"F6 after the gap", CSI "17~", {F(6)}},
    {"F10", CSI "21~", {F(10)}},
    {"F11 after the gap", CSI "23~", {F(11)}},
    {"F12", CSI "24~", {F(12)}},
    {"Ctrl+F1 xterm", CSI "1;5P", {F(1)}},
    {"F1 Linux console", CSI "[A", {F(1)}},
    {"F5 Linux console", CSI "[E", {F(5)}},
    // Keys reported with their modifiers.
    {"Ctrl+Enter modifyOtherKeys", CSI "27;5;13~", {Named(KeyCode::kCtrlEnter)}},
    {"Shift+Enter modifyOtherKeys", CSI "27;2;13~", {Named(KeyCode::kEnter)}},
    {"Ctrl+Enter CSI u", CSI "13;5u", {Named(KeyCode::kCtrlEnter)}},
    {"Ctrl+C CSI u", CSI "99;5u", {CtrlKey('C')}},
    {"Ctrl+M CSI u is Enter", CSI "109;5u", {Named(KeyCode::kEnter)}},
    {"Shift+a CSI u", CSI "65;2u", {CharKey('A')}},
    // The numeric keypad in application mode types its characters.
    {"keypad 0", SS3 "p", {CharKey('0')}},
    {"keypad 1", SS3 "q", {CharKey('1')}},
    {"keypad 2", SS3 "r", {CharKey('2')}},
    {"keypad 3", SS3 "s", {CharKey('3')}},
    {"keypad 4", SS3 "t", {CharKey('4')}},
    {"keypad 5", SS3 "u", {CharKey('5')}},
    {"keypad 6", SS3 "v", {CharKey('6')}},
    {"keypad 7", SS3 "w", {CharKey('7')}},
    {"keypad 8", SS3 "x", {CharKey('8')}},
    {"keypad 9", SS3 "y", {CharKey('9')}},
    {"keypad point", SS3 "n", {CharKey('.')}},
    {"keypad minus", SS3 "m", {CharKey('-')}},
    {"keypad plus", SS3 "k", {CharKey('+')}},
    {"keypad times", SS3 "j", {CharKey('*')}},
    {"keypad divide", SS3 "o", {CharKey('/')}},
    {"keypad comma", SS3 "l", {CharKey(',')}},
    {"keypad equals", SS3 "X", {CharKey('=')}},
    {"keypad Enter", SS3 "M", {Named(KeyCode::kEnter)}},
    {"keypad number typed",
     SS3 "q" SS3 "n" SS3 "u" SS3 "M",
     {CharKey('1'), CharKey('.'), CharKey('5'), Named(KeyCode::kEnter)}},
    // An Esc followed at once by a byte that starts no sequence: the Esc
    // key, then that byte's own key (no Alt keys; nothing typed is lost).
    {"Esc then 2", ESC "2", {Named(KeyCode::kEsc), CharKey('2')}},
    {"Esc then Enter", ESC "\r", {Named(KeyCode::kEsc), Named(KeyCode::kEnter)}},
    {"Esc then Backspace", ESC "\x7f", {Named(KeyCode::kEsc), Named(KeyCode::kBackspace)}},
    {"Esc then x", ESC "x", {Named(KeyCode::kEsc), CharKey('x')}},
    {"Esc then Ctrl+C", ESC "\x03", {Named(KeyCode::kEsc), CtrlKey('C')}},
    {"Esc then e acute", ESC "é", {Named(KeyCode::kEsc), CharKey(0x82)}},
    {"Esc then Ctrl+Space", std::string_view(ESC "\0", 2), {Named(KeyCode::kEsc)}},
    {"Esc then a cut character",
     ESC "\xc3"
         "A",
     {Named(KeyCode::kEsc), CharKey('A')}},
    {"Esc then 2 then Esc",
     ESC "2" ESC,
     {Named(KeyCode::kEsc), CharKey('2'), Named(KeyCode::kEsc)},
     kExpired},
    // A lone Esc, and the bytes that still start sequences, at the end of
    // a read: a sequence until the pause says it was typed.
    {"lone Esc", ESC, {Named(KeyCode::kEsc)}, kExpired},
    {"Esc twice", ESC ESC, {Named(KeyCode::kEsc), Named(KeyCode::kEsc)}, kExpired},
    {"Esc then [", CSI, {Named(KeyCode::kEsc), CharKey('[')}, kExpired},
    {"Esc then O", SS3, {Named(KeyCode::kEsc), CharKey('O')}, kExpired},
    {"Esc then [ then Enter",
     CSI "\r",
     {Named(KeyCode::kEsc), CharKey('['), Named(KeyCode::kEnter)}},
    {"Esc then O then Esc",
     SS3 ESC,
     {Named(KeyCode::kEsc), CharKey('O'), Named(KeyCode::kEsc)},
     kExpired},
    // Consumed whole, no key: never Esc, never the bytes as characters.
    {"unknown tilde", CSI "99~", {}},
    {"back tab", CSI "Z", {}},
    {"device attributes report", CSI "?1;2c", {}},
    {"mouse report", CSI "<0;10;5M", {}},
    {"late cursor position report", CSI "12;40R", {}},
    {"paste markers", CSI "200~hi" CSI "201~", {CharKey('h'), CharKey('i')}},
    {"unknown Linux console", CSI "[Z", {}},
    {"unknown ss3", SS3 "z", {}},
    {"long parameters", CSI "1;2;3;4;5;6;7;8;9;10;11;12;13;14;15x", {}},
    // Broken input.
    {"stray continuation byte", "\xa9", {}},
    {"invalid byte", "\xff", {}},
    {"overlong slash", "\xc0\xaf", {}},
    {"overlong three-byte", "\xe0\x80\xaf", {}},
    {"surrogate", "\xed\xa0\x80", {}},
    {"cut character then letter",
     "\xc3"
     "A",
     {CharKey('A')}},
    {"cut character then arrow", "\xe2\x95" CSI "D", {Named(KeyCode::kLeft)}},
    {"sequence cut by CR", CSI "1\r", {Named(KeyCode::kEnter)}},
    {"sequence cut by another", CSI "1" CSI "D", {Named(KeyCode::kLeft)}},
    {"Linux console cut by CR", CSI "[\r", {Named(KeyCode::kEnter)}},
};

TEST(KeyDecoderTest, NamedSequences) {
  for (const Case& c : kSequences) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.want, Decode(c.bytes, c.expired));
  }
}

TEST(KeyDecoderTest, SequencesBackToBackKeepNoState) {
  // All cases through one decoder, each followed by a letter: a key that
  // leaked state into the next would change the letter or swallow it.
  KeyDecoder decoder;
  for (const Case& c : kSequences) {
    SCOPED_TRACE(c.name);
    Keys want = c.want;
    want.push_back(CharKey('z'));
    Keys got = Decode(decoder, c.bytes, c.expired);
    Append(got, decoder.Feed('z'));
    EXPECT_EQ(want, got);
  }
}

TEST(KeyDecoderTest, PauseAfterACompleteKeyChangesNothing) {
  for (const Case& c : kSequences) {
    if (c.expired) continue;
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    EXPECT_EQ(c.want, FeedAll(decoder, c.bytes));
    EXPECT_EQ(DecodedKeys(), decoder.Expire());
  }
}

TEST(KeyDecoderTest, EscWaitsForWhatFollows) {
  // Until the next byte or the pause, an Esc may still start a sequence.
  for (std::string_view start : {ESC, CSI, SS3}) {
    KeyDecoder decoder;
    EXPECT_EQ(Keys{}, FeedAll(decoder, start));
    EXPECT_TRUE(decoder.pending());
  }
  // The second Esc may also start a sequence (Alt+Left in some terminals).
  EXPECT_EQ((Keys{Named(KeyCode::kEsc), Named(KeyCode::kLeft)}), Decode(ESC ESC "[D"));
}

TEST(KeyDecoderTest, PauseInsideASequenceDropsIt) {
  const struct {
    const char* name;
    std::string_view before, after;
    Keys want;
  } kSplits[] = {
      {"inside parameters", CSI "1;5", "D", {CharKey('D')}},
      {"Linux console", CSI "[", "A", {CharKey('A')}},
      {"inside a character", "\xe2\x95", "\x90", {}},
      {"then a whole key", CSI "1", CSI "C", {Named(KeyCode::kRight)}},
  };
  for (const auto& c : kSplits) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    EXPECT_EQ(Keys{}, FeedAll(decoder, c.before));
    EXPECT_TRUE(decoder.pending());
    EXPECT_EQ(DecodedKeys(), decoder.Expire()) << "never Esc";
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(c.want, FeedAll(decoder, c.after));
  }
}

TEST(KeyDecoderTest, KeyNames) {
  const struct {
    Key key;
    std::string_view name;
  } kCases[] = {
      {CharKey('a'), "'a'"},
      {CharKey(0x82), "char 0x82"},
      {CtrlKey('C'), "Ctrl+C"},
      {Named(KeyCode::kCtrlEnter), "Ctrl+Enter"},
      {Named(KeyCode::kLeft), "Left"},
      {Named(KeyCode::kCtrlEnd), "Ctrl+End"},
      {F(12), "F12"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.name, KeyName(c.key));
}

}  // namespace
}  // namespace common
