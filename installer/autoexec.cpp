#include "frame/critical.h"
#include "installer/installer.h"
#include "platform/dos.h"
#include "platform/memory.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

const char *const kAutoexecPath = "\\AUTOEXEC.BAT";
// The new text is written beside the old one and renamed over it, so a disk
// that fills up or fails half-way leaves the user's file as it was.
const char *const kScratchPath = "\\AUTOEXEC.$$$";
constexpr char kEndOfFile = 0x1A;
constexpr int kMouseNone = 4;
constexpr uint16_t kPiece = 1024;
// The design's two work buffers: the pieces read, and the pieces written.
constexpr uint16_t kBufferSize = 2000;

struct Buffers {
  char *read = nullptr;
  char *write = nullptr;
  ~Buffers() {
    memoryFree(read);
    memoryFree(write);
  }
};

std::string upperCased(const std::string &text) {
  std::string upper = text;
  for (char &c : upper) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return upper;
}

// The whole file, read in pieces; nullptr or the error text.
const char *readWhole(int handle, std::string *text, char *piece) {
  for (;;) {
    uint16_t got = 0;
    criticalErrorCode = -1;
    int error = dosRead(handle, piece, kPiece, &got);
    const char *failure = installerReadFailure(error);
    if (failure != nullptr) {
      return failure;
    }
    if (got == 0) {
      return nullptr;
    }
    text->append(piece, got);
  }
}

// The text with the mouse line put before the first end-of-file mark, on a
// line of its own; everything of the old text, the part behind the mark
// included, stays.
std::string withMouseLine(const std::string &text, const std::string &mouseLine) {
  size_t end = text.find(kEndOfFile);
  if (end == std::string::npos) {
    end = text.size();
  }
  std::string updated = text.substr(0, end);
  if (end < 2 || text.compare(end - 2, 2, "\r\n") != 0) {
    updated += "\r\n";
  }
  updated += mouseLine;
  updated += "\r\n";
  updated += kEndOfFile;
  if (end < text.size()) {
    updated.append(text, end + 1, std::string::npos);
  }
  return updated;
}

const char *replaceFile(const std::string &content, char *piece) {
  int handle = -1;
  criticalErrorCode = -1;
  int error = dosCreateNew(kScratchPath, kDosNormalAttribute, &handle);
  if (error == kDosFileExists) {
    // Left by a run that was killed before its rename; it is ours.
    dosDelete(kScratchPath);
    criticalErrorCode = -1;
    error = dosCreateNew(kScratchPath, kDosNormalAttribute, &handle);
  }
  if (error != kDosOk) {
    return installerOpenFailure();
  }
  const char *failure = installerWriteFailure(kDosOk, false);
  size_t done = 0;
  while (failure == nullptr && done < content.size()) {
    size_t left = content.size() - done;
    uint16_t count = static_cast<uint16_t>(left < kBufferSize ? left : kBufferSize);
    std::memcpy(piece, content.data() + done, count);
    uint16_t written = 0;
    criticalErrorCode = -1;
    error = dosWrite(handle, piece, count, &written);
    failure = installerWriteFailure(error, error == kDosOk && written < count);
    done += written;
  }
  if (failure == nullptr) {
    criticalErrorCode = -1;
    failure = installerWriteFailure(dosCommit(handle), false);
  }
  criticalErrorCode = -1;
  error = dosClose(handle);
  if (failure == nullptr) {
    failure = installerWriteFailure(error, false);
  }
  if (failure == nullptr) {
    criticalErrorCode = -1;
    failure = installerWriteFailure(dosRename(kScratchPath, kAutoexecPath), false);
  }
  if (failure != nullptr) {
    dosDelete(kScratchPath);
  }
  return failure;
}

}  // namespace

const char *updateAutoexec(int mouseType, const char *prefix) {
  Buffers buffers;
  buffers.read = static_cast<char *>(memoryAllocate(kBufferSize));
  buffers.write = static_cast<char *>(memoryAllocate(kBufferSize));
  if (buffers.read == nullptr || buffers.write == nullptr) {
    return nullptr;  // no memory for the update: the file is left as it is
  }
  const std::string mouseLine = upperCased(prefix) + "MOUSE.COM";
  int handle = -1;
  criticalErrorCode = -1;
  int error = dosOpen(kAutoexecPath, kDosReadWrite, &handle);
  std::string text;
  bool existed = error == kDosOk;
  if (error == kDosFileNotFound) {
    if (mouseType == kMouseNone) {
      return nullptr;  // nothing to add and no file to leave behind
    }
  } else if (error != kDosOk) {
    // Read-only or locked: the line goes nowhere else.
    return installerOpenFailure();
  } else {
    const char *failure = readWhole(handle, &text, buffers.read);
    dosClose(handle);
    if (failure != nullptr) {
      return failure;
    }
  }

  if (existed && text.empty()) {
    if (mouseType == kMouseNone) {
      dosDelete(kAutoexecPath);
      return nullptr;
    }
    return replaceFile(mouseLine + "\r\n" + kEndOfFile, buffers.write);
  }
  if (mouseType == kMouseNone || upperCased(text).find(mouseLine) != std::string::npos) {
    return nullptr;  // the file stays exactly as it is
  }
  return replaceFile(withMouseLine(text, mouseLine), buffers.write);
}
