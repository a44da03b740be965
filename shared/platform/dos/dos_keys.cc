// SPDX-License-Identifier: MIT
// DOS hands keys over as bytes already (an extended key as 00h and its scan code), so the
// DOS programs need no decoding of terminal sequences: each byte is one key.
#include "keys/keys.h"

namespace board {

DecodedKey DecodeKey(std::string_view input, InputWait) {
  if (input.empty()) return {};
  return {1, std::string(1, input.front())};
}

}  // namespace board
