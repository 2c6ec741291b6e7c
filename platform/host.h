// What the program needs of the host it runs in.  The program polls; every
// poll goes through the platform, which pumps the host: window events in,
// script lines in, serial bytes to their handler, timer ticks to 1Ch, the
// picture out.  Without a host (unit tests) the pump does nothing.
#pragma once
#include <cstdint>

struct HostOps {
  // Called whenever the program polls the keyboard or mouse and finds
  // nothing; may queue input.  `idle` says the poll found nothing.
  void (*pump)(bool idle);
  // Present the framebuffer now if it changed (end of program, before a wait).
  void (*present)();
  // The program is about to end with this exit code.
  void (*shutdown)(int exitCode);
  // A message box is shown (its number): what the user was told, for the
  // headless host's acknowledgement log.  May be null.
  void (*noteBox)(int number);
};

void hostInstall(const HostOps *ops);  // nullptr: no host
void hostPump(bool idle);
// Pumps since start: a wait can tell whether a hook it called pumped.
uint32_t hostPumpCount();
void hostPresent();
void hostNoteBox(int number);
// Ends the process: closes every DOS handle (the data set on disk is left as
// the last completed operation made it), tells the host, then exits.
[[noreturn]] void hostExit(int exitCode);
// Test hook: replaces the final exit (unit tests that catch the end).
void hostSetExitHook(void (*hook)(int exitCode));
