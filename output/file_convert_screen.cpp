// The screens of FILE CONVERT: its menus, the file name, the confirmation and
// the messages; the conversions themselves are in file_convert_run.cpp.
#include <cstdio>
#include <cstring>

#include "frame/frame_state.h"
#include "frame/messages.h"
#include "output/file_convert.h"
#include "output/file_convert_internal.h"
#include "platform/dos.h"
#include "screen/editor.h"
#include "screen/graphics.h"
#include "screen/line_editor.h"
#include "store/items.h"

// Leads the user through a conversion and starts it once the questions are answered. fileConvert
// notes the mode, fills in missing hooks and asks the direction; runImport then asks for titles,
// lengths, name and confirmation, while runExport asks for the items, titles and name, and then
// for a selection or confirmation. Esc at a question gives -1 before anything is converted. The
// conversions call back into showConvertMessage and escapePressed while they run, unless the
// caller had set hooks of its own.
int (*convertSelectItems)(const char *prompt, int glyph, int *positions, int *count, int limit) = nullptr;

namespace {

constexpr int kSelectionGlyph = 141;

constexpr int kDataFullBox = 6;

struct ConvertScreen {
  int mode = 0;
  int dataPanelShown = 0;
};
ConvertScreen screen;

void drawConvertWindow(const char *heading) {
  drawWindowFrame(286, 78, 538, 243, 222);
  printAt(39, 8, heading, kWhite, kCyan);
}

// A menu of two choices on rows 10 and 12; returns 1 or 2, or 0 for Esc.
// Choice 1 may be hidden (and then cannot be chosen).
int twoChoiceMenu(const char *heading, const char *first, const char *second, bool firstOffered) {
  drawConvertWindow(heading);
  if (firstOffered) {
    printAt(37, 10, first, kWhite, kBlack);
  }
  printAt(37, 12, second, kWhite, kBlack);
  for (;;) {
    MenuChoice choice;
    const KeyCode key = nextMenuEvent(&choice);
    if (isEscapeEvent(key, choice)) {
      return 0;
    }
    int picked = 0;
    if (key == '1' || key == '2') {
      picked = key - '0';
    } else if (key == 0) {
      // With no key the event is taken from the mouse. Each choice answers to a strip 14 pixels
      // high, as wide as its highlight; a click on the row between them picks nothing.
      const ScreenPoint p = input.mousePosition;
      if (p.x >= 287 && p.x <= 537) {
        if (p.y >= cellBottom(10) && p.y < cellBottom(10) + 14) picked = 1;
        if (p.y >= cellBottom(12) && p.y < cellBottom(12) + 14) picked = 2;
      }
    }
    // A hidden choice is dropped here for the key and the mouse alike, and the menu goes on
    // waiting.
    if (picked == 1 && !firstOffered) {
      picked = 0;
    }
    if (picked != 0) {
      const int row = picked == 1 ? 10 : 12;
      drawBox(287, cellBottom(row), 537, cellBottom(row) + 13, kBlue, 1);
      printAt(37, row, picked == 1 ? first : second, kWhite, kBlue);
      return picked;
    }
  }
}

void drawTitleBar(const char *title) {
  if (screen.dataPanelShown) {
    // The label column goes cyan; the data panel's bar is cleared first so
    // that nothing of its own longer title stands beside the short one.
    drawBox(143, frameState.workAreaBottom + 1, 266, 265, kCyan, 1);
    drawBox(144, 267, 417, 285, kCyan, 1);
    printAtPixel(224, 268, title, kWhite, kCyan);
  } else {
    drawBox(279, 267, 416, 286, kCyan, 1);
    printAtPixel(292, 268, title, kWhite, kCyan);
  }
}

const char *messageText(int message) {
  switch (message) {
    case kConvertFileNotFound: return "  FILE NOT FOUND! ";
    case kConvertFileError: return "    FILE ERROR! ";
    case kConvertError: return "FILE CONVERT ERROR! ";
    case kConvertDiskFull: return "    DISK FULL! ";
    // Shortened memos and a full mode have no text here, because showConvertMessage handles them
    // itself.
    default: return "";
  }
}

void waitForEscape() {
  for (;;) {
    MenuChoice choice;
    const KeyCode key = nextMenuEvent(&choice);
    if (isEscapeEvent(key, choice) || choice.command == kCommandFunction) {
      return;
    }
  }
}

void showConvertMessage(int message, int count) {
  if (message == kConvertDataFull) {
    drawBox(267, frameState.workAreaBottom + 1, 545, 265, kBlack, 1);
    showErrorBox(kDataFullBox);
    return;
  }
  clearConvertPanel();
  drawBox(320, 168, 496, 210, kWhite, 0);
  char text[24];
  if (message == kConvertShortened) {
    // The count takes four places, so 12 gives "  12 MEMOS SHORTENED", 20 characters, which fits
    // the buffer with its end byte.
    std::snprintf(text, sizeof text, "%4d MEMOS SHORTENED", count);
  } else {
    std::snprintf(text, sizeof text, "%s", messageText(message));
  }
  printAt(41, 11, text, kWhite, kBlack);
  printAt(41, 20, "PLEASE PRESS ESC KEY.", kWhite, kBlack);
  waitForEscape();
}

bool escapePressed() { return readKey() == kKeyEsc; }

// Anything but "not found" means there is a file of that name (one that
// cannot be read is reported when the conversion opens it).
bool fileExists(const char *path) {
  int handle = -1;
  const int error = dosOpen(path, kDosRead, &handle);
  if (error == 0) {
    dosClose(handle);
  }
  return error != kDosFileNotFound && error != kDosPathNotFound;
}

enum NameResult { kNameTaken = 0, kNameCancelled = -1 };

// Asks for the text file's name; for "2 From PQD" an existing file needs an
// OVERWRITE OK.  kNameTaken with the name in `path`.
int askFileName(bool exporting, char *path, int size) {
  // Lives outside the outer loop, so after an N to OVERWRITE the earlier name is still there to be
  // edited.
  uint8_t typed[kConvertNameLimit + 1] = {};
  for (;;) {
    clearConvertPanel();
    printAt(36, 7, "FILE NAME", kWhite, kBlack);
    // The editor is shared with the rest of the program. The inner loop is left only by break, so
    // the two values are put back before any return.
    const int savedPosition = editor.position;
    const int savedKind = editor.editKind;
    editor.editKind = kEditDataInput;
    editor.position = 0;
    setTextCursorVisible(1);
    int endKey = 0;
    int byMouse = 0;
    int length = 0;
    MenuChoice choice;
    for (;;) {
      length = editLine(47, 7, static_cast<int>(std::strlen(reinterpret_cast<char *>(typed))), kConvertNameLimit,
                        &endKey, &byMouse, typed);
      choice = byMouse ? decodeClick(input.mousePosition) : decodeKey(endKey);
      if (endKey == kKeyEsc || choice.mode == kModeLeave || choice.command == kCommandFunction) {
        break;
      }
      if (choice.command == kCommandClear) {
        // The buffer is emptied as well as the display, because editLine is given its length and
        // contents again on the next turn.
        std::memset(typed, 0, sizeof typed);
        editor.position = 0;
        printAt(47, 7, "                    ", kWhite, kBlack);
        continue;
      }
      // Enter on an empty name is ignored, so a name that gets past this loop has at least one
      // character.
      if ((endKey == kKeyEnter || choice.command == kCommandSet) && length > 0) {
        break;
      }
    }
    setTextCursorVisible(0);
    editor.position = savedPosition;
    editor.editKind = savedKind;
    // Asked a second time because the loop breaks both for a finished name and for leaving, and
    // the editor had to be restored first in either case.
    if (endKey == kKeyEsc || choice.mode == kModeLeave || choice.command == kCommandFunction) {
      return kNameCancelled;
    }
    char name[kConvertNameLimit + 1] = {};
    std::memcpy(name, typed, length < kConvertNameLimit ? length : kConvertNameLimit);
    convertFileName(name, path, size);
    const bool exists = fileExists(path);
    if (!exporting) {
      // A missing file is reported here, before the confirmation, and the whole import is given up
      // rather than the name asked again.
      return exists ? kNameTaken : (showConvertMessage(kConvertFileNotFound, 0), kNameCancelled);
    }
    // Tested before the answer about existence is used, so a reserved name is refused even when no
    // such file exists yet.
    if (protectedFileName(path)) {
      // The program's own files are never written over, whatever the answer.
      showConvertMessage(kConvertError, 0);
      return kNameCancelled;
    }
    if (!exists) {
      return kNameTaken;
    }
    printAt(36, 9, "OVERWRITE OK? (Y/N) ", kWhite, kBlack);
    for (;;) {
      MenuChoice answer;
      const KeyCode key = nextMenuEvent(&answer);
      if (isEscapeEvent(key, answer)) {
        return kNameCancelled;
      }
      // Nothing is erased at this point. The old file keeps its contents until exportTextFile
      // creates the new one, so cancelling at a later question leaves it whole.
      if (key == 'Y' || key == 'y') {
        return kNameTaken;
      }
      if (key == 'N' || key == 'n') {
        break;  // the name is asked again
      }
    }
  }
}

// "FILE CONVERT  ENTER(YES)/ESC(NO)" under the panel: true for yes.
bool confirmConversion() {
  const int row = frameState.dataLines + 5;
  drawBox(288, cellBottom(row), 545, cellBottom(row) + 13, kBlack, 1);
  printAt(35, row, "FILE CONVERT  ENTER(YES)/ESC(NO)", kWhite, kBlack);
  bool yes = false;
  for (;;) {
    MenuChoice choice;
    const KeyCode key = nextMenuEvent(&choice);
    if (answersNo(key, choice)) {
      break;
    }
    if (key == kKeyEnter || key == 'Y' || key == 'y') {
      yes = true;
      break;
    }
    if (key == 0) {
      // YES and NO as they stand in the prompt.
      const ScreenPoint p = input.mousePosition;
      const bool onRow = p.y >= cellBottom(row) && p.y < cellBottom(row) + 14;
      if (onRow && p.x >= 49 * 8 && p.x < 52 * 8) {
        yes = true;
        break;
      }
      if (onRow && p.x >= 62 * 8 && p.x < 64 * 8) {
        break;
      }
    }
  }
  // Wipes the prompt after either answer, as its row lies outside the area clearConvertPanel
  // clears.
  printAt(35, row, "                                ", kWhite, kBlack);
  return yes;
}

int runImport() {
  int memoTitles = 0;
  if (screen.mode == kModeMemo) {
    // Asked before the lengths, because whether a length table is acceptable depends on the titles
    // choice.
    const int titles = twoChoiceMenu(" To PQD", "1 INCLUDE TITLES", "2 DO NOT INCLUDE TITLES", true);
    if (titles == 0) {
      return -1;
    }
    memoTitles = titles == 1;
  }
  drawTitleBar(" To PQD");
  ItemLengths lengths;
  if (editItemLengths(screen.mode, memoTitles, &lengths) != 0) {
    return -1;
  }
  char path[kConvertPathSize];
  // The confirmation appears only once a name is taken; a cancelled name ends the import without
  // it.
  if (askFileName(false, path, sizeof path) != kNameTaken || !confirmConversion()) {
    return -1;
  }
  ConvertResult result;
  // The counts in result are not used here; what the user learns comes through the message hook
  // during the conversion.
  return importTextFile(path, screen.mode, lengths, memoTitles, &result);
}

int runExport() {
  // Checked before the menus, so an empty mode gives its message at once instead of after all the
  // questions.
  if (itemStore.itemCount == 0) {
    showConvertMessage(kConvertError, 0);
    return -1;
  }
  const int which =
      twoChoiceMenu(" From PQD", "1 SELECTED DATA ITEMS", "2 MODE DATA ITEMS", convertSelectItems != nullptr);
  if (which == 0) {
    return -1;
  }
  int memoTitles = 0;
  if (screen.mode == kModeMemo) {
    const int titles = twoChoiceMenu(" From PQD", "1 INCLUDE TITLES", "2 DO NOT INCLUDE TITLES", true);
    if (titles == 0) {
      return -1;
    }
    memoTitles = titles == 1;
  }
  drawTitleBar(" From PQD");
  char path[kConvertPathSize];
  if (askFileName(true, path, sizeof path) != kNameTaken) {
    return -1;
  }
  static int positions[kConvertSelectionLimit];
  int count = 0;
  if (which == 1) {
    // The selection's own prompt serves as the confirmation, so confirmConversion is asked only
    // for the whole mode. Accepting with nothing picked counts as cancelling; passed on, a count
    // of 0 would be a convert error.
    if (convertSelectItems("FILE CONVERT ENTER(YES)/ESC(NO)", kSelectionGlyph, positions, &count,
                           kConvertSelectionLimit) != 1 ||
        count == 0) {
      return -1;
    }
  } else if (!confirmConversion()) {
    return -1;
  }
  ConvertResult result;
  // For the whole mode the null positions make exportTextFile take its total from the store, and
  // the count of 0 is ignored.
  return exportTextFile(path, screen.mode, which == 1 ? positions : nullptr, count, memoTitles, &result);
}

}  // namespace

void clearConvertPanel() { drawBox(279, frameState.workAreaBottom + 1, 545, 265, kBlack, 1); }

int fileConvert(int mode, int dataPanelShown) {
  screen.mode = mode;
  // The Memo shows its text in the search panel, never a data panel.
  screen.dataPanelShown = mode != kModeMemo && dataPanelShown;
  // Saved whole and put back below, so the screen's own hooks last for this one call. Each hook is
  // filled separately: a caller may set just one and get the default for the other.
  const ConvertHooks saved = convertHooks;
  if (convertHooks.message == nullptr) {
    convertHooks.message = showConvertMessage;
  }
  if (convertHooks.cancelRequested == nullptr) {
    convertHooks.cancelRequested = escapePressed;
  }
  const int direction = twoChoiceMenu("FILE CONVERT", "1 To PQD", "2 From PQD", frameState.dataInState != 0);
  // Stays -1 when Esc leaves the first menu, since neither direction is then run.
  int result = -1;
  if (direction == 1) {
    result = runImport();
  } else if (direction == 2) {
    result = runExport();
  }
  convertHooks = saved;
  // The mode draws its screen again over a clean panel.
  clearConvertPanel();
  // The same row as the confirmation prompt, cleared here over the full panel width.
  const int promptRow = frameState.dataLines + 5;
  drawBox(279, cellBottom(promptRow), 545, cellBottom(promptRow) + 13, kBlack, 1);
  return result;
}
