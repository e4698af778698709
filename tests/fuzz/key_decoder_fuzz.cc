// Fuzz target: the key decoder, on any bytes a terminal could send.
//
// Properties: a printable ASCII byte that arrives while nothing is pending is
// that character, at once; a printable byte other than '[' and 'O' right
// after a lone Esc gives the Esc key and then that character (no typed key
// is lost); after a pause (Expire) nothing stays pending, so the next key
// is decoded afresh; a 0xFF byte (never part of a sequence) inserted as a
// pause marker never breaks these.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  common::KeyDecoder decoder;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t byte = data[i];
    if (byte == 0xFF) {  // a pause between two reads
      decoder.Expire();
      if (decoder.pending()) std::abort();
      continue;
    }
    const bool was_pending = decoder.pending();
    const auto keys = decoder.Feed(byte);
    const bool printable = byte >= 0x20 && byte < 0x7F;
    if (!was_pending && printable) {
      if (!(keys == common::DecodedKeys{common::CharKey(byte)}) || decoder.pending()) {
        std::abort();
      }
    }
    if (!was_pending && byte == 0x1B && i + 1 < size) {
      const std::uint8_t next = data[i + 1];
      if (next >= 0x20 && next < 0x7F && next != '[' && next != 'O') {
        const auto pair = decoder.Feed(next);
        ++i;
        const common::DecodedKeys want{common::NamedKey(common::KeyCode::kEsc),
                                       common::CharKey(next)};
        if (!(pair == want) || decoder.pending()) std::abort();
      }
    }
  }
  decoder.Expire();
  if (decoder.pending()) std::abort();
  const auto z = decoder.Feed('Z');
  if (!(z == common::DecodedKeys{common::CharKey('Z')})) std::abort();
  return 0;
}
