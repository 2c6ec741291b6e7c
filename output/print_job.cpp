// A print job: the printer's readiness, the byte written until it is taken
// (or Esc), the lines and the character conversion.
#include <cstring>

#include "frame/critical.h"
#include "output/print.h"
#include "output/print_job.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/printer.h"

PrintHooks printHooks;
PrintJobState printJob;

namespace {

constexpr int kLineCounterWrap = 57;
// A printer command whose input is closed gets this long to end (60 s, as
// the exchange waits for an answer); Esc ends it sooner.  Between two looks
// at the keyboard it is waited for up to a tick.
constexpr uint32_t kCommandEndTicks = 1092;
constexpr int64_t kTickMicroseconds = 54925;

// The organizer's A0h..FFh on a printer of code page 437: accented capitals
// lose their accents (the printer has few of them), the rest is the nearest
// sign of the code page.
constexpr uint8_t kPrintTable[96] = {
    0x41, 0x90, 0x49, 0x4F, 0x55, 0x41, 0x45, 0x49, 0x4F, 0x55, 0x41, 0x45, 0x49, 0x4F, 0x55, 0xAD,  // A0
    0xA0, 0x82, 0xA1, 0xA2, 0xA3, 0x85, 0x8A, 0x8D, 0x95, 0x97, 0x83, 0x88, 0x8C, 0x93, 0x96, 0xA8,  // B0
    0x8E, 0x45, 0x49, 0x99, 0x9A, 0x41, 0x4F, 0xA5, 0x20, 0x92, 0x80, 0x8F, 0x20, 0xE1, 0x20, 0x9B,  // C0
    0x84, 0x89, 0x8B, 0x94, 0x81, 0x61, 0x6F, 0xA4, 0x20, 0x91, 0x87, 0x86, 0xED, 0x9C, 0x9D, 0xEA,  // D0
    0x22, 0x27, 0x60, 0x5E, 0x7E, 0xA6, 0xA7, 0x20, 0xF6, 0xF1, 0xF8, 0xFD, 0x20, 0xE6, 0xAB, 0xAC,  // E0
    0x20, 0x9F, 0xB3, 0x20, 0xAE, 0xAF, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,  // F0
};

// The byte goes again until the printer takes it; Esc between the tries
// ends the job.  The critical-error code says whether DOS saw a device
// error, with the same "none" value as every other file call.  A target
// that is gone for good ends the job at once: no try could ever succeed.
int printByte(uint8_t byte) {
  for (;;) {
    criticalErrorCode = -1;
    uint16_t written = 0;
    const int error = printerWrite(&byte, 1, &written);
    if (error == 0 && written == 1 && criticalErrorCode == -1) {
      return 0;
    }
    if (error == kDosGeneralFailure) {
      printJob.failed = true;
      return -1;
    }
    if (printCancelled()) {
      return -1;
    }
  }
}

// The command's end, with Esc and a limit: 0, or -1 when it failed or was
// ended (the job is then marked failed or cancelled).
int waitForTheEnd() {
  const uint32_t start = clockTicks();
  int ended;
  while ((ended = printerEndJob(kTickMicroseconds)) == kPrinterEndPending) {
    if (printCancelled() || clockTicks() - start >= kCommandEndTicks) {
      printerStopJob();
      return -1;
    }
  }
  return ended;
}

}  // namespace

void resetPrint() {
  printHooks = PrintHooks{};
  printJob = PrintJobState{};
}

uint8_t printCharacter(uint8_t byte) {
  if (byte >= 0xA0) {
    return kPrintTable[byte - 0xA0];
  }
  if (byte < 0x20 || byte >= 0x80) {
    return ' ';  // the field and line separators among them
  }
  return byte;
}

bool printCancelled() {
  const bool asked = printHooks.cancelRequested != nullptr && printHooks.cancelRequested();
  if (asked) {
    printJob.cancelled = true;
  }
  return asked;
}

int startPrintJob(bool blankLines) {
  printJob = PrintJobState{};
  if (printHooks.jobStarted != nullptr) {
    printHooks.jobStarted();
  }
  // Ready when not busy or selected, as the BIOS status says.
  while ((biosPrinterStatus() & (kPrinterNotBusy | kPrinterSelected)) == 0) {
    if (printCancelled()) {
      printerStopJob();
      return -1;
    }
  }
  if (blankLines && printBlankLines(2) != 0) {
    return endPrintJob(-1);
  }
  return 0;
}

int endPrintJob(int result) {
  // What the host still holds goes now, with the same Esc as every byte.
  for (int error; (error = printerFlush()) != 0;) {
    if (error == kDosGeneralFailure) {
      printJob.failed = true;
      break;
    }
    if (printCancelled()) {
      break;
    }
  }
  if (printJob.cancelled) {
    // Nothing of a cancelled job is to come out: a command is not waited
    // for, it is ended before it hands the part it has on.
    printerStopJob();
  } else if (waitForTheEnd() != 0) {
    printJob.failed = true;
  }
  if (printJob.failed || printJob.cancelled) {
    result = -1;
  }
  // The user who pressed Esc knows why the job ended; anyone else must be
  // told, or a lost job would look printed.
  if (printJob.failed && !printJob.cancelled && printHooks.jobFailed != nullptr) {
    printHooks.jobFailed();
  }
  return result;
}

int printLine(int indent, const uint8_t *bytes, int length, bool raw) {
  for (int i = 0; i < indent; ++i) {
    if (printByte(' ') != 0) {
      return -1;
    }
  }
  for (int i = 0; i < length; ++i) {
    if (printByte(raw ? bytes[i] : printCharacter(bytes[i])) != 0) {
      return -1;
    }
  }
  if (printByte('\r') != 0 || printByte('\n') != 0) {
    return -1;
  }
  printJob.lineCount = printJob.lineCount >= kLineCounterWrap ? 0 : printJob.lineCount + 1;
  return 0;
}

int printText(int indent, const char *text) {
  return printLine(indent, reinterpret_cast<const uint8_t *>(text), static_cast<int>(std::strlen(text)), true);
}

int printBlankLines(int count) {
  for (int i = 0; i < count; ++i) {
    if (printLine(0, nullptr, 0) != 0) {
      return -1;
    }
  }
  return 0;
}
