// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace board {

// The layer's bytes are the board's code page, as under DOS: names, arguments and the
// environment pass through the console's OEM code page, which maps a name NTVDM or a DOS
// emulator made back to the same bytes.

// Bytes of the OEM code page as UTF-16 for the wide Win32 calls.
[[nodiscard]] std::wstring WideFromBytes(std::string_view bytes);

// UTF-16 from a wide Win32 call as bytes of the OEM code page.
[[nodiscard]] std::string BytesFromWide(std::wstring_view wide);

}  // namespace board
