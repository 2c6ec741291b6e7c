// "1 MESSAGE EDIT (FREE 1 - 6)": the titles of the FREE fields of the
// Telephone directory and the Business card library, and their title file.
// Whatever the file holds, a title is at most 30 characters and a label at
// most 15.
#include <cstdio>
#include <cstring>

#include "frame/critical.h"
#include "frame/frame_state.h"
#include "frame/messages.h"
#include "platform/data_lock.h"
#include "store/file_names.h"
#include "function/function_internal.h"
#include "function/function_menu.h"
#include "platform/dos.h"
#include "screen/graphics.h"

namespace {

// A title being edited: 30 characters, the NUL behind them, and the zeros
// that fill its 32-byte field in the file.
using Title = uint8_t[kTitleFieldSize];

bool hasTitles(int mode) { return mode == kModeTelephone || mode == kModeBusinessCard; }

int32_t recordOffset(int mode) { return (mode - 1) * kTitleRecordSize; }

void defaultTitle(int k, uint8_t *title) {
  std::memset(title, 0, kTitleFieldSize);
  std::snprintf(reinterpret_cast<char *>(title), kTitleFieldSize, "FREE %d", k + 1);
}

// At most `limit` bytes of `from` up to its first NUL; zeros behind them.
void copyBounded(uint8_t *to, int size, const uint8_t *from, int limit) {
  std::memset(to, 0, size);
  for (int i = 0; i < limit && i < size - 1 && from[i] != 0; ++i) {
    to[i] = from[i];
  }
}

int titleLength(const uint8_t *title) {
  int length = 0;
  while (length < kTitleMaxLength && title[length] != 0) {
    ++length;
  }
  return length;
}

// Trailing blanks go; a zero byte inside the text becomes a blank.
void tidyTitle(uint8_t *title) {
  int end = kTitleMaxLength;
  while (end > 0 && (title[end - 1] == ' ' || title[end - 1] == 0)) {
    --end;
  }
  for (int i = 0; i < end; ++i) {
    if (title[i] == 0) {
      title[i] = ' ';
    }
  }
  std::memset(title + end, 0, kTitleFieldSize - end);
}

void setLabel(int k, const uint8_t *title) {
  if (functionMenuState.freeLabels == nullptr) {
    return;
  }
  copyBounded(reinterpret_cast<uint8_t *>(functionMenuState.freeLabels[k]), kFreeLabelSize, title,
              kFreeLabelSize - 1);
}

// The mode's record of the title file: 1 when it was read and is not empty,
// 0 when there is none (or it is empty), -1 after a reported failure.
int readRecord(int handle, int mode, uint8_t *record) {
  criticalErrorCode = -1;
  int error = dosSeek(handle, recordOffset(mode), kDosSeekSet, nullptr);
  uint16_t got = 0;
  if (error == 0) {
    criticalErrorCode = -1;
    error = dosRead(handle, record, kTitleRecordSize, &got);
  }
  if (error != 0) {
    reportTitleFileError(error, kDiskRead);
    return -1;
  }
  return got == kTitleRecordSize && record[0] != 0xFF ? 1 : 0;
}

// Opens the title file for reading and writing, making it when it is not
// there yet; *created tells which.  One that exists but cannot be opened is
// left alone, so the other mode's titles in it survive.  The DOS error.
int openOrCreateTitleFile(int *handle, bool *created) {
  const DataWriteScope writing;
  *created = false;
  criticalErrorCode = -1;
  int error = dosOpen(titleFilePath(), kDosReadWrite, handle);
  if (error == kDosFileNotFound) {
    criticalErrorCode = -1;
    error = dosCreateNew(titleFilePath(), kDosNormalAttribute, handle);
    *created = error == 0;
  }
  return error;
}

// --- MESSAGE EDIT ----------------------------------------------------------

struct MessageEdit {
  int mode = 0;
  Title titles[kFreeTitleCount] = {};
  bool created = false;  // the title file was made when the edit began
};

void drawTitle(const MessageEdit &edit, int k) {
  uint8_t cells[kTitleMaxLength];
  for (int i = 0; i < kTitleMaxLength; ++i) {
    cells[i] = edit.titles[k][i] == 0 ? ' ' : edit.titles[k][i];
  }
  drawTextN(36 * 8, cellBottom(12 + k), cells, kTitleMaxLength, kWhite, kBlack);
}

void drawMessageWindow(const MessageEdit &edit) {
  drawMenuWindow(286, 92, 530, 203, 182, "MESSAGE EDIT (FREE 1 - 6)", 302, 185);
  for (int k = 0; k < kFreeTitleCount; ++k) {
    drawTitle(edit, k);
  }
}

void startTitles(MessageEdit &edit) {
  for (int k = 0; k < kFreeTitleCount; ++k) {
    if (functionMenuState.freeLabels != nullptr) {
      copyBounded(edit.titles[k], kTitleFieldSize,
                  reinterpret_cast<const uint8_t *>(functionMenuState.freeLabels[k]), kFreeLabelSize - 1);
    } else {
      defaultTitle(k, edit.titles[k]);
    }
  }
}

void readTitles(MessageEdit &edit) {
  startTitles(edit);
  int handle = -1;
  const int error = openOrCreateTitleFile(&handle, &edit.created);
  if (error != 0) {
    reportTitleFileError(error, kDiskOpen);
    return;
  }
  uint8_t record[kTitleRecordSize] = {};
  if (!edit.created && readRecord(handle, edit.mode, record) == 1) {
    for (int k = 0; k < kFreeTitleCount; ++k) {
      copyBounded(edit.titles[k], kTitleFieldSize, record + k * kTitleFieldSize, kTitleMaxLength);
    }
  }
  criticalErrorCode = -1;
  dosClose(handle);
}

// Writes `count` bytes at `offset`; false after a reported failure.
bool writeAt(int handle, int32_t offset, const uint8_t *bytes, uint16_t count) {
  criticalErrorCode = -1;
  int error = dosSeek(handle, offset, kDosSeekSet, nullptr);
  uint16_t written = 0;
  if (error == 0) {
    criticalErrorCode = -1;
    error = dosWrite(handle, bytes, count, &written);
  }
  if (error == 0 && written < count) {
    error = -1;
  }
  if (error != 0 || criticalErrorCode == 0) {
    reportTitleFileError(error, kDiskWrite);
    return false;
  }
  return true;
}

// The mode's record into the title file; failures are reported.
void writeTitleRecord(int mode, const uint8_t *record) {
  const DataWriteScope writing;
  int handle = -1;
  bool created = false;
  const int error = openOrCreateTitleFile(&handle, &created);
  if (error != 0) {
    reportTitleFileError(error, kDiskOpen);
    return;
  }
  uint32_t size = 0;
  criticalErrorCode = -1;
  dosSeek(handle, 0, kDosSeekEnd, &size);
  bool ok = true;
  if (mode == kModeBusinessCard && size < static_cast<uint32_t>(kTitleRecordSize)) {
    // No TELEPHONE record before ours yet: an empty one, so that a gap of
    // zeros is never read as six empty titles.
    uint8_t empty[kTitleRecordSize] = {0xFF};
    ok = writeAt(handle, 0, empty, kTitleRecordSize);
  }
  if (ok) {
    writeAt(handle, recordOffset(mode), record, kTitleRecordSize);
  }
  criticalErrorCode = -1;
  dosClose(handle);
}

void storeTitles(MessageEdit &edit) {
  uint8_t record[kTitleRecordSize] = {};
  for (int k = 0; k < kFreeTitleCount; ++k) {
    tidyTitle(edit.titles[k]);
    if (titleLength(edit.titles[k]) == 0) {
      defaultTitle(k, edit.titles[k]);
    }
    setLabel(k, edit.titles[k]);
    std::memcpy(record + k * kTitleFieldSize, edit.titles[k], kTitleFieldSize);
  }
  // The labels change for this run even when the file cannot take them.
  writeTitleRecord(edit.mode, record);
  if (functionMenuState.redrawLabels != nullptr) {
    functionMenuState.redrawLabels();
  }
}

void insertCode(uint8_t *title, int at, int code) {
  if (code == 0 || at < 0 || at >= kTitleMaxLength) {
    return;
  }
  std::memmove(title + at + 1, title + at, kTitleMaxLength - 1 - at);
  title[at] = static_cast<uint8_t>(code);
  title[kTitleMaxLength] = 0;
}

}  // namespace

int loadFreeLabels(int mode, char (*labels)[kFreeLabelSize]) {
  if (!hasTitles(mode) || labels == nullptr) {
    return -1;
  }
  int handle = -1;
  criticalErrorCode = -1;
  const int error = dosOpen(titleFilePath(), kDosRead, &handle);
  if (error == kDosFileNotFound) {
    return -1;  // no titles given yet
  }
  if (error != 0) {
    reportTitleFileError(error, kDiskOpen);
    return -1;
  }
  uint8_t record[kTitleRecordSize] = {};
  const int read = readRecord(handle, mode, record);
  criticalErrorCode = -1;
  dosClose(handle);
  if (read != 1) {
    return -1;
  }
  for (int k = 0; k < kFreeTitleCount; ++k) {
    uint8_t title[kTitleFieldSize];
    copyBounded(title, kTitleFieldSize, record + k * kTitleFieldSize, kTitleMaxLength);
    tidyTitle(title);
    if (titleLength(title) == 0) {
      continue;  // a title the file leaves empty keeps its label
    }
    copyBounded(reinterpret_cast<uint8_t *>(labels[k]), kFreeLabelSize, title, kFreeLabelSize - 1);
  }
  return 0;
}

void messageEdit(int mode) {
  if (!hasTitles(mode)) {
    return;
  }
  MessageEdit edit;
  edit.mode = mode;
  readTitles(edit);
  drawMessageWindow(edit);
  const BorrowedEditor saved = borrowEditor();
  int k = 0;
  int cursor = titleLength(edit.titles[0]);
  for (;;) {
    const DialogLineEnd end = editDialogLine(36, 12 + k, &cursor, kTitleMaxLength, edit.titles[k]);
    tidyTitle(edit.titles[k]);
    if (end.key == kKeyEsc || end.choice.mode == kModeLeave) {
      break;
    }
    if (end.choice.command == kCommandSet) {
      storeTitles(edit);
      break;
    }
    if (end.choice.command == kCommandFunction) {
      if (functionMenu(kMenuEditing) == kFnCode && functionMenuState.chosenCode != 0) {
        insertCode(edit.titles[k], cursor, functionMenuState.chosenCode);
        ++cursor;
      }
      functionMenuState.chosenCode = 0;
      drawTitle(edit, k);
      continue;
    }
    int next = k;
    if (end.key == kKeyUp) {
      next = k > 0 ? k - 1 : k;
    } else if (end.key == kKeyDown || end.key == kKeyEnter || end.key == 0 ||
               end.choice.command == kCommandNext) {
      next = k < kFreeTitleCount - 1 ? k + 1 : k;
    }
    if (next != k) {
      drawTitle(edit, k);
      k = next;
      cursor = titleLength(edit.titles[k]);
    }
  }
  giveBackEditor(saved);
}
