// "0 FILE CHANGE": the dialog that gives the data set a new base name.  The
// name is limited so that every file of the data set keeps a path of at
// most 31 characters, as its 32-byte slot needs.
#include <cstdio>
#include <cstring>

#include "frame/frame_state.h"
#include "store/file_names.h"
#include "function/function_internal.h"
#include "function/function_menu.h"
#include "screen/graphics.h"

namespace {

void drawFileChangeWindow(const uint8_t *name) {
  drawMenuWindow(292, 136, 522, 178, 157, "CHANGE FILE NAME", 312, 160);
  printAt(37, 14, reinterpret_cast<const char *>(name), kWhite, kBlack);
}

}  // namespace

int changeFileName() {
  // The proposal: the data files' path up to its first ".".
  uint8_t name[kBaseNameLimit + 1] = {};
  const char *base = dataSetNames.baseName;
  for (int i = 0; i < kBaseNameLimit && base[i] != '\0' && base[i] != '.'; ++i) {
    name[i] = static_cast<uint8_t>(base[i]);
  }
  char proposal[kBaseNameLimit + 1];
  std::memcpy(proposal, name, sizeof proposal);
  drawFileChangeWindow(name);

  const BorrowedEditor saved = borrowEditor();
  int result = -1;
  int cursor = static_cast<int>(std::strlen(proposal));
  for (;;) {
    const DialogLineEnd end = editDialogLine(37, 14, &cursor, kBaseNameLimit, name);
    if (end.key == kKeyEsc || end.choice.mode == kModeLeave || end.choice.command == kCommandFunction) {
      break;
    }
    if (end.key != kKeyEnter && end.choice.command != kCommandSet) {
      continue;
    }
    char typed[kBaseNameLimit + 1] = {};
    std::memcpy(typed, name, end.length > 0 ? static_cast<size_t>(end.length) : 0);
    if (std::strcmp(typed, proposal) == 0) {
      break;  // unchanged: nothing happens
    }
    char newBase[kDataSetPathSize] = {};
    if (baseNameFromTyped(typed, newBase, sizeof newBase) != 0) {
      continue;  // no file name in it: the name stays open for editing
    }
    if (std::strcmp(newBase, dataSetNames.baseName) != 0 && setDataSetBaseName(newBase) == 0) {
      result = 0;
    }
    break;
  }
  giveBackEditor(saved);
  return result;
}
