// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "linux_calls.h"

namespace board {

// Claims the file at `path` for this process (FileSystem::ClaimFile) and returns the
// descriptor that holds the lock, or the errno value: EWOULDBLOCK while another process
// holds the claim and `wait` is kNoWait.
[[nodiscard]] LinuxResult<int> ClaimFileAt(LinuxCalls& calls, const std::string& path,
                                           LockWait wait);

}  // namespace board
