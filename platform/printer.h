// PRN, the printer on the first parallel port as the program knew it: the
// BIOS printer status (interrupt 17h) and DOS writes to the standard printer
// handle (handle 4).  On the host the printer is a target chosen by option:
//   a file path        the job is appended to the file;
//   a device path      the bytes go to the device as they are (/dev/usb/lp0);
//   |COMMAND           each job is piped into one run of the user's own
//                      command through the shell (|lpr for the print queue).
// A target that cannot be opened is a printer that is not ready.  The job is
// opened by the first status request that finds it closed and ends with
// printerEndJob, which never waits for a command longer than it is told.
#pragma once
#include <cstdint>

// Status bits of 17h AH = 02h.
constexpr uint8_t kPrinterTimeOut = 0x01;
constexpr uint8_t kPrinterIoError = 0x08;
constexpr uint8_t kPrinterSelected = 0x10;
constexpr uint8_t kPrinterNotBusy = 0x80;

// The characters the program prints are code page 437 bytes, made for a
// dot-matrix printer.  A device gets them raw; a file or a command gets
// UTF-8 unless told otherwise, so that text tools and the print queue show
// the same letters.
enum PrinterCharset : int { kPrinterCharsetDefault = 0, kPrinterCharsetRaw = 1, kPrinterCharsetUtf8 = 2 };

// --- host side --------------------------------------------------------------

// "" for the default: PRINTOUT.TXT in the data directory.
void printerSetTarget(const char *target);
const char *printerTarget();
void printerSetCharset(int charset);
// True when `name` is an executable file in a directory of PATH (the window
// host's default is |lpr only when lpr can be run).
bool printerCommandOnPath(const char *name);

// --- program side -----------------------------------------------------------

// 17h AH = 02h for the first printer.  Opens the job's target when no job is
// open; kPrinterNotBusy | kPrinterSelected when the target is open, else
// kPrinterIoError | kPrinterTimeOut (not ready).
uint8_t biosPrinterStatus();
// 40h on handle 4.  0 with *written = count, or a DOS error with *written
// the bytes taken before it, after the critical-error handler was called
// with "not ready" (2), as DOS did for a printer that failed.  Never waits on a target that does not take
// the bytes: the caller retries.  A target that can never take a byte again
// (the command closed its input, the device went away) answers
// kDosGeneralFailure instead, without the handler: the job has failed.
int printerWrite(const void *buffer, uint16_t count, uint16_t *written);
// Hands the bytes held for the target to it; 0, kDosGeneralFailure as for
// printerWrite, or another DOS error when some are still held (try again).
int printerFlush();
// Ends the job: what is held is handed over (once), the file or device
// closed, the command's input closed.  A command is then given up to
// `waitMicroseconds` to end: kPrinterEndPending while it still runs (call
// again, or printerStopJob), else 0, or -1 when bytes were lost, the target
// went away or the command failed.
constexpr int kPrinterEndPending = 1;
int printerEndJob(int64_t waitMicroseconds = 0);
// Ends the job at once: the target closed, a command (and all it started)
// terminated.  Nothing is reported.
void printerStopJob();
// A target is open or a command still runs.
bool printerJobOpen();

void resetPrinter();  // no job, default target and charset
