// The line editor and the bounded text editor.
#include "screen/line_editor.h"

#include <algorithm>
#include <cstring>

#include "frame/frame_state.h"
#include "frame/settings.h"
#include "screen/editor.h"
#include "screen/editor_core.h"
#include "screen/graphics.h"
#include "screen/input.h"

namespace {

bool isBlank(uint8_t b) { return b == ' ' || b == 0; }

void printCells(int column, int row, const uint8_t *bytes, int count) {
  drawTextN(column * 8, cellBottom(row), bytes, count, kWhite, kBlack);
}

int textLengthWithin(const uint8_t *text, int n) {
  int length = 0;
  while (length < n && text[length] != 0) {
    ++length;
  }
  return length;
}

// The search line's hand-over as the line editor knows it: any index page
// counts, with or without a current item.
bool lineHandOver() {
  return frameState.dataInState != 0 || editor.resultListShown != 0 || editor.indexPageShown != 0;
}

int resultLength(const uint8_t *text, int n) {
  for (int k = 0; k < n; ++k) {
    if (text[k] == kFieldSeparator || text[k] == kLineBreak) {
      return k + 1;
    }
  }
  int length = n;
  while (length > 0 && isBlank(text[length - 1])) {
    --length;
  }
  return length;
}

void setCursorColour(int colour) {
  editor.cursorColour = colour;
  input.cursorColour = colour;
}

// The cursor turns red over the last ten places of the item's text.
void setCursorColourAt(int position) { setCursorColour(position >= 374 ? kRed : kWhite); }

}  // namespace

int editLine(int column, int row, int startLength, int n, int *endKey, int *endedByMouse, uint8_t *text) {
  *endKey = 0;
  *endedByMouse = 0;
  if (n <= 0) {
    return 0;
  }
  // Whatever stood behind the text's NUL is not text: clear it, and keep the
  // NUL behind the n places so no key can turn it into a character.
  const int used = textLengthWithin(text, n);
  std::memset(text + used, 0, n + 1 - used);

  int i = 0;
  if (startLength != 0) {
    printCells(column, row, text, used);
    i = std::min(startLength, n - 1);
  }
  int &p = editor.position;
  setCursorColourAt(p);

  for (;;) {
    if (pollClick()) {
      *endKey = -1;
      *endedByMouse = 1;
      break;
    }
    input.cursorColour = editor.cursorColour;
    showTextCursor(column + i, row);
    const KeyCode key = readKey();
    if (key == kKeyNone) {
      continue;
    }
    if (isTypedCharacter(key)) {
      text[i] = static_cast<uint8_t>(key);
      if (editor.editKind == kEditSearchLine && lineHandOver()) {
        *endKey = key;
        setCursorColour(kWhite);
        return -1;
      }
      printCells(column + i, row, text + i, 1);
      if (i + 1 < n && p + 1 < kEditTextSize) {
        ++i;
        ++p;
        setCursorColourAt(p);
      } else if (p + 1 < kEditTextSize) {
        *endKey = 0;  // the line is full: the caller goes on to the next field
        break;
      }
      continue;
    }
    const bool functionKey = (key >= kKeyF1 && key <= kKeyF9) || key == kKeyShiftF1;
    if (functionKey) {
      if (!systemSettings.functionKeyDisplay) {
        continue;
      }
      if (key == kKeyF9) {
        cycleKeyBar(key);
        continue;
      }
      *endKey = key;
      break;
    }
    switch (key) {
      case kKeyEnter:
      case kKeyUp:
      case kKeyDown:
      case kKeyShiftUp:
      case kKeyShiftDown:
      case kKeyShiftPgUp:
      case kKeyShiftPgDn:
      case kKeyPgUp:
      case kKeyPgDn:
      case kKeyEsc:
        *endKey = key;
        break;
      case kKeyRight:
        if (i + 1 < n) {
          if (text[i] == 0) {
            text[i] = ' ';
          }
          ++i;
          ++p;
        }
        continue;
      case kKeyLeft:
        if (i > 0) {
          --i;
          --p;
        } else if (editor.editKind == kEditScheduleText) {
          *endKey = key;
          break;
        }
        continue;
      case kKeyIns: {
        int last = -1;
        for (int k = n - 1; k >= i; --k) {
          if (!isBlank(text[k])) {
            last = k;
            break;
          }
        }
        if (last < 0 || !isBlank(text[n - 1]) || i + 1 >= n) {
          continue;
        }
        std::memmove(text + i + 1, text + i, last - i + 1);
        text[i] = ' ';
        printCells(column + i, row, text + i, textLengthWithin(text + i, n - i));
        continue;
      }
      case kKeyDel: {
        if (text[i] == 0) {
          continue;
        }
        const int length = textLengthWithin(text, n);
        std::memmove(text + i, text + i + 1, length - i);  // with its NUL
        printCells(column + i, row, text + i, length - 1 - i);
        printCells(column + length - 1, row, reinterpret_cast<const uint8_t *>(" "), 1);
        continue;
      }
      case kKeyBackspace: {
        if (i == 0) {
          continue;
        }
        // Behind the text there is nothing to pull back: the place left of
        // the cursor is blank already, and the cursor only moves.
        const int length = textLengthWithin(text, n);
        if (i <= length) {
          std::memmove(text + i - 1, text + i, length - i + 1);
          printCells(column + i - 1, row, text + i - 1, length - i);
          printCells(column + length - 1, row, reinterpret_cast<const uint8_t *>(" "), 1);
        }
        --i;
        --p;
        continue;
      }
      default:
        continue;
    }
    break;
  }
  setCursorColour(kWhite);
  return resultLength(text, n);
}

int editBoundedText(int *column, int *row, int *line, int extent, int width, int *endKey, int *endedByMouse,
                    LineLengths *lines, ItemBuffer *item, int limit) {
  limit = std::clamp(limit, 1, kEditTextSize);
  // What lies at or behind the limit is not part of this text.
  std::memset(item->text + limit, 0, kItemBufferSize - limit);
  for (uint8_t &label : editor.lineLabels) {
    label = kNoLineLabel;
  }
  EditSession session = editSessionOf(column, row, line, extent, width, endKey, endedByMouse, lines, item);
  session.limit = limit;
  session.bounded = true;
  session.masked = editor.editKind == kEditDataInput;
  session.originColumn = 36;
  session.originRow = 6;
  session.rows = frameState.dataLines;
  return runEditSession(session);
}
