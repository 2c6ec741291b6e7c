// The FUNCTION menu: its layouts, its window and the choice of an entry.
#include "function/function_menu.h"

#include <algorithm>
#include <cstring>

#include "frame/critical.h"
#include "frame/frame_state.h"
#include "frame/messages.h"
#include "function/function_internal.h"
#include "screen/editor.h"
#include "screen/graphics.h"
#include "screen/line_editor.h"
#include "store/items.h"

// Apart from being the menu's result, this is how MESSAGE EDIT reaches the current mode's labels;
// while freeLabels or redrawLabels is null, that update is skipped.
FunctionMenuState functionMenuState;

// This also drops the label array and redraw callback, so a mode that wants them must set them
// again afterwards.
void resetFunctionMenu() { functionMenuState = FunctionMenuState{}; }

namespace {

// Indexed by FunctionEntry, so the order must follow the enum. The leading digit is the position
// where the layouts place the entry, and thus the key that picks it: entry 14 reads "8 FILE
// CONVERT" and stands at position 8.
constexpr const char *kEntryTexts[kFunctionEntryCount] = {
    "0 UNMARKED DATA ITEM DELETE",
    "1 MESSAGE EDIT (FREE 1 - 6)",
    "2 MULTIPLE DATA ITEM EDIT",
    "3 DATA COMMUNICATION",
    "4 DATA ITEM EDIT",
    "5 INDIVIDUAL DATA ITEM DELETE",
    "6 DATA ITEM COPY",
    "7 DATA ITEM TO SECRET AREA",
    "8 DATE CHANGE",
    "9 CODE",
    "0 FILE CHANGE",
    "0 MULTIPLE MONTH HIGHLIGHT CLEAR",
    "7 DATA ITEM TO OPEN AREA",
    "5 ONE-MONTH HIGHLIGHT CLEAR",
    "8 FILE CONVERT",
};

constexpr int kNone = -1;
constexpr int kLayoutPositions = 10;

// Positions 0 .. 9 of layouts 1 to 5; position 7 becomes "7 DATA ITEM TO
// OPEN AREA" inside the secret area.
constexpr int kInLayouts[5][kLayoutPositions] = {
    {0, 1, kNone, 3, 4, 5, 6, 7, 14, 9},         // TELEPHONE
    {0, 1, 2, 3, 4, 5, 6, 7, 14, 9},             // BUSINESS CARD
    {0, kNone, kNone, 3, 4, 5, 6, 7, 14, 9},     // MEMO
    {0, kNone, kNone, 3, 4, 5, 6, 7, 8, 9},      // SCHEDULE
    {11, kNone, kNone, 3, kNone, 13, kNone, kNone, kNone, kNone},  // CALENDAR
};

bool insideSecretArea() { return itemStore.secretSwitch != 0; }

// The screen under the menu, kept for as many menus as can be open at once
// (the menu, and the one MESSAGE EDIT opens for CODE).
constexpr int kSavedWidth = 545 - 286 + 1, kSavedHeight = 245 - 50 + 1;
constexpr int kSaveDepth = 2;
uint8_t savedScreens[kSaveDepth][4 + kSavedWidth * kSavedHeight];
int openMenus = 0;

void drawEntry(int position, int entry, int background) {
  printAt(36, 9 + position, kEntryTexts[entry], kWhite, background);
}

// Rows come from functionLayoutEntry, which also resolves the user's pick, so what is shown and
// what can be chosen cannot differ.
void drawMenu(int mode) {
  drawMenuWindow(286, 78, 545, 245, 224, "F U N C T I O N", 312, 227);
  for (int k = 0; k < kLayoutPositions; ++k) {
    const int entry = functionLayoutEntry(mode, k);
    if (entry != kNone) {
      drawEntry(k, entry, kBlack);
    }
  }
}

void highlight(int position, int entry) {
  const int bottom = cellBottom(9 + position);
  // The box covers the whole 14-pixel row, text included, so the entry has to be drawn again on
  // top of it.
  drawBox(288, bottom, 535, bottom + 13, kBlue, 1);
  drawEntry(position, entry, kBlue);
}

// The position picked by a digit or a click, -1 for anything else.
int pickedPosition(KeyCode key) {
  if (key >= '0' && key <= '9') {
    return key - '0';
  }
  if (key == 0) {
    const ScreenPoint p = input.mousePosition;
    if (p.x >= 287 && p.x <= 544 && p.y >= 84 && p.y <= 223) {
      // y grows upwards, so rows are counted down from 223: y 223 to 210 gives position 0, and y
      // 84 gives 139 / 14 = 9. The bounds above keep the result within 0 to 9.
      return (223 - p.y) / 14;
    }
  }
  return -1;
}

// What a picked entry does before the menu returns it.
int carryOut(int entry) {
  switch (entry) {
    case kFnUnmarkedDelete:
      // SCHEDULE gets the entry back without the question being asked here.
      if (frameState.currentMode == kModeSchedule) {
        return entry;
      }
      return askConfirmation("UNMARKED DATA ITEM DELETE ?", 1) ? entry : -1;
    case kFnMessageEdit:
      // Titles are edited and stored in there, so -1 tells the mode that nothing is left to do. It
      // may call functionMenu again for CODE while this menu is still open.
      messageEdit(frameState.currentMode);
      return -1;
    case kFnIndividualDelete:
      return askConfirmation("INDIVIDUAL DATA ITEM DELETE ?", 0) ? entry : -1;
    case kFnOneMonthClear:
      return askConfirmation(" ONE-MONTH HIGHLIGHT CLEAR ?", 0) ? entry : -1;
    case kFnCode:
      // The entry is returned even when no code was picked, so callers must also test chosenCode
      // for 0.
      functionMenuState.chosenCode = pickCode();
      return entry;
    case kFnFileChange:
      return changeFileName() == 0 ? entry : -1;
    default:
      return entry;
  }
}

}  // namespace

const char *functionEntryText(int entry) {
  return entry >= 0 && entry < kFunctionEntryCount ? kEntryTexts[entry] : "";
}

int functionLayout(int mode) {
  // The two special menus are tested first, so their layouts hold whatever the IN state is.
  if (mode == kMenuEditing) {
    return 7;
  }
  if (mode == kMenuSecretScreen) {
    return 6;
  }
  if (!frameState.dataInState) {
    return 0;
  }
  return mode >= kModeTelephone && mode <= kModeCalendar ? mode : 0;
}

int functionLayoutEntry(int mode, int position) {
  // The -1 that pickedPosition gives for an unrelated event ends here as kNone, and the menu loop
  // then ignores it.
  if (position < 0 || position >= kLayoutPositions) {
    return kNone;
  }
  const int layout = functionLayout(mode);
  switch (layout) {
    case 0:
      switch (position) {
        case 0: return insideSecretArea() ? kNone : kFnFileChange;
        case 3: return kFnDataCommunication;
        case 8: return mode >= kModeTelephone && mode <= kModeMemo ? kFnFileConvert : kNone;
        case 9: return mode == kModeCalendar ? kNone : kFnCode;
        default: return kNone;
      }
    case 6:
      return position == 4 ? kFnDataItemEdit : kNone;
    case 7:
      return position == 9 ? kFnCode : kNone;
    default: {
      // Layouts 0, 6 and 7 are handled above, so layout is 1 to 5 and the row index 0 to 4.
      const int entry = kInLayouts[layout - 1][position];
      if (entry == kFnToSecretArea && insideSecretArea()) {
        return kFnToOpenArea;
      }
      return entry;
    }
  }
}

int functionMenu(int mode) {
  functionMenuState.chosenCode = 0;
  // Without a free slot the menu still works, but nothing is saved or put back. The depth test
  // keeps openMenus a valid index into savedScreens.
  const bool keepScreen = frameState.currentMode != kModeCalendar && openMenus < kSaveDepth;
  uint8_t *saved = keepScreen ? savedScreens[openMenus] : nullptr;
  if (saved) {
    saveScreenRect(286, 50, 545, 245, saved);
    // Counted before carryOut runs, so a menu opened from MESSAGE EDIT saves into the next slot
    // and leaves this one intact.
    ++openMenus;
  }
  drawMenu(mode);
  int result = -1;
  for (;;) {
    MenuChoice choice;
    const KeyCode key = nextMenuEvent(&choice);
    if (isEscapeEvent(key, choice) || choice.command == kCommandFunction) {
      break;
    }
    const int position = pickedPosition(key);
    const int entry = functionLayoutEntry(mode, position);
    if (entry == kNone) {
      continue;
    }
    highlight(position, entry);
    result = carryOut(entry);
    // One pick ends the menu even if its question was declined or its dialog cancelled; result is
    // then -1.
    break;
  }
  if (saved) {
    // The confirmation, MESSAGE EDIT and FILE CHANGE windows lie inside this rectangle, so one
    // restore removes them along with the menu.
    restoreScreenRect(286, 50, saved);
    --openMenus;
  }
  return result;
}

// --- shared by the operations ----------------------------------------------

void drawMenuWindow(int left, int bottom, int right, int top, int titleBarBottom, const char *title, int titleX,
                    int titleY) {
  drawWindowFrame(left, bottom, right, top, titleBarBottom);
  printAtPixel(titleX, titleY, title, kWhite, kCyan);
}

DialogLineEnd editDialogLine(int column, int row, int *cursor, int limit, uint8_t *text) {
  // The place behind the last one holds the NUL, never the cursor.
  *cursor = std::min(*cursor, limit - 1);
  // The cursor travels through editor.position, which is why borrowEditor must have saved the
  // mode's own value first. A full 30-character title arrives with cursor 30 and starts at 29.
  editor.position = *cursor;
  DialogLineEnd end;
  int byMouse = 0;
  end.length = editLine(column, row, *cursor, limit, &end.key, &byMouse, text);
  *cursor = editor.position;
  end.choice = byMouse ? decodeClick(input.mousePosition) : decodeKey(end.key);
  return end;
}

BorrowedEditor borrowEditor() {
  // The fields are read before the lines below overwrite them; each borrow needs one
  // giveBackEditor on the way out.
  BorrowedEditor saved{editor.position, editor.editKind, input.cursorEnabled};
  editor.editKind = kEditDataInput;
  setTextCursorVisible(1);
  return saved;
}

void giveBackEditor(const BorrowedEditor &saved) {
  editor.position = saved.position;
  editor.editKind = saved.editKind;
  // The cursor line goes while the dialog is still there, so the screen the
  // menu puts back never gets a stray line drawn over it later.
  setTextCursorVisible(0);
  setTextCursorVisible(saved.cursorEnabled);
}
