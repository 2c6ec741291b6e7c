// "9 CODE": a picker of the organizer's own characters.
#include "function/function_internal.h"
#include "function/function_menu.h"
#include "screen/graphics.h"

namespace {

constexpr int kPickerCount = 83;
constexpr int kPerRow = 15;

// Cells stand two columns and two rows apart, 15 to a row. Index 82, the last, is at column 37 + 2
// * 7 = 51 and row 10 + 2 * 5 = 20.
int cellColumn(int index) { return 37 + 2 * (index % kPerRow); }
int cellRow(int index) { return 10 + 2 * (index / kPerRow); }

void drawCharacter(int index, int background) {
  const char text[2] = {static_cast<char>(codeOfPickerIndex(index)), '\0'};
  printAt(cellColumn(index), cellRow(index), text, kWhite, background);
}

// The character whose cell holds the point, -1 for none.
int indexAt(const ScreenPoint &p) {
  if (p.x < 296 || p.x > 528 || p.y < 56 || p.y > 209) {
    return -1;
  }
  for (int index = 0; index < kPickerCount; ++index) {
    const int left = cellColumn(index) * 8;
    const int bottom = cellBottom(cellRow(index));
    // A cell is 8 by 14 pixels, so a point in the gap between two cells matches none and gives -1.
    if (p.x >= left && p.x <= left + 7 && p.y >= bottom && p.y <= bottom + 13) {
      return index;
    }
  }
  return -1;
}

}  // namespace

int codeOfPickerIndex(int index) {
  if (index < 0 || index >= kPickerCount) {
    return 0;
  }
  // Skips the codes 0xE0 to 0xE4: index 63 gives 0xDF, index 64 gives 0xE5, and index 82 gives
  // 0xF7.
  return index < 64 ? 0xA0 + index : 0xA5 + index;
}

// Returns the chosen character's code, or 0 when the picker is left without a choice.
int pickCode() {
  drawBox(287, 51, 544, 223, kBlack, 1);
  drawBox(286, 52, 545, 224, kRed, 0);
  printAtPixel(312, 227, "  C O D E       ", kWhite, kCyan);
  for (int index = 0; index < kPickerCount; ++index) {
    drawCharacter(index, kBlack);
  }
  int current = 0;
  drawCharacter(current, kRed);
  for (;;) {
    MenuChoice choice;
    const KeyCode key = nextMenuEvent(&choice);
    if (isEscapeEvent(key, choice) || choice.command == kCommandFunction) {
      return 0;
    }
    if (choice.command == kCommandSet) {
      return codeOfPickerIndex(current);
    }
    int next = current;
    switch (key) {
      case kKeyRight: next = current + 1; break;
      case kKeyLeft: next = current - 1; break;
      case kKeyUp: next = current - kPerRow; break;
      case kKeyDown: next = current + kPerRow; break;
      // Without a key the mouse position decides; -1 for no cell is dropped by the range test
      // below.
      case 0: next = indexAt(input.mousePosition); break;
      default: break;
    }
    // Moves stop at the ends instead of wrapping: Up from index 3 gives -12 and is ignored, while
    // Right from 14 goes on to 15, the next row's start.
    if (next < 0 || next >= kPickerCount || next == current) {
      continue;
    }
    drawCharacter(current, kBlack);
    current = next;
    drawCharacter(current, kRed);
  }
}
