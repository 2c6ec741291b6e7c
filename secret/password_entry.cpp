// Typing the password in the password panel: never shown, only a mask
// character per character typed, and wiped from memory once it was used.
#include <sodium.h>

#include <cstring>

#include "frame/frame_state.h"
#include "frame/settings.h"
#include "function/function_menu.h"
#include "screen/editor.h"
#include "screen/graphics.h"
#include "screen/input.h"
#include "screen/line_editor.h"
#include "secret/secret.h"

namespace {

constexpr int kFirstColumn = 36, kFirstRow = 6, kLineWidth = 32;

struct EntryCursor {
  int column = kFirstColumn, row = kFirstRow, line = 0, extent = 0;
};

// The editor works in an ItemBuffer of its own; it is wiped with the entry.
struct EntryBuffers {
  ItemBuffer item;
  LineLengths lines;
};

void startEmpty(EntryBuffers *buffers, EntryCursor *cursor) {
  sodium_memzero(buffers, sizeof *buffers);
  *cursor = EntryCursor{};
  editor.position = 0;
}

MenuChoice choiceOfEnd(int endKey, int byMouse) {
  if (byMouse != 0) {
    return decodeClick(input.mousePosition);
  }
  MenuChoice choice = decodeKey(endKey);
  if (systemSettings.functionKeyDisplay == 0 && endKey != kKeyEsc) {
    // Without the bar the function keys mean nothing; SECRET is the icon.
    choice.mode = 0;
    choice.command = 0;
  }
  return choice;
}

// "9 CODE" of the FUNCTION menu: the character goes in at the cursor, as
// long as the password is not full.
void insertCode(EntryBuffers *buffers, EntryCursor *cursor, uint8_t code) {
  const int at = editor.position < cursor->extent ? editor.position : cursor->extent;
  if (code == 0 || cursor->extent >= kPasswordLimit) {
    return;
  }
  std::memmove(buffers->item.text + at + 1, buffers->item.text + at, cursor->extent - at);
  buffers->item.text[at] = code;
  ++cursor->extent;
  splitLines(&buffers->item, &buffers->lines, kLineWidth);
  for (int k = 0; k < cursor->extent; ++k) {
    printCharAt(kFirstColumn + k % kLineWidth, kFirstRow + k / kLineWidth, kPasswordMask);
  }
  editor.position = at + 1;
  cursor->column = kFirstColumn + (at + 1) % kLineWidth;
  cursor->row = kFirstRow + (at + 1) / kLineWidth;
  cursor->line = (at + 1) / kLineWidth;
}

}  // namespace

void wipePasswordEntry(PasswordEntry *entry) { sodium_memzero(entry, sizeof *entry); }

int enterPassword(int registering, PasswordEntry *entry) {
  static EntryBuffers buffers;
  EntryCursor cursor;
  wipePasswordEntry(entry);
  startEmpty(&buffers, &cursor);
  clearTypingArea(0);
  for (;;) {
    editor.editKind = kEditDataInput;
    editor.view = EditorView{};
    int endKey = 0;
    int byMouse = 0;
    setTextCursorVisible(1);
    const int extent = editBoundedText(&cursor.column, &cursor.row, &cursor.line, cursor.extent, kLineWidth, &endKey,
                                       &byMouse, &buffers.lines, &buffers.item, kPasswordLimit);
    setTextCursorVisible(0);
    cursor.extent = extent < 0 ? 0 : (extent > kPasswordLimit ? kPasswordLimit : extent);
    // The extent is where the cursor may go; a full password has one more.
    const int typed = textLength(buffers.item.text, 0);
    const int length = typed < kPasswordLimit ? typed : kPasswordLimit;
    const MenuChoice choice = choiceOfEnd(endKey, byMouse);
    if (choice.mode == kModeSecret) {
      if (length == 0) {
        continue;
      }
      std::memcpy(entry->text, buffers.item.text, length);
      entry->length = length;
      entry->choice = kModeSecret;
      sodium_memzero(&buffers, sizeof buffers);
      if (registering != 0 || matchPassword(entry->text, entry->length) != 0) {
        return entry->length;
      }
      wipePasswordEntry(entry);
      showRowMessage("PASSWORD", "MISMATCH !!");
      startEmpty(&buffers, &cursor);
      clearTypingArea(0);
      continue;
    }
    if (choice.mode != 0) {
      sodium_memzero(&buffers, sizeof buffers);
      entry->choice = choice.mode;
      return 0;
    }
    if (choice.command == kCommandClear) {
      startEmpty(&buffers, &cursor);
      clearTypingArea(1);
    } else if (choice.command == kCommandFunction) {
      if (functionMenu(kMenuEditing) == kFnCode) {
        insertCode(&buffers, &cursor, static_cast<uint8_t>(functionMenuState.chosenCode));
      }
    }
  }
}
