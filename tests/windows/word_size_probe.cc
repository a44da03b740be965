// SPDX-License-Identifier: MIT
// Prints the word size it was built for, so that a test sees the right program ran.
#include <cstdio>

int main() {
  std::printf("ran as a %d-bit Windows program\n", static_cast<int>(sizeof(void*) * 8));
  return 0;
}
