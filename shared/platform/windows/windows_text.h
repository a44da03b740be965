// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace board {

// Names, arguments and the environment are UTF-16 on Windows. The layer holds them as WTF-8
// (UTF-8 that also carries an unpaired surrogate), so that a name reaches the file calls as
// the user gave it; only what is shown or logged goes through a code page. A byte that
// begins no UTF-8 sequence is read as code page 437, as the board's own files are.

// The layer's bytes as UTF-16 for the wide Win32 calls.
[[nodiscard]] std::wstring WideFromBytes(std::string_view bytes);

// UTF-16 from a wide Win32 call as the layer's bytes.
[[nodiscard]] std::string BytesFromWide(std::wstring_view wide);

// The layer's bytes as code page 437 for the screen: a character the code page lacks is
// shown as "?".
[[nodiscard]] std::string Cp437FromBytes(std::string_view bytes);

}  // namespace board
