// The simulator on a port's virtual link, under the virtual clock, and a
// host whose idle polls let virtual time pass, for exchanges run in-process.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/keyboard.h"
#include "platform/serial.h"
#include "tests/peer/organizer_sim.h"

// The virtual clock in microseconds.
int64_t virtualMicroseconds();

class VirtualOrganizer {
 public:
  // paced: at most a line's worth of characters each way per timer tick.
  VirtualOrganizer(int port, sim::Role role, const sim::Config &config, bool paced = false);
  ~VirtualOrganizer();
  VirtualOrganizer(const VirtualOrganizer &) = delete;
  VirtualOrganizer &operator=(const VirtualOrganizer &) = delete;
  // Pulls the cable: the port reports the device gone.
  void lose();

  sim::Organizer organizer;

 private:
  int port_;
  SerialPeer peer_;
};

// Idle polls advance the virtual clock one tick (the program's waits for
// the organizer, its Esc checks); keys can be pressed at a given tick.
void installVirtualTimeHost();
void pressKeyAtTick(uint32_t tick, BiosKeystroke key);
void removeVirtualTimeHost();

// Pumps and lets ticks pass until `done` or `maxTicks` passed; true when done.
bool pumpUntil(const std::function<bool()> &done, uint32_t maxTicks);
