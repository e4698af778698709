#include "tests/quarlen/csv_cases.h"

namespace quarlen_testing {

// Named bytes of the input texts.
#define Q "\""
#define TAB "\t"
#define CR "\r"
#define LF "\n"
#define SUB "\x1a"

std::span<const CsvCase> CsvCases() {
  static constexpr CsvCase kCases[] = {
      {"1,2,3" CR LF, "1" TAB "2" TAB "3" CR LF, 1},
      {Q "Smith, John" Q ",42," Q "x" Q CR LF, "Smith, John" TAB "42" TAB "x" CR LF, 1},
      {"1,,3" CR LF, "1" TAB TAB "3" CR LF, 1},
      {"a" CR LF CR LF "b" CR LF, "a" CR LF "b" CR LF, 2},
      {Q Q CR LF "z" CR LF, "z" CR LF, 1},
      {"," CR LF, TAB CR LF, 1},
      {Q "a" Q Q "b" Q ",d" CR LF, "ab" TAB "d" CR LF, 1},
      {"ab" Q "d,e" Q "f,g" CR LF, "abd,ef" TAB "g" CR LF, 1},
      {Q "a,b" CR LF "d,e" CR LF, "a,b" CR LF "d" TAB "e" CR LF, 2},
      {Q "a" CR LF "b" Q ",d" CR LF, "a" CR LF "b,d" CR LF, 2},
      {"a" TAB "b,d" CR LF, "a" TAB "b" TAB "d" CR LF, 1},
      {"a,b" CR "d,e" LF "x" CR LF, "a" TAB "b" CR LF "d" TAB "e" CR LF "x" CR LF, 3},
      // A last record without a line end is written.
      {"a,b" CR LF "d,e", "a" TAB "b" CR LF "d" TAB "e" CR LF, 2},
      {"a,b" CR LF "d,e" CR LF SUB, "a" TAB "b" CR LF "d" TAB "e" CR LF, 2},
      // A SUB ends the data; the record in front of it is written.
      {"a,b" CR LF "d,e" SUB, "a" TAB "b" CR LF "d" TAB "e" CR LF, 2},
      {"a,b" CR LF "d" SUB "e" CR LF "f,g" CR LF, "a" TAB "b" CR LF "d" CR LF, 2},
      {"", "", 0},
      {SUB, "", 0},
  };
  return kCases;
}

namespace {

std::string RandomBytes(std::mt19937 &rng, std::size_t size) {
  static constexpr char kAlphabet[] = {'"', ',', '\r', '\n', 'a', 'b', '\t', ' '};
  std::uniform_int_distribution<int> pick(0, 99);
  std::uniform_int_distribution<int> any(0, 255);
  std::string s;
  for (std::size_t i = 0; i < size; ++i) {
    const int r = pick(rng);
    if (r < 80) {
      s += kAlphabet[r % 8];
    } else {
      const int b = any(rng);
      s += static_cast<char>(b == 26 ? 'z' : b);
    }
  }
  // A SUB ends the data, so one in a few inputs gets one, anywhere.
  if (size > 0 && pick(rng) < 25) s[rng() % size] = '\x1a';
  return s;
}

}  // namespace

std::string RandomCsvInput(std::mt19937 &rng, int round) {
  std::uniform_int_distribution<std::size_t> size_of(0, round < 2000 ? 300 : 3000);
  std::string input = RandomBytes(rng, size_of(rng));
  if (round % 3 == 0) {
    // Mostly plain text: the groups without any special byte.
    for (char &c : input) {
      if (rng() % 8 != 0) c = 'p';
    }
  }
  if (round % 3 == 1) {
    // Every line end a CR LF, as the files mostly have them.
    std::string crlf;
    for (char c : input) crlf += (c == '\r' || c == '\n') ? std::string(CR LF) : std::string(1, c);
    input = crlf;
  }
  return input;
}

}  // namespace quarlen_testing
