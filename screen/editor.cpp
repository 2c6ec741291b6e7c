// The field editor: the state the modes keep between calls and editText.
#include "screen/editor.h"

#include <algorithm>
#include <cstring>

#include "frame/frame_state.h"
#include "screen/editor_core.h"

// Holds the editing state that the modes share and the helpers that keep a text, its line lengths
// and its field labels in agreement. A record is loaded as bytes followed by zeros, and the other
// helpers find the text's end by the first zero. editText joins the caller's cursor pointers with
// the text area of the current mode and the shared drawing hooks, then runs the session until the
// caller has to act.
EditorState editor;

void resetEditor() { editor = EditorState{}; }

namespace {

bool inSchedule() { return frameState.currentMode == kModeSchedule; }

}  // namespace

bool isTypedCharacter(KeyCode key) { return (key >= 32 && key <= 126) || (key >= 160 && key <= 245); }

void loadEditorText(ItemBuffer *item, const uint8_t *record) {
  std::memcpy(item->text, record, kItemSize);
  for (int i = 0; i < kItemSize; ++i) {
    if (item->text[i] == kTextEnd || item->text[i] == 0) {
      // Clearing runs to the end of the buffer, not of the record, so nothing of an earlier,
      // longer text is left behind the new end.
      std::memset(item->text + i, 0, kItemBufferSize - i);
      break;
    }
  }
}

int editorTextEnd(const ItemBuffer *item) {
  int end = 0;
  while (end < kItemSize && item->text[end] != 0) {
    ++end;
  }
  return end;
}

void placeInLines(const ItemBuffer *item, const LineLengths *lines, int width, int p, int *line, int *column) {
  int count = 0;
  while (count < kLineLengthsSize && lines->length[count] != 0) {
    ++count;
  }
  int k = 0;
  int start = 0;
  while (k < count && p >= start + lines->length[k]) {
    start += lines->length[k];
    ++k;
  }
  *line = k;
  *column = p - start;
  if (k == count && k > 0) {
    const int lastLength = lines->length[k - 1];
    const uint8_t last = item->text[start - 1];
    if (lastLength < width && last != kFieldSeparator && last != kLineBreak) {
      *line = k - 1;
      *column = lastLength;
    } else {
      *column = 0;
    }
  }
}

bool insertIntoText(ItemBuffer *item, int p, uint8_t character, int *extent) {
  // A full text is refused, so the byte that memmove drops from the last place lies at or after
  // the first zero and no typed character is lost.
  if (editorTextEnd(item) >= kItemSize || p >= kItemSize) {
    return false;
  }
  std::memmove(item->text + p + 1, item->text + p, kItemSize - 1 - p);
  item->text[p] = character;
  *extent = std::min(kItemSize, std::max(*extent, editorTextEnd(item)));
  return true;
}

bool editorHandOver() {
  return frameState.dataInState != 0 || editor.resultListShown != 0 ||
         (editor.indexPageShown != 0 && editor.itemCurrent != 0) ||
         (inSchedule() && editor.itemCurrent != 0);
}

void buildLineLabels(const LineLengths *lines, const ItemBuffer *item) {
  for (uint8_t &label : editor.lineLabels) {
    label = kNoLineLabel;
  }
  // Field 0 starts on line 0 even before anything is typed; every line that
  // ends with a field separator has the next field start after it.
  int field = 0;
  int start = 0;
  editor.lineLabels[0] = 0;
  for (int k = 0; k < kLineLengthsSize && k + 1 < kLineLabelCount && lines->length[k] != 0; ++k) {
    start += lines->length[k];
    // Lengths that add up to more than the item would make the read of text[start - 1] leave its
    // kItemSize bytes.
    if (start > kItemSize) {
      break;
    }
    if (item->text[start - 1] == kFieldSeparator) {
      editor.lineLabels[k + 1] = static_cast<uint8_t>(++field);
    }
  }
}

int editorOriginColumn() { return inSchedule() ? 42 : 36; }
int editorOriginRow() { return inSchedule() ? 7 : 6; }
int editorTextRows() { return inSchedule() ? frameState.dataLines - 1 : frameState.dataLines; }

int editText(int *column, int *row, int *line, int extent, int width, int *endKey, int *endedByMouse,
             LineLengths *lines, ItemBuffer *item) {
  EditSession session = editSessionOf(column, row, line, extent, width, endKey, endedByMouse, lines, item);
  session.schedule = inSchedule();
  session.originColumn = editorOriginColumn();
  session.originRow = editorOriginRow();
  session.rows = editorTextRows();
  session.view = &editor.view;
  return runEditSession(session);
}
