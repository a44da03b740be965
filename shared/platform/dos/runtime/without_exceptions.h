// SPDX-License-Identifier: MIT
#pragma once

// Forced into the program sources that catch a failed allocation. The DOS runtime has no
// unwinder: an allocation that cannot be served ends the program with a message
// (FailProgram), before any file is replaced. So a handler is never reached, and try and
// catch compile as the plain block and a block that never runs.
// clang-format off
#define try if (true)
#define catch(...) if (false)
// clang-format on
