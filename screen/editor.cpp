// The field editor: the state the modes keep between calls and editText.
#include "screen/editor.h"

#include <cstring>

#include "frame/frame_state.h"
#include "screen/editor_core.h"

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
      std::memset(item->text + i, 0, kItemBufferSize - i);
      break;
    }
  }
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
