#pragma once
// Inputs that the scanner's tests and the run's tests share: the table of
// the documented cases, and random inputs made mostly of the bytes that
// matter.

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>

namespace quarlen_testing {

struct CsvCase {
  std::string_view in;
  std::string_view out;  // the lines written, each ended by CR LF
  std::uint64_t lines;
};

// The cases of the conversion, from a plain record to a SUB alone.
std::span<const CsvCase> CsvCases();

// The input of round `round` of a random test: quote runs, line ends and
// 64-byte group boundaries meeting in every combination; up to 300 bytes in
// the first 2000 rounds, up to 3000 after them; one round in three mostly
// plain text, one in three with every line end a CR LF; one input in a few
// holds a SUB.
std::string RandomCsvInput(std::mt19937 &rng, int round);

}  // namespace quarlen_testing
