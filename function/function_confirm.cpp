// The YES / NO question of the delete and clear operations.
#include "function/function_internal.h"
#include "function/function_menu.h"
#include "screen/graphics.h"

namespace {

// Where "YES (Y)" and "NO (N)" stand on the screen (row y 140 .. 153).
bool clickedOn(const ScreenPoint &p, int left, int right) {
  return p.y >= 140 && p.y <= 153 && p.x >= left && p.x <= right;
}

}  // namespace

int askConfirmation(const char *question, int unmarkedDelete) {
  drawBox(292, 136, unmarkedDelete ? 522 : 532, 178, kRed, 1);
  printAtPixel(296, 160, question, kWhite, kRed);
  if (unmarkedDelete) {
    printAtPixel(304, 140, "     YES (Y) / NO (N)   ", kWhite, kRed);
  } else {
    printAtPixel(312, 140, "    YES (Y) / NO (N)   ", kWhite, kRed);
  }
  for (;;) {
    MenuChoice choice;
    const KeyCode key = nextMenuEvent(&choice);
    if (key == 'Y' || key == 'y') {
      return 1;
    }
    if (key == 'N' || key == 'n' || key == kKeyEsc) {
      return 0;
    }
    if (key == 0) {
      if (clickedOn(input.mousePosition, 344, 399)) {
        return 1;
      }
      if (clickedOn(input.mousePosition, 424, 471)) {
        return 0;
      }
    }
  }
}
