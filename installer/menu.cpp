/*
 * Runs the installer's full-screen menu, in which five settings are changed by cursor and number
 * keys. runMenu loads the stored settings, draws them, and then loops on nextKey, writing each
 * accepted number straight into the caller's choices. Saving is left to the caller, who learns
 * from the result whether the user ended with Esc or the input ran out. Items and choices count
 * from 1 on screen and in the helpers, so array lookups subtract 1.
 */
#include "installer/installer.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "screen/keys.h"

#include <cstdio>

namespace {

constexpr int kItemCount = 5;
constexpr int kLabelColumn = 12;
constexpr int kColonColumn = 35;
constexpr int kChoiceColumn = 38;
constexpr int kListRow = 19;
constexpr int kListLastRow = 23;
constexpr int kPromptRow = 17;
constexpr int kPromptColumn = 33;

struct MenuItem {
  const char *label;
  int choiceCount;
  const char *choices[5];
};

// Choices of one item are padded to equal width because writeChoice erases nothing: a shorter text
// would leave the tail of the longer one on screen.
const MenuItem kItems[kItemCount] = {
    {" Mouse                ", 4,
     {"1. Bus Mouse                  ", "2. Serial Mouse Port 1 (COM 1)", "3. Serial Mouse Port 2 (COM 2)",
      "4. Do not use Mouse           "}},
    {" Data communication   ", 2, {"1. Port 1 (COM 1)", "2. Port 2 (COM 2)"}},
    {" Function key display ", 2, {"1. Display function keys       ", "2. Do not display function keys"}},
    {" Schedule time frame  ", 4, {"1. 0 - 24:00", "2. 6 - 22:00", "3. 8 - 22:00", "4. 8 - 20:00"}},
    {" Character code       ", 5,
     {"1. United States  ", "2. Multilingual   ", "3. Portugal       ", "4. Canada-French  ", "5. Norway         "}},
};

constexpr int kMouseNone = 4;
constexpr int kKeysHidden = 2;

int rowOf(int item) { return 2 * item + 4; }

// The order of this table must match kItems, or a number typed for one item would be stored in
// another's setting.
int16_t InstallerChoices::*valueOf(int item) {
  static int16_t InstallerChoices::*const kValues[kItemCount] = {
      &InstallerChoices::mouseType, &InstallerChoices::communicationPort, &InstallerChoices::functionKeyDisplay,
      &InstallerChoices::scheduleTimeFrame, &InstallerChoices::characterCode};
  return kValues[item - 1];
}

void writeLabel(int item, bool highlighted) {
  // The empty text only moves the cursor, so that the highlight codes can be sent just before the
  // label.
  writeAt(rowOf(item), kLabelColumn, "");
  if (highlighted) {
    consoleWrite("\x1b[7;46m");
  }
  consoleWrite(kItems[item - 1].label);
  if (highlighted) {
    consoleWrite("\x1b[m");
  }
}

// The value must lie between 1 and the item's choiceCount; it is used as an index without a check.
void writeChoice(int item, int value) { writeAt(rowOf(item), kChoiceColumn, kItems[item - 1].choices[value - 1]); }

void listChoices(int item) {
  for (int i = 0; i < kItems[item - 1].choiceCount; ++i) {
    writeAt(kListRow + i, kLabelColumn, kItems[item - 1].choices[i]);
  }
}

void eraseChoiceList() {
  for (int row = kListRow; row <= kListLastRow; ++row) {
    writeAt(row, 0, "\x1b[2K");
  }
}

void drawScreen(const InstallerChoices &choices) {
  writeAt(1, 10, "---------- Installation Program ----------");
  writeAt(3, 10, "Select menu using cursor");
  for (int item = 1; item <= kItemCount; ++item) {
    writeLabel(item, item == 1);
    writeAt(rowOf(item), kColonColumn, ":");
    writeChoice(item, choices.*valueOf(item));
  }
  writeAt(kPromptRow, 10, "Enter number to select");
  listChoices(1);
}

// No mouse needs the function-key bar (the keys are then the only way to
// pick a mode), so neither may be switched off while the other is.
bool acceptable(const InstallerChoices &choices, int item, int number) {
  if (number < 1 || number > kItems[item - 1].choiceCount) {
    return false;
  }
  // With the function keys hidden (2), typing 4 on the mouse item is refused and the old choice
  // stays; the user must first show the keys.
  if (item == 1 && number == kMouseNone && choices.functionKeyDisplay == kKeysHidden) {
    return false;
  }
  if (item == 3 && number == kKeysHidden && choices.mouseType == kMouseNone) {
    return false;
  }
  return true;
}

// The next key as the keyboard reader sees it, fed from the terminal through
// the BIOS ring so that both programs map keys the same way; -1 at the end
// of input.
KeyCode nextKey() {
  for (;;) {
    // The terminal is read only when readKey has nothing to give. A stroke that yields no key just
    // sends the loop round for another.
    KeyCode key = readKey();
    if (key != kKeyNone) {
      return key;
    }
    BiosKeystroke stroke = {};
    if (!consoleReadKey(&stroke)) {
      return -1;
    }
    keyboardPush(stroke);
  }
}

}  // namespace

bool runMenu(InstallerChoices *choices) {
  clearScreen();
  readInstallerSettings(choices);
  drawScreen(*choices);
  int current = 1;
  for (;;) {
    // Puts the cursor back behind the prompt, since drawing a label, choice or list leaves it
    // elsewhere.
    writeAt(kPromptRow, kPromptColumn, "");
    KeyCode key = nextKey();
    if (key < 0) {
      return false;
    }
    if (key == kKeyEsc) {
      return true;
    }
    int next = current;
    if (key == kKeyUp && current > 1) {
      next = current - 1;
    } else if (key == kKeyDown && current < kItemCount) {
      next = current + 1;
    } else if (key >= '1' && key <= '5') {
      int number = key - '0';
      if (acceptable(*choices, current, number)) {
        (*choices).*valueOf(current) = static_cast<int16_t>(number);
        writeChoice(current, number);
      }
      continue;
    }
    // Up on the first item and Down on the last leave next equal to current, so nothing is
    // redrawn.
    if (next != current) {
      writeLabel(current, false);
      writeLabel(next, true);
      // Lists differ in length: going from the character codes (5) to the time frames (4) would
      // otherwise leave the fifth code on row 23.
      eraseChoiceList();
      listChoices(next);
      current = next;
    }
  }
}
