// The input view of the IN state: the item typed field by field in the data
// panel through the field editor, F3 NEXT, F7 MARK and F4 SET; and the
// drawing the field editor asks of the mode for the data panel and the
// search line.
#include <algorithm>
#include <cstring>

#include "cardmodes/card_driver.h"
#include "frame/frame_state.h"
#include "screen/editor.h"
#include "screen/graphics.h"
#include "store/items.h"
#include "store/search.h"

namespace {

constexpr int kOriginColumn = 36, kOriginRow = 6;

int rows() { return frameState.dataLines; }
bool inputPanel() { return cardDriver.panelView == kPanelInput; }

int firstShownLine() { return std::max(0, cardDriver.line - (cardDriver.row - kOriginRow)); }

// One line as the field editor shows it: separators as their glyphs, blanks
// to the line width; in the data panel with its field's label.
void drawTextLine(int line, int first) {
  const int row = kOriginRow + line - first;
  if (row < kOriginRow || row >= kOriginRow + rows()) {
    return;
  }
  uint8_t cells[kCardLineWidth];
  const int start = itemLineStart(line);
  const int length = line < kLineLengthsSize ? std::min<int>(itemText.lineLengths.length[line], kCardLineWidth) : 0;
  for (int k = 0; k < kCardLineWidth; ++k) {
    const int at = start + k;
    const uint8_t b = k < length && at < kItemSize ? itemText.itemBuffer.text[at] : 0;
    cells[k] = b == 0 || b == kTextEnd ? ' ' : b;
  }
  drawTextN(kOriginColumn * 8, cellBottom(row), cells, kCardLineWidth, kWhite, kBlack);
  if (!inputPanel()) {
    return;
  }
  if (textPanelOnly()) {
    return;
  }
  drawBox(143, cellBottom(row), 266, cellBottom(row) + 13, kCyan, 1);
  printFieldLabel(line < kLineLabelCount ? editor.lineLabels[line] : kNoLineLabel, row);
}

void drawMarks() {
  if (inputPanel()) {
    drawMarkSymbol(280, 252, cardDriver.inputMark, kBlack);
  }
}

void redrawFrom(int line, int first) {
  buildLineLabels(&itemText.lineLengths, &itemText.itemBuffer);
  for (int k = std::max(line, first); k < first + rows(); ++k) {
    drawTextLine(k, first);
  }
  if (line <= first) {
    drawMarks();
  }
}

void redrawAll(int first) { redrawFrom(first, first); }

// The cursor cell and display line of text position p, scrolling the text
// area so that its line is shown.
void placeCursorAt(int p) {
  int line = 0;
  int column = 0;
  placeInLines(&itemText.itemBuffer, &itemText.lineLengths, kCardLineWidth, p, &line, &column);
  int first = firstShownLine();
  if (line < first) {
    first = line;
  } else if (line >= first + rows()) {
    first = line - rows() + 1;
  }
  cardDriver.line = line;
  cardDriver.row = kOriginRow + line - first;
  cardDriver.column = kOriginColumn + column;
  editor.position = p;
}

int textEnd() { return editorTextEnd(&itemText.itemBuffer); }

void clearTextArea() {
  if (textPanelOnly()) {
    drawBox(279, frameState.workAreaBottom + 1, 545, 265, kBlack, 1);
  } else {
    drawBox(267, frameState.workAreaBottom, 545, 265, kBlack, 1);
  }
}

void resplit() {
  splitLines(&itemText.itemBuffer, &itemText.lineLengths, kCardLineWidth);
  buildLineLabels(&itemText.lineLengths, &itemText.itemBuffer);
}

// After the text changed under the cursor: the lines split again, the cursor
// to text position p, and the text area drawn again (cleared first in the
// data panel when it scrolled).
void resplitWithCursorAt(int p) {
  resplit();
  const int before = firstShownLine();
  placeCursorAt(p);
  const int after = firstShownLine();
  if (after != before && inputPanel()) {
    clearTextArea();
    fillLabelColumn();
  }
  redrawAll(after);
}

// The data panel with the input title, the input active in it.
void showInputPanel() {
  if (!cardDriver.dataPanelShown) {
    openDataPanel(1);
    if (cardDriver.listView == kListIndex) {
      drawIndexPage();
    }
  } else {
    setDataPanelTitle(1);
  }
  cardDriver.panelView = kPanelInput;
  cardDriver.inputActive = 1;
  redrawInput();
}

}  // namespace

void installEditorView() {
  editor.view.redrawFrom = redrawFrom;
  editor.view.scrollUp = redrawAll;
  editor.view.scrollDown = redrawAll;
  editor.view.drawMarks = drawMarks;
}

void resetInputState() {
  clearItemText();
  buildLineLabels(&itemText.lineLengths, &itemText.itemBuffer);
  cardDriver.editedPosition = -1;
  cardDriver.loadedForEdit = 0;
  cardDriver.inputMark = 0;
  cardDriver.openedWithoutHit = 0;
  cardDriver.extent = 0;
  cardDriver.column = kOriginColumn;
  cardDriver.row = kOriginRow;
  cardDriver.line = 0;
  editor.position = 0;
}

void redrawInput() {
  resplit();
  fillLabelColumn();
  clearTextArea();
  redrawAll(firstShownLine());
}

void openInputView(int character) {
  const bool keepText = character == kInputKeepText;
  const bool withoutHit = cardDriver.listView == kListResults && hitWindow.current < 0;
  if (cardDriver.listView == kListResults) {
    // Closing the list clears the search line, which is to become the
    // item's first field.
    const ItemBuffer typed = itemText.itemBuffer;
    const LineLengths typedLines = itemText.lineLengths;
    const CardDriverState before = cardDriver;
    const int typedPosition = editor.position;
    closeResultsToIndex(0);
    if (keepText) {
      itemText.itemBuffer = typed;
      itemText.lineLengths = typedLines;
      cardDriver.extent = before.extent;
      cardDriver.column = before.column;
      cardDriver.row = before.row;
      cardDriver.line = before.line;
      editor.position = typedPosition;
    }
  }
  if (!keepText) {
    resetInputState();
    if (character >= 0) {
      itemText.itemBuffer.text[0] = static_cast<uint8_t>(character);
      itemText.lineLengths.length[0] = 1;
      cardDriver.extent = 1;
      cardDriver.column = kOriginColumn + 1;
      editor.position = 1;
    }
  } else {
    cardDriver.editedPosition = -1;
    cardDriver.loadedForEdit = 0;
    cardDriver.inputMark = 0;
  }
  cardDriver.openedWithoutHit = static_cast<int16_t>(withoutHit);
  cardDriver.searchLineActive = 0;
  showInputPanel();
}

void openInputWithItem(int position, int asCopy) {
  uint8_t record[kItemSize];
  if (readItem(record, recordNumber(position) - 1, kItemSize) != 0) {
    return;
  }
  const int mark = markFlag(position);
  if (cardDriver.listView == kListResults) {
    closeResultsToIndex(0);
  }
  resetInputState();
  loadEditorText(&itemText.itemBuffer, record);
  cardDriver.editedPosition = asCopy ? -1 : position;
  cardDriver.loadedForEdit = 1;
  cardDriver.inputMark = static_cast<int16_t>(mark);
  cardDriver.extent = textEnd();
  showInputPanel();
}

void inputNext() {
  uint8_t *text = itemText.itemBuffer.text;
  int next = -1;
  int fields = 1;
  for (int i = 0; i < kItemSize && text[i] != 0; ++i) {
    if (text[i] == kFieldSeparator) {
      if (next < 0 && i >= editor.position) {
        next = i + 1;
      }
      ++fields;
    }
  }
  if (next < 0) {
    const int end = textEnd();
    // A separator in the last place would open a field with no room at all.
    if (fields >= cardDriver.table->fieldCount || end >= kItemSize - 1) {
      return;
    }
    text[end] = kFieldSeparator;
    cardDriver.extent = std::max(cardDriver.extent, end + 1);
    next = end + 1;
  }
  resplitWithCursorAt(next);
}

void inputMarkToggle() {
  cardDriver.inputMark = static_cast<int16_t>(cardDriver.inputMark != 0 ? 0 : 1);
  drawMarkSymbol(280, 252, cardDriver.inputMark, kBlack);
}

void inputSet(int insert) {
  const CardModeTable *table = cardDriver.table;
  auto store = insert != 0 && table->insertInput != nullptr ? table->insertInput : table->storeInput;
  const int result = store(cardDriver.editedPosition, cardDriver.inputMark);
  if (result == kStoreKeepInput) {
    return;
  }
  resetInputState();
  if (result == kStoreFailed) {
    // Nothing was stored and the input ends: a new, empty item.
    if (cardDriver.panelView == kPanelInput) {
      redrawInput();
    }
    return;
  }
  const int lines = frameState.listLines;
  cardDriver.inputActive = 0;
  showIndexAround(result / lines * lines, result, 1);
}

void insertCharacterAtCursor(uint8_t character) {
  const int p = editor.position;
  if (!insertIntoText(&itemText.itemBuffer, p, character, &cardDriver.extent)) {
    return;
  }
  resplitWithCursorAt(std::min(p + 1, kItemSize - 1));
}

void runInputEditor(CardEvent *event, int searchLine) {
  editor.editKind = searchLine ? kEditSearchLine : kEditDataInput;
  editor.resultListShown = cardDriver.listView == kListResults ? 1 : 0;
  editor.indexPageShown = cardDriver.listView == kListIndex ? 1 : 0;
  editor.itemCurrent = cardDriver.current != 0 ? 1 : 0;
  editor.indexMovesAllowed = cardDriver.listView != kListHome || cardDriver.panelView == kPanelItem ? 1 : 0;
  editor.combineAllowed = cardDriver.table->combineAllowed != 0 && cardDriver.loadedForEdit == 0 ? 1 : 0;
  installEditorView();
  const int position = editor.position;
  int endKey = 0;
  int byMouse = 0;
  setTextCursorVisible(1);
  const int extent = editText(&cardDriver.column, &cardDriver.row, &cardDriver.line, cardDriver.extent,
                              kCardLineWidth, &endKey, &byMouse, &itemText.lineLengths, &itemText.itemBuffer);
  setTextCursorVisible(0);
  if (extent < 0) {
    // The character (or line break) the editor took in hand: a fresh start.
    event->character = itemText.itemBuffer.text[position < kItemSize ? position : 0];
    return;
  }
  cardDriver.extent = extent;
  event->key = endKey;
  event->byMouse = byMouse;
  event->choice = byMouse ? decodeClick(input.mousePosition) : decodeKey(endKey);
}
