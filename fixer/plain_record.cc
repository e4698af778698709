#include "fixer/plain_record.h"

#include <bit>

#include "fixer/byte_kinds.h"

namespace fixer {
namespace {

constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kLf = 10;
constexpr std::uint8_t kQuote = '"';
constexpr std::uint8_t kComma = ',';

// The block scan looks at this many bytes from the first number on, one
// bit of a 64-bit mask for each, and needs one byte more buffered: the LF
// after a CR at the block's last byte.
constexpr std::size_t kBlock = 64;
constexpr std::size_t kBlockRoom = kBlock + 1;

// The run starts of `marks`: bit i stays when bits i to i + 7 are all set.
std::uint64_t RunsOfEight(std::uint64_t marks) {
  std::uint64_t runs = marks & (marks >> 1);
  runs &= runs >> 2;
  return runs & (runs >> 4);
}

// The same for bits i to i + 15.
std::uint64_t RunsOfSixteen(std::uint64_t marks) {
  const std::uint64_t runs = RunsOfEight(marks);
  return runs & (runs >> 8);
}

std::size_t SymbolSize(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes[0] != kQuote) return 0;
  std::size_t end = 1;
  // The usual short symbol ends among the 16 bytes after the quote.
  if (bytes.size() > 16) end += QuoteStopIn16(bytes.data() + 1);
  if (bytes.size() <= 16 || end == 17)
    end += QuoteStopOfEachByte(bytes.data() + end, bytes.size() - end);
  if (end + 1 >= bytes.size() || bytes[end] != kQuote || bytes[end + 1] != kComma) return 0;
  return end + 2;
}

}  // namespace

// The rules of a plain record, checked on all its bytes at once with one
// bit per byte; then each field is only cut out. Bit arithmetic used:
// adding a bit to a run of set bits carries to the first clear bit above
// the run, so `run + start` marks where a run that begins at `start` ends.
bool ScanPlainQuoteRecord(std::span<const std::uint8_t> bytes, PlainQuoteRecord& record,
                          std::size_t& size) {
  const std::size_t symbol_size = SymbolSize(bytes);
  if (symbol_size == 0 || bytes.size() - symbol_size < kBlockRoom) return false;
  const std::uint8_t* block = bytes.data() + symbol_size;
  // The numbers end at the first byte that can stand in no field, which
  // must be the CR of CR LF. Those of most records end within 48 bytes:
  // the last 16 are looked at only when the first 48 can all be numbers.
  constexpr std::uint64_t kFirst48 = (std::uint64_t{1} << 48) - 1;
  ByteKinds kinds = KindsOf<3>(block);
  if ((~kinds.number & kFirst48) == 0) kinds = KindsOf<4>(block);
  if (kinds.number == ~std::uint64_t{0}) return false;
  const int cr = std::countr_one(kinds.number);
  if (block[cr] != kCr || block[cr + 1] != kLf) return false;
  const std::uint64_t inside = (std::uint64_t{1} << cr) - 1;
  const std::uint64_t digit = kinds.digit & inside;
  const std::uint64_t zero = kinds.zero & inside;
  const std::uint64_t point = kinds.point & inside;
  const std::uint64_t minus = kinds.minus & inside;
  const std::uint64_t comma = kinds.comma & inside;
  const std::uint64_t ends = comma | (std::uint64_t{1} << cr);  // each field's separator
  const std::uint64_t starts = (comma << 1) | 1;
  // A minus sign only first in a field; at most one point in a field (no
  // point's run of non-points reaches another point); a digit in each
  // field (no run of signs and points from a start reaches its end); at
  // most kMaxPlainFieldBody bytes after the sign (no run of 17).
  if ((minus & ~starts) != 0) return false;
  if (((~(point | ends) + (point << 1)) & point) != 0) return false;
  if ((((minus | point) + starts) & ends) != 0) return false;
  const std::uint64_t body = digit | point;
  static_assert(kMaxPlainFieldBody == 16);
  if ((RunsOfSixteen(body) & (body >> 16)) != 0) return false;
  // The written form (IsWrittenForm) of all seven fields at once, as marks
  // of a field not in written form, each inside its field: 8 digits, or a
  // body of 9 bytes or more;
  // a first digit 0 (after the sign and a leading point) unless the field
  // is "0" alone; after a point, a last byte that is a 0 or the point.
  // A price below 1 with its zero first ("0.25") is taken as the written
  // form after that zero: its first digit is the one after the point.
  const std::uint64_t body_starts = (starts & ~minus) | ((starts & minus) << 1);
  const std::uint64_t zeros_first = zero & starts & (point >> 1);
  const std::uint64_t first_digits =
      (body_starts & ~point & ~zeros_first) | ((body_starts & point) << 1) | (zeros_first << 2);
  const std::uint64_t lone_zeros = zero & starts & (ends >> 1);
  const std::uint64_t ends_after_point = (~ends + point) & ends;
  // A body of more than 8 bytes holds more than 7 digits, with a point or
  // without.
  const std::uint64_t long_bodies = RunsOfEight(body) & (body >> 8);
  const std::uint64_t not_written = RunsOfEight(digit) | long_bodies |
                                    (first_digits & zero & ~lone_zeros) |
                                    ((ends_after_point >> 1) & (zero | point));
  // The same carry takes any marks of a field to its end.
  const std::uint64_t not_written_ends = (~ends + not_written) & ends;
  // Seven fields: the seventh end is the CR, the last of the ends. With
  // fewer, the ends run out (an end past the block); with more, some are
  // left.
  std::uint64_t rest = ends;
  int start = 0;
  int end = 0;
  for (PlainField& field : record.numbers) {
    const std::uint64_t end_bit = rest & (~rest + 1);
    end = std::countr_zero(rest);
    rest ^= end_bit;
    field.text = AsText(std::span(block + start, static_cast<std::size_t>(end - start)));
    field.written_form = (not_written_ends & end_bit) == 0;
    start = end + 1;
  }
  if (end != cr || rest != 0) return false;
  record.symbol = AsText(bytes.subspan(1, symbol_size - 3));
  size = symbol_size + static_cast<std::size_t>(cr) + 2;
  return true;
}

}  // namespace fixer
