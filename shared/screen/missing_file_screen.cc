// SPDX-License-Identifier: MIT
#include "screen/missing_file_screen.h"

namespace board {

// Only the first row is set; the others follow from the line ends. The title takes row 8, one
// empty line leads to 10, two more to 13 and the last two to 16, so adding or dropping a line
// moves everything after it.
void ShowMissingFileScreen(Console& console, std::string_view detail) {
  console.SetColor(colour::kWhite, colour::kBlack);
  console.ClearScreen();
  console.Locate(8, 1);
  console.CenterLine("Required File Missing!");
  console.PrintLine("");
  console.SetColor(colour::kYellow, colour::kBlack);
  console.CenterLine(detail);
  console.PrintLine("");
  console.PrintLine("");
  console.SetColor(colour::kLightRed, colour::kBlack);
  console.CenterLine("Program Aborted!");
  console.PrintLine("");
  console.PrintLine("");
  console.SetColor(colour::kLightGrey, colour::kBlack);
}

}  // namespace board
