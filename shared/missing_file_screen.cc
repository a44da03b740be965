/*
 * Clears the screen and centres an abort notice around the caller's detail line, then leaves
 * colour 7 on 0 set and returns, so ending the run is left to the caller.
 */
#include "missing_file_screen.h"

namespace board {

void ShowMissingFileScreen(Console& console, std::string_view detail) {
  console.SetColor(15, 0);
  console.ClearScreen();
  console.Locate(8, 1);
  console.CenterLine("Required File Missing!");
  console.PrintLine("");
  console.SetColor(14, 0);
  console.CenterLine(detail);
  console.PrintLine("");
  console.PrintLine("");
  console.SetColor(12, 0);
  console.CenterLine("Program Aborted!");
  console.PrintLine("");
  console.PrintLine("");
  console.SetColor(7, 0);
}

}  // namespace board
