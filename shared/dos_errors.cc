#include "dos_errors.h"

#include <iterator>

namespace board {

namespace {

// DosError codes by DOS error number, 0 to 33.
constexpr uint16_t kDosErrorTable[] = {
    0,  127, 53, 76, 78, 75, 52, 127, 127, 127, 127, 127, 127, 127, 127, 77, 75,
    74, 53,  64, 58, 61, 67, 62, 80,  81,  82,  83,  84,  73,  85,  86,  87, 127,
};

}  // namespace

uint16_t DosErrorTableEntry(uint16_t dos_error_number) {
  constexpr size_t kLast = std::size(kDosErrorTable) - 1;
  return kDosErrorTable[dos_error_number < kLast ? dos_error_number : kLast];
}

}  // namespace board
