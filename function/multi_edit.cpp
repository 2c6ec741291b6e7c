// The screens of the multiple data item edit: the field choice in the right
// panel, the list of value groups in the index panel, and the value of the
// current group under the bounded text editor.
#include "function/multi_edit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frame/frame_state.h"
#include "function/function_menu.h"
#include "screen/editor.h"
#include "screen/graphics.h"
#include "screen/input.h"
#include "screen/line_editor.h"
#include "store/itemtext.h"

namespace {

// Scroll values of a MenuChoice: 1 to 4 move through the groups, 12 and 13 through the field
// choice.
constexpr int kScrollPageBack = 1, kScrollLineBack = 2, kScrollLineForward = 3, kScrollPageForward = 4;
constexpr int kScrollUp = 12, kScrollDown = 13;
constexpr int kEnded = 0;
// Results of the steps below: a mode number from 1 to 6 or kEnded ends the operation, so "go on"
// has to lie outside 0 to 6.
constexpr int kGoOn = -1;

// What the steps hand on to one another. The labels are borrowed from the caller and must stay
// valid for the whole operation.
struct MultiEditScreen {
  const char (*labels)[16] = nullptr;
  int field = 0;
  int top = 0;      // first group on the list
  int current = 0;  // current group
  // The value under the editor and the editor's cursor.
  ItemBuffer value = {};
  // Derived from value by splitLines; a length of 0 marks the end of the lines.
  LineLengths lines = {};
  int column = 36, row = 6, line = 0, extent = 0;
};
MultiEditScreen screen;

int rows() { return frameState.listLines; }

// Stops at y 266, just below the title bar, which therefore survives each clearing.
void clearRightArea() { drawBox(279, frameState.workAreaBottom + 1, 545, 266, kBlack, 1); }

void drawRightTitle() {
  drawBox(279, 267, 545, 286, kCyan, 1);
  printAtPixel(308, 268, "MULTIPLE DATA ITEM EDIT", kWhite, kCyan);
}

void drawLabel(int field, int background) {
  const int row = 6 + field;
  drawBox(289, cellBottom(row), 535, cellBottom(row) + 13, background, 1);
  char text[16] = {};
  // At most 15 characters go into the zeroed 16 bytes, so the copy ends in a NUL even when the
  // label fills its field.
  std::memcpy(text, screen.labels[field], strnlen(screen.labels[field], 15));
  printAt(36, row, text, kWhite, background);
}

void drawFieldChoice() {
  drawRightTitle();
  clearRightArea();
  for (int k = 0; k < kMultiEditFields; ++k) {
    drawLabel(k, k == screen.field ? kBlue : kBlack);
  }
}

// A label row clicked, or -1.
int clickedField(ScreenPoint p) {
  if (p.x < 289 || p.x > 535 || p.y < 56 || p.y > 265) {
    return -1;
  }
  // Rows of 14 pixels from the top: y 265 to 252 give field 0, y 251 gives 1. The area holds 15
  // rows, so those past the last field count as no hit.
  const int field = (265 - p.y) / 14;
  return field < kMultiEditFields ? field : -1;
}

// Esc and FUNCTION end the operation (kEnded), a mode key ends it with that
// mode, anything else goes on.
int endOf(const MenuChoice &choice) {
  // Command 7 is FUNCTION. editGroups has to take it out before calling this, since there it opens
  // the CODE menu instead of ending the operation.
  if (choice.mode == kModeLeave || choice.command == 7) {
    return kEnded;
  }
  if (choice.mode >= 1 && choice.mode <= 6) {
    return choice.mode;
  }
  return kGoOn;
}

// The field choice: kGoOn once a field was taken with SET.
int chooseField() {
  drawFieldChoice();
  for (;;) {
    MenuChoice choice;
    const KeyCode key = nextMenuEvent(&choice);
    const int end = endOf(choice);
    if (end != kGoOn) {
      return end;
    }
    int field = screen.field;
    if (key == 0) {
      const int clicked = clickedField(input.mousePosition);
      // A click beside the labels keeps the present field. A click on a label only highlights it;
      // SET (command 10) takes it.
      field = clicked >= 0 ? clicked : field;
    } else if (choice.scroll == kScrollUp) {
      field = std::max(0, field - 1);
    } else if (choice.scroll == kScrollDown) {
      field = std::min(kMultiEditFields - 1, field + 1);
    }
    if (field != screen.field) {
      drawLabel(screen.field, kBlack);
      screen.field = field;
      drawLabel(field, kBlue);
    }
    if (choice.command == 10) {
      return kGoOn;
    }
  }
}

void drawGroupRow(int g, int background) {
  // Lets makeCurrent ask for the old row without checking whether it has been scrolled away.
  if (g < screen.top || g >= screen.top + rows() || g >= valueGroupCount()) {
    return;  // not on the list as it stands
  }
  const int row = 4 + g - screen.top;
  drawBox(7, cellBottom(row), 273, cellBottom(row) + 13, background, 1);
  uint8_t value[kItemSize];
  const int length = valueGroupValue(g, value);
  if (length <= 0) {
    return;
  }
  static const uint8_t kLineEnds[] = {kLineBreak, kFieldSeparator, kTextEnd, 0};
  char text[33] = {};
  // Only the first line of the value is listed, cut at 32 characters so that the 33rd byte stays a
  // NUL. Zeros inside it become blanks below, as they would end the string early.
  const int shown = spanUntilAny(value, kLineEnds, std::min(length, 32));
  std::memcpy(text, value, shown);
  for (int i = 0; i < shown; ++i) {
    text[i] = text[i] == 0 ? ' ' : text[i];
  }
  printAt(2, row, text, kWhite, background);
}

void drawGroupList() {
  drawBox(7, frameState.workAreaBottom + 1, 273, 293, kBlack, 1);
  printAtPixel(24, 296, " I N D E X   ", kWhite, kCyan);
  for (int g = screen.top; g < valueGroupCount() && g < screen.top + rows(); ++g) {
    drawGroupRow(g, g == screen.current ? kBlue : kBlack);
  }
}

void drawValue() {
  clearRightArea();
  splitLines(&screen.value, &screen.lines, kCardLineWidth);
  int start = 0;
  for (int k = 0; k < frameState.dataLines && screen.lines.length[k] != 0; ++k) {
    const int length = screen.lines.length[k];
    int shown = length;
    const uint8_t last = screen.value.text[start + length - 1];
    // A line's length counts the mark that ends it. "ABC" with a line break has length 4: three
    // characters are printed, but start moves on by 4.
    if (last == kLineBreak || last == kFieldSeparator) {
      --shown;
    }
    char text[33] = {};
    std::memcpy(text, screen.value.text + start, shown);
    printAt(36, 6 + k, text, kWhite, kBlack);
    start += length;
  }
}

// The current group's value into the editor, unapplied changes dropped.
void loadValue() {
  // The zeros behind the value matter: insertCode and applyEdit find its end by the first zero
  // byte.
  std::memset(&screen.value, 0, sizeof screen.value);
  std::memset(&screen.lines, 0, sizeof screen.lines);
  // A negative length is treated as an empty value.
  const int length = std::max(0, valueGroupValue(screen.current, screen.value.text));
  screen.column = 36;
  screen.row = 6;
  screen.line = 0;
  screen.extent = length;
  editor.position = 0;
  drawValue();
}

void makeCurrent(int g) {
  // Needs at least one group, or the clamp's upper bound falls below its lower one; startGroups
  // sees to that by stopping when none were built.
  g = std::clamp(g, 0, valueGroupCount() - 1);
  int top = screen.top;
  if (g < top) {
    top = g;
  } else if (g >= top + rows()) {
    // Scrolls just far enough to show the group as the last row: with 10 rows and top 0, group 10
    // gives top 1.
    top = g - rows() + 1;
  }
  const int previous = screen.current;
  screen.current = g;
  if (top != screen.top) {
    screen.top = top;
    drawGroupList();
  } else if (previous != g) {
    drawGroupRow(previous, kBlack);
    drawGroupRow(g, kBlue);
  }
  // Runs even when the group is unchanged, so a line back on the first group drops unapplied
  // changes. A page back there does nothing and keeps them.
  loadValue();
}

void moveGroup(int scroll) {
  switch (scroll) {
    case kScrollLineBack:
      makeCurrent(screen.current - 1);
      break;
    case kScrollLineForward:
      makeCurrent(screen.current + 1);
      break;
    case kScrollPageBack:
      if (screen.current > 0) {
        // The list moves before the current group does, which keeps the highlight on its row: with
        // 10 rows, top 12 and current 15 become 2 and 5.
        screen.top = std::max(0, screen.top - rows());
        drawGroupList();
        makeCurrent(std::max(0, screen.current - rows()));
      }
      break;
    case kScrollPageForward:
      if (screen.current + 1 < valueGroupCount()) {
        const int last = valueGroupCount() - 1;
        // The top stops where the last group fills the last row. With 25 groups and 10 rows, top
        // 12 goes to 15, not 22.
        screen.top = std::min(screen.top + rows(), std::max(0, last - rows() + 1));
        drawGroupList();
        makeCurrent(std::min(last, screen.current + rows()));
      }
      break;
    default:
      break;
  }
}

// "DATA ITEM NOT FOUND !!" until Esc or FUNCTION (or a mode key).
int showNoGroup() {
  clearRightArea();
  printAt(36, 6, "DATA ITEM NOT FOUND !!", kWhite, kBlack);
  for (;;) {
    MenuChoice choice;
    nextMenuEvent(&choice);
    const int end = endOf(choice);
    if (end != kGoOn) {
      return end;
    }
  }
}

// The cards that kept their old value, said in the panel until a key.
void showSkipped(int skipped) {
  char text[40];
  std::snprintf(text, sizeof text, "%d DATA ITEMS NOT CHANGED !!", skipped);
  clearRightArea();
  printAt(36, 6, text, kWhite, kBlack);
  MenuChoice choice;
  // This key only dismisses the message; its choice is dropped, even if it was a mode key.
  nextMenuEvent(&choice);
}

// Runs after the field choice and again after each applied change, since the change can alter the
// groups. The list then starts over at its first group.
int startGroups() {
  screen.top = 0;
  screen.current = 0;
  if (buildValueGroups(screen.field) == 0) {
    return showNoGroup();
  }
  drawGroupList();
  loadValue();
  return kGoOn;
}

int applyEdit() {
  int length = 0;
  // A line break does not end the value, so several lines are applied together; the first NUL,
  // field separator or text end does.
  while (length < kItemSize && screen.value.text[length] != 0 && screen.value.text[length] != kFieldSeparator &&
         screen.value.text[length] != kTextEnd) {
    ++length;
  }
  const MultiEditResult result = applyValueToGroup(screen.field, screen.current, screen.value.text, length);
  if (result.skipped > 0) {
    // Shown before the groups are rebuilt, because loadValue then draws over the same panel.
    showSkipped(result.skipped);
  }
  return startGroups();
}

void insertCode(int code) {
  uint8_t *text = screen.value.text;
  int end = 0;
  while (end < kItemSize && text[end] != 0) {
    ++end;
  }
  const int p = std::min(editor.position, end);
  // Without a character, or with the value already at kItemSize, the text and the cursor stay as
  // they were.
  if (code == 0 || end >= kItemSize) {
    return;
  }
  std::memmove(text + p + 1, text + p, end - p);
  text[p] = static_cast<uint8_t>(code);
  screen.extent = std::max(screen.extent, end + 1);
  editor.position = p + 1;
  drawValue();
  // The cursor goes on after the character, on whatever line it now is.
  splitLines(&screen.value, &screen.lines, kCardLineWidth);
  int start = 0;
  int line = 0;
  // Skips each line that ends at or before the new cursor place, but never goes past the last
  // line. With lines of 4 and 6 characters and p = 3, the place is 4, so the cursor lands at the
  // start of the second line.
  while (screen.lines.length[line] != 0 && start + screen.lines.length[line] <= p + 1 &&
         screen.lines.length[line + 1] != 0) {
    start += screen.lines.length[line++];
  }
  screen.line = line;
  screen.row = 6 + std::min(line, frameState.dataLines - 1);
  screen.column = 36 + (p + 1 - start);
}

int editGroups() {
  for (;;) {
    int endKey = 0;
    int byMouse = 0;
    // The editor settings are made anew on each pass, before every call of the editor.
    editor.editKind = kEditSearchLine;  // no mask, no new line below the last
    editor.combineAllowed = 0;
    editor.view = EditorView{};
    setTextCursorVisible(1);
    screen.extent = editBoundedText(&screen.column, &screen.row, &screen.line, screen.extent, kCardLineWidth,
                                    &endKey, &byMouse, &screen.lines, &screen.value, kItemSize);
    setTextCursorVisible(0);
    const MenuChoice choice = byMouse ? decodeClick(input.mousePosition) : decodeKey(endKey);
    // Tested ahead of endOf, which would end the operation on the same command. The value and
    // cursor are kept in screen, so editing resumes where it stopped.
    if (choice.command == 7) {
      if (functionMenu(kMenuEditing) == kFnCode) {
        insertCode(functionMenuState.chosenCode);
      }
      continue;
    }
    const int end = endOf(choice);
    if (end != kGoOn) {
      return end;
    }
    if (choice.command == 10) {
      // Returns kGoOn while there are groups to edit; otherwise it carries the choice that ended
      // the "not found" message.
      const int after = applyEdit();
      if (after != kGoOn) {
        return after;
      }
    } else if (choice.scroll >= 1 && choice.scroll <= 4) {
      moveGroup(choice.scroll);
    }
  }
}

}  // namespace

// Each step runs only if the one before returned kGoOn. The caller gets 0 or the number of the
// mode key that ended the operation, never -1.
int multipleDataItemEdit(const char (*labels)[16]) {
  screen = MultiEditScreen{};
  screen.labels = labels;
  const int16_t mode = frameState.currentMode;
  // The editor warns ten places before the limit in the modes, eleven here.
  frameState.currentMode = 0;
  int result = chooseField();
  if (result == kGoOn) {
    result = startGroups();
  }
  if (result == kGoOn) {
    result = editGroups();
  }
  // Every path comes through here, so the mode zeroed above is always put back; an early return
  // added in between would leave it at 0.
  frameState.currentMode = mode;
  editor.position = 0;
  return result;
}
