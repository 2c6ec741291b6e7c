// The key rules of the field editor, shared with the bounded text editor.
// The text is edited in place; LineLengths is kept in step with every change
// and split again only when text moves across lines, so a keystroke that
// stays within a line reprints that line alone.
#include "screen/editor_core.h"

#include <algorithm>
#include <cstring>

#include "frame/frame_state.h"
#include "frame/mainscreen.h"
#include "frame/settings.h"
#include "screen/graphics.h"
#include "screen/input.h"
#include "screen/line_editor.h"

namespace {

// Runs one editing session over a text kept as a run of bytes plus a table of display line
// lengths. run waits for a click or key; the handlers change text, lengths, cursor and screen and
// answer with a Step, which makes run go on, return the extent, or return -1 for a hand-over. The
// text position lives in the global editor, while row, column and line are the caller's, reached
// through pointers, so a move has to keep all four in step.
enum class Step { kGoOn, kEnd, kHandOver };


bool isSeparator(uint8_t b) { return b == kFieldSeparator || b == kLineBreak; }

// --- the text ---------------------------------------------------------
uint8_t byteAt(EditSession &s, int i) { return i >= 0 && i < s.limit ? s.item->text[i] : 0; }
bool emptyText(EditSession &s) { return editor.position == 0 && byteAt(s, 0) == 0; }
// Typing in the last place leaves the extent at limit - 1, so the extent alone cannot tell a full
// text from one with a single free place. With a limit of 384, extent 383 is full when byte 383 is
// set.
bool textFull(EditSession &s) {
  return s.extent >= s.limit || (s.extent == s.limit - 1 && byteAt(s, s.limit - 1) != 0);
}
// The byte at limit-1 drops off.
void shiftRight(EditSession &s, int from) {
  if (from < s.limit - 1) {
    std::memmove(s.item->text + from + 1, s.item->text + from, s.limit - 1 - from);
  }
}
void shiftLeft(EditSession &s, int from) {
  if (from < s.limit - 1) {
    std::memmove(s.item->text + from, s.item->text + from + 1, s.limit - 1 - from);
  }
  s.item->text[s.limit - 1] = 0;
}
void shrinkExtent(EditSession &s) {
  // Called after shiftLeft. When a full text of 384 bytes with extent 383 loses one byte, 383
  // remain and byte 382 is still set, so the extent is already right and must not drop.
  if (s.extent == s.limit - 1 && byteAt(s, s.limit - 2) != 0) {
    return;
  }
  if (s.extent > 0) {
    --s.extent;
  }
}
bool inFirstField(EditSession &s) {
  for (int i = 0; i < s.limit && s.item->text[i] != 0; ++i) {
    if (s.item->text[i] == kFieldSeparator) {
      // A cursor on the separator itself still counts as in the first field, since a character
      // typed there is inserted before it.
      return editor.position <= i;
    }
  }
  return true;
}

// --- lines and the cursor ----------------------------------------------
int lineLength(EditSession &s, int k) { return k >= 0 && k < kLineLengthsSize ? s.lines->length[k] : 0; }
int lineStart(EditSession &s, int k) {
  int start = 0;
  for (int i = 0; i < k && i < kLineLengthsSize && s.lines->length[i] != 0; ++i) {
    start += s.lines->length[i];
  }
  return start;
}
void setLineLength(EditSession &s, int k, int value) {
  if (k >= 0 && k < kLineLengthsSize - 1) {
    s.lines->length[k] = static_cast<uint8_t>(value);
  }
}
int columnInLine(EditSession &s) { return *s.column - s.originColumn; }
int firstLine(EditSession &s) { return *s.line - (*s.row - s.originRow); }
int lastRow(EditSession &s) { return s.originRow + s.rows - 1; }

void resplit(EditSession &s) {
  splitLines(s.item, s.lines, s.width);
  // The field labels belong to the global editor state, so a bounded session must not overwrite
  // them with its own text's fields.
  if (!s.bounded) {
    buildLineLabels(s.lines, s.item);
  }
}

// --- drawing ---------------------------------------------------------------
uint8_t shownAs(const EditSession &s, uint8_t b) { return b == 0 ? ' ' : (s.masked ? kPasswordMask : b); }
void putCell(EditSession &s, int column, int row, uint8_t b) {
  const uint8_t shown = shownAs(s, b);
  drawTextN(column * 8, cellBottom(row), &shown, 1, kWhite, kBlack);
}

// One display line in the text area, the way the editor prints it: colour 1
// on 0 from the origin column, separators as their glyphs, blanks to the
// line width.  Nothing when the line's row is outside the text area.
void drawEditLine(const EditSession &s, int line, int first) {
  const int row = s.originRow + line - first;
  if (line < 0 || row < s.originRow || row >= s.originRow + s.rows) {
    return;
  }
  const uint8_t *lengths = s.lines->length;
  int start = 0;
  int i = 0;
  for (; i < line && i < kLineLengthsSize && lengths[i] != 0; ++i) {
    start += lengths[i];
  }
  // If the lengths end before the wanted line, i stops short of it and the length is 0, which
  // prints a blank row over whatever stood there.
  const int length = i == line && line < kLineLengthsSize ? std::min<int>(lengths[line], s.width) : 0;
  uint8_t cells[kCardLineWidth] = {};
  const int width = std::min(s.width, kCardLineWidth);
  for (int k = 0; k < width; ++k) {
    const int at = start + k;
    uint8_t b = k < length && at < s.limit ? s.item->text[at] : 0;
    cells[k] = shownAs(s, b);
  }
  drawTextN(s.originColumn * 8, cellBottom(row), cells, width, kWhite, kBlack);
}

void redrawFrom(EditSession &s, int k) {
  if (s.view && s.view->redrawFrom) {
    s.view->redrawFrom(k, firstLine(s));
    return;
  }
  for (int line = std::max(k, firstLine(s)); line < firstLine(s) + s.rows; ++line) {
    drawEditLine(s, line, firstLine(s));
  }
}
void scrolledUp(EditSession &s) {
  if (s.view && s.view->scrollUp) {
    s.view->scrollUp(firstLine(s));
  } else {
    redrawFrom(s, firstLine(s));
  }
}
void scrolledDown(EditSession &s) {
  if (s.view && s.view->scrollDown) {
    s.view->scrollDown(firstLine(s));
  } else {
    redrawFrom(s, firstLine(s));
  }
}
void clearTextArea(EditSession &s, int left) {
  const int top = s.schedule ? 251 : 265;
  drawBox(left, frameState.workAreaBottom + 1, 545, top, kBlack, 1);
}
void drawMarks(EditSession &s) {
  if (s.view && s.view->drawMarks) {
    s.view->drawMarks();
  }
}

// Down one line keeping the column, scrolling at the last row.
void toLineBelow(EditSession &s) {
  // The line moves before the scroll: at the last row the row stays, so firstLine is already one
  // higher when scrolledUp hands it to the view.
  ++*s.line;
  if (*s.row >= lastRow(s)) {
    scrolledUp(s);
  } else {
    ++*s.row;
  }
}
// The cursor to column 0 of the next line.
void toNextLine(EditSession &s) {
  *s.column = s.originColumn;
  toLineBelow(s);
}
// Up one line keeping the column, scrolling at the top row.
void toPreviousLine(EditSession &s) {
  --*s.line;
  if (*s.row <= s.originRow) {
    scrolledDown(s);
  } else {
    --*s.row;
  }
}
// Onto the last place of the line above (a step left from a line's start).
void toEndOfPreviousLine(EditSession &s) {
  // Has to come first, because the column below is taken from the length of the line now current.
  toPreviousLine(s);
  *s.column = s.originColumn + lineLength(s, *s.line) - 1;
}
void toPageAt(EditSession &s, int first) {
  *s.line = first;
  *s.row = s.originRow;
  *s.column = s.originColumn;
  editor.position = lineStart(s, first);
}

void updateCursorColour(EditSession &s) {
  bool nearlyFull;
  if (s.bounded) {
    const int warn = s.limit - (frameState.currentMode == 0 ? 11 : 10);
    nearlyFull = s.extent >= warn;
  } else {
    nearlyFull = s.extent >= 374 || (s.extent == 373 && byteAt(s, 373) == kFieldSeparator);
  }
  editor.cursorColour = nearlyFull ? kRed : kWhite;
}

Step finish(EditSession &s, int key, int byMouse) {
  *s.endKey = key;
  *s.endedByMouse = byMouse;
  return Step::kEnd;
}

// --- the keys ---------------------------------------------------------------
Step handOverCharacter(EditSession &s, uint8_t ch) {
  // A separator under the cursor is moved along and kept; another byte is replaced. The extent is
  // not adjusted, as run returns -1 instead of it after a hand-over.
  if (isSeparator(byteAt(s, editor.position))) {
    shiftRight(s, editor.position);
  }
  s.item->text[editor.position] = ch;
  if (editor.position < s.limit - 1) {
    ++*s.column;
  }
  editor.position = 1;
  return Step::kHandOver;
}

// Typing replaces the byte under the cursor, except on a separator, where it inserts so that
// fields and line breaks survive. A full text therefore still accepts replacements but ignores
// insertions.
Step typeCharacter(EditSession &s, uint8_t ch) {
  bool inserted = false;
  if (isSeparator(byteAt(s, editor.position))) {
    if (textFull(s)) {
      return Step::kGoOn;
    }
    shiftRight(s, editor.position);
    ++s.extent;
    inserted = true;
  }
  s.item->text[editor.position] = ch;
  putCell(s, *s.column, *s.row, ch);
  const int c = columnInLine(s);
  if (editor.position >= s.limit - 1) {
    setLineLength(s, *s.line, c + 1);  // the last place keeps the last character
    return Step::kGoOn;
  }
  if (c + 1 < s.width) {
    ++editor.position;
    ++*s.column;
    setLineLength(s, *s.line, std::max(lineLength(s, *s.line), c + 1));
    s.extent = std::max(s.extent, editor.position);
    // The separator after the new character belongs to this line and may just have been shifted
    // here, so it is printed again and counted: a character in column 4 and a separator in column
    // 5 make a length of 6.
    if (isSeparator(byteAt(s, editor.position))) {
      putCell(s, *s.column, *s.row, byteAt(s, editor.position));
      setLineLength(s, *s.line, c + 2);
    }
    return Step::kGoOn;
  }
  // The line is full: the cursor goes on on the next display line.
  if (inserted && isSeparator(byteAt(s, editor.position + 1))) {
    // The insertion has pushed the separator beyond the last column, so the lines from here on no
    // longer fit their lengths and the text is split again.
    setLineLength(s, *s.line, s.width + 1);
    resplit(s);
    redrawFrom(s, *s.line);
  } else {
    setLineLength(s, *s.line, s.width);
  }
  ++editor.position;
  s.extent = std::max(s.extent, editor.position);
  toNextLine(s);
  return Step::kGoOn;
}

Step enterKey(EditSession &s) {
  if (!s.bounded && editor.editKind == kEditSearchLine && editorHandOver()) {
    // In the Schedule the bytes from the cursor on move up to make room for the line break; in the
    // other modes the break replaces the byte there.
    if (s.schedule) {
      shiftRight(s, editor.position);
    }
    s.item->text[editor.position] = kLineBreak;
    *s.column = s.originColumn;
    ++*s.row;
    ++*s.line;
    editor.position = 1;
    return Step::kHandOver;
  }
  // A line break in the last place would leave the cursor nowhere to go.
  if (editor.position >= s.limit - 1) {
    return Step::kGoOn;
  }
  const uint8_t b = byteAt(s, editor.position);
  if (!isSeparator(b)) {
    if (textFull(s)) {
      return Step::kGoOn;
    }
    shiftRight(s, editor.position);
    s.item->text[editor.position] = kLineBreak;
    ++s.extent;
    // With text behind the break, the rest of the line moves down and the lines below change. At
    // the end of the text just this line grows: a break in column 4 makes its length 5. The
    // drawing comes before the cursor moves, while firstLine still fits the screen.
    if (byteAt(s, editor.position + 1) != 0) {
      resplit(s);
      redrawFrom(s, *s.line);
    } else {
      setLineLength(s, *s.line, columnInLine(s) + 1);
      putCell(s, *s.column, *s.row, kLineBreak);
    }
  } else {
    if (textFull(s) || byteAt(s, s.extent) != 0) {
      return Step::kGoOn;
    }
    shiftRight(s, editor.position);
    s.item->text[editor.position] = kLineBreak;
    ++s.extent;
    resplit(s);
    redrawFrom(s, *s.line);
  }
  ++editor.position;
  toNextLine(s);
  return Step::kGoOn;
}

Step upKey(EditSession &s) {
  // With nothing typed there is nowhere to move, so the key ends the call and the caller can use
  // it.
  if (emptyText(s)) {
    return finish(s, kKeyUp, 0);
  }
  if (*s.line == 0) {
    return Step::kGoOn;
  }
  const int c = columnInLine(s);
  toPreviousLine(s);
  const int length = lineLength(s, *s.line);
  // A shorter line takes the cursor on its last character: from column 20 onto a line of 12 it
  // lands in column 11.
  if (length <= c) {
    *s.column = s.originColumn + length - 1;
  }
  editor.position = lineStart(s, *s.line) + columnInLine(s);
  return Step::kGoOn;
}

Step downKey(EditSession &s) {
  if (emptyText(s)) {
    return finish(s, kKeyDown, 0);
  }
  const int c = columnInLine(s);
  const int current = lineLength(s, *s.line);
  const int next = current != 0 ? lineLength(s, *s.line + 1) : 0;
  if (next != 0) {
    toLineBelow(s);
    const int start = lineStart(s, *s.line);
    int column = c;
    // The cursor lands on a closing separator but behind any other last character, where typing
    // appends. From column 20 onto a line of 12 that is column 11 or 12. As next is at most c
    // here, the extra step stays within the width.
    if (next <= c) {
      column = next - 1;
      if (!isSeparator(byteAt(s, start + column))) {
        ++column;
      }
    }
    *s.column = s.originColumn + column;
    editor.position = start + column;
    return Step::kGoOn;
  }
  const int endOfLine = lineStart(s, *s.line) + current;
  const bool opensLine = !s.bounded || editor.editKind == kEditDataInput;
  // Below the last line there is a place for the cursor only when that line is full or closed by a
  // separator; otherwise the next character still belongs to it. The limit test keeps the position
  // inside the text.
  if (opensLine && current != 0 && (current >= s.width || isSeparator(byteAt(s, endOfLine - 1))) &&
      endOfLine < s.limit) {
    editor.position = endOfLine;
    toNextLine(s);
    return Step::kGoOn;
  }
  // The row goes up while the line stays, so firstLine rises by one and the view scrolls without
  // moving the cursor in the text.
  if (s.schedule && editor.alarmSet && *s.row >= lastRow(s)) {
    // The cursor's line moves up with the text to uncover the alarm line.
    --*s.row;
    scrolledUp(s);
  }
  return Step::kGoOn;
}

Step rightKey(EditSession &s) {
  const uint8_t b = byteAt(s, editor.position);
  if (editor.position >= s.limit - 1 || b == 0) {
    return Step::kGoOn;
  }
  // Bounded kinds other than data input keep the cursor on the last character instead of letting
  // it step behind the text.
  if (s.bounded && editor.editKind != kEditDataInput && byteAt(s, editor.position + 1) == 0) {
    return Step::kGoOn;
  }
  const int c = columnInLine(s);
  ++editor.position;
  // Three outcomes: the next place on this line, the place just behind the last character of the
  // text if the line has room, or the start of the next line. From column 31 of a 32-column line
  // the last applies.
  if (c + 1 < lineLength(s, *s.line) && c + 1 < s.width) {
    ++*s.column;
  } else if (byteAt(s, editor.position) == 0 && !isSeparator(b) && c + 1 < s.width) {
    ++*s.column;
  } else {
    toNextLine(s);
  }
  return Step::kGoOn;
}

Step leftKey(EditSession &s) {
  if (editor.position == 0) {
    return s.schedule ? finish(s, kKeyLeft, 0) : Step::kGoOn;
  }
  --editor.position;
  if (columnInLine(s) == 0) {
    toEndOfPreviousLine(s);
  } else {
    --*s.column;
  }
  return Step::kGoOn;
}

// PgUp, PgDn: the page from display line `first`, on a cleared text area
// with the item's marks.
void turnPageTo(EditSession &s, int first) {
  // Sets line and row first, because the redraw takes its top line from them.
  toPageAt(s, first);
  clearTextArea(s, s.schedule ? 328 : 280);
  redrawFrom(s, *s.line);
  drawMarks(s);
}

Step pageUpKey(EditSession &s) {
  if (emptyText(s)) {
    return finish(s, kKeyPgUp, 0);
  }
  const int first = firstLine(s);
  if (first <= 0) {
    return Step::kGoOn;
  }
  turnPageTo(s, std::max(0, first - s.rows));
  return Step::kGoOn;
}

Step pageDownKey(EditSession &s) {
  if (emptyText(s)) {
    return finish(s, kKeyPgDn, 0);
  }
  const int target = firstLine(s) + s.rows;
  if (lineLength(s, target) != 0) {
    turnPageTo(s, target);
    return Step::kGoOn;
  }
  if (s.schedule && editor.alarmSet && target >= 2 && lineLength(s, target - 1) != 0) {
    const int before = target - 2;
    const int beforeLength = lineLength(s, before);
    const bool ends = beforeLength >= kScheduleLineWidth ||
                      byteAt(s, lineStart(s, before) + beforeLength - 1) == kLineBreak;
    if (ends && lineStart(s, target - 1) < s.limit) {
      toPageAt(s, target - 1);
      clearTextArea(s, 336);
      redrawFrom(s, *s.line);
    }
  }
  return Step::kGoOn;
}

// The text of the cursor's line printed again (after Ins or Del within it).
void reprintLine(EditSession &s) { drawEditLine(s, *s.line, firstLine(s)); }

Step insKey(EditSession &s) {
  if (byteAt(s, editor.position) == 0 || textFull(s)) {
    return Step::kGoOn;
  }
  shiftRight(s, editor.position);
  s.item->text[editor.position] = ' ';
  ++s.extent;
  setLineLength(s, *s.line, lineLength(s, *s.line) + 1);
  // At a width of 32, a line growing from 31 to 32 is just reprinted; growing to 33 it pushes text
  // into the next line and everything from here is split again.
  if (lineLength(s, *s.line) > s.width) {
    resplit(s);
    redrawFrom(s, *s.line);
  } else {
    reprintLine(s);
  }
  return Step::kGoOn;
}

Step delKey(EditSession &s) {
  const uint8_t b = byteAt(s, editor.position);
  // Field separators are not deleted here or in backspaceKey, so the number of fields in the text
  // stays the same.
  if (b == 0 || b == kFieldSeparator) {
    return Step::kGoOn;
  }
  const int length = lineLength(s, *s.line);
  shiftLeft(s, editor.position);
  shrinkExtent(s);
  // Removing a line break joins two lines, and a full line may draw text up from the next one;
  // both need a new split. Otherwise one length and one row change.
  if (length < s.width && b != kLineBreak) {
    setLineLength(s, *s.line, length - 1);
    reprintLine(s);
  } else {
    resplit(s);
    redrawFrom(s, *s.line);
  }
  return Step::kGoOn;
}

Step backspaceKey(EditSession &s) {
  if (editor.position == 0 || byteAt(s, editor.position - 1) == kFieldSeparator) {
    return Step::kGoOn;
  }
  const int c = columnInLine(s);
  shiftLeft(s, editor.position - 1);
  shrinkExtent(s);
  --editor.position;
  // Must run before the split, since the old length of the line above shows where the removed byte
  // stood: with 32 places it was in column 31, and the cursor goes there.
  if (c == 0) {
    toEndOfPreviousLine(s);
  } else {
    --*s.column;
  }
  resplit(s);
  redrawFrom(s, *s.line);
  return Step::kGoOn;
}

// A command from a function key or the command column, filtered.
Step command(EditSession &s, const MenuChoice &choice, int key, int byMouse) {
  // A mode choice ends the call whatever the editor's state; the filters below concern commands
  // alone.
  if (choice.mode != 0) {
    return finish(s, key, byMouse);
  }
  switch (choice.command) {
    case kCommandCombine:
      if (!editor.combineAllowed) {
        return Step::kGoOn;
      }
      if (editor.editKind == kEditSearchLine && editorHandOver()) {
        s.item->text[0] = kTermSeparator;
        *s.column = s.originColumn + 1;
        editor.position = 1;
        return Step::kHandOver;
      }
      // The term separator goes through the ordinary typing rules, so it replaces a character or
      // is inserted before a separator.
      return inFirstField(s) ? typeCharacter(s, kTermSeparator) : Step::kGoOn;
    case kCommandDateTime:
      return s.schedule ? finish(s, key, byMouse) : Step::kGoOn;
    case kCommandMark:
    case kCommandNext:
    case kCommandSet:
    case kCommandPage2F3:
      return frameState.dataInState ? finish(s, key, byMouse) : Step::kGoOn;
    default:
      return finish(s, key, byMouse);
  }
}

Step functionKey(EditSession &s, KeyCode key) {
  if (!systemSettings.functionKeyDisplay) {
    return Step::kGoOn;
  }
  if (key == kKeyF9) {
    // The key bar is switched without ending the call, so the caller does not see F9.
    cycleKeyBar(key);
    return Step::kGoOn;
  }
  const MenuChoice choice = decodeKey(key);
  if (s.bounded) {
    return choice.mode != 0 || choice.command != 0 ? finish(s, key, 0) : Step::kGoOn;
  }
  return command(s, choice, key, 0);
}

Step handleKey(EditSession &s, KeyCode key) {
  if (isTypedCharacter(key)) {
    if (!s.bounded && editor.editKind == kEditSearchLine && editorHandOver()) {
      return handOverCharacter(s, static_cast<uint8_t>(key));
    }
    return typeCharacter(s, static_cast<uint8_t>(key));
  }
  switch (key) {
    case kKeyEnter:
      // Enter closes a bounded input line, while the other bounded kinds take it as a line break
      // in the text.
      if (s.bounded && editor.editKind == kEditDataInput) {
        return finish(s, key, 0);
      }
      return enterKey(s);
    case kKeyUp:
      return upKey(s);
    case kKeyDown:
      return downKey(s);
    case kKeyRight:
      return rightKey(s);
    case kKeyLeft:
      return leftKey(s);
    case kKeyPgUp:
      return pageUpKey(s);
    case kKeyPgDn:
      return pageDownKey(s);
    case kKeyIns:
      return insKey(s);
    case kKeyDel:
      return delKey(s);
    case kKeyBackspace:
      return backspaceKey(s);
    case kKeyShiftUp:
    case kKeyShiftDown:
    case kKeyEsc:
      return finish(s, key, 0);
    case kKeyShiftPgUp:
    case kKeyShiftPgDn:
      return s.bounded || editor.indexMovesAllowed ? finish(s, key, 0) : Step::kGoOn;
    default:
      break;
  }
  const bool editTextKeys = (key >= kKeyF1 && key <= kKeyF9) || key == kKeyShiftF1;
  const bool boundedKeys = key >= kKeyF1 && key <= kKeyF9;
  // Shift+F1 passes in the unbounded editor and is ignored in a bounded session.
  if (s.bounded ? boundedKeys : editTextKeys) {
    return functionKey(s, key);
  }
  return Step::kGoOn;
}

Step lowerScroll(EditSession &s, int scroll) {
  flashScrollButton(scroll);
  static constexpr KeyCode kActs[4] = {kKeyPgUp, kKeyUp, kKeyDown, kKeyPgDn};
  // Buttons 11 to 14 map to table places 0 to 3, so 12 acts as the Up key. If that key ends the
  // call, the caller gets the key code with endedByMouse 0, not a click.
  return handleKey(s, kActs[scroll - 11]);
}

Step handleClick(EditSession &s) {
  const MenuChoice choice = decodeClick(input.mousePosition);
  if (choice.scroll >= 11 && choice.scroll <= 14) {
    if (s.bounded && editor.editKind != kEditDataInput) {
      return Step::kGoOn;
    }
    return lowerScroll(s, choice.scroll);
  }
  if (choice.scroll >= 1 && choice.scroll <= 4) {
    flashScrollButton(choice.scroll);
    const bool pages = choice.scroll == 1 || choice.scroll == 4;
    // Upper buttons 2 and 3 always end the call; 1 and 4 do so in a bounded session or when index
    // moves are allowed.
    if (s.bounded || !pages || editor.indexMovesAllowed) {
      return finish(s, -1, 1);
    }
    return Step::kGoOn;
  }
  if (!s.bounded && (choice.mode != 0 || choice.command != 0)) {
    return command(s, choice, -1, 1);
  }
  return finish(s, -1, 1);
}

int run(EditSession &s) {
  for (;;) {
    Step step;
    if (pollClick()) {
      step = handleClick(s);
    } else {
      // Worked out before each key read, so the cursor turns red as the text fills and white again
      // after deletions.
      updateCursorColour(s);
      input.cursorColour = editor.cursorColour;
      showTextCursor(*s.column, *s.row);
      const KeyCode k = readKey();
      if (k == kKeyNone) {
        // Going round without a key lets pollClick look for a click again.
        continue;
      }
      step = handleKey(s, k);
    }
    if (step == Step::kHandOver) {
      return -1;
    }
    if (step == Step::kEnd) {
      return s.extent;
    }
  }
}

}  // namespace

// Fills in what the caller passes and leaves the other members at their defaults; editText sets
// the mode, origin, rows and view before it runs the session.
EditSession editSessionOf(int *column, int *row, int *line, int extent, int width, int *endKey,
                          int *endedByMouse, LineLengths *lines, ItemBuffer *item) {
  EditSession session;
  session.width = width;
  session.item = item;
  session.lines = lines;
  session.column = column;
  session.row = row;
  session.line = line;
  session.extent = extent;
  session.endKey = endKey;
  session.endedByMouse = endedByMouse;
  return session;
}

// Both results are cleared first because a hand-over does not pass through finish and would
// otherwise leave the values of an earlier call. The extent is then brought into 0 to limit, the
// range that the full-text tests count on.
int runEditSession(EditSession &session) {
  *session.endKey = 0;
  *session.endedByMouse = 0;
  session.extent = std::clamp(session.extent, 0, session.limit);
  return run(session);
}
