/*
 * Connects a simulated organizer to a serial port as its peer and takes the time from the virtual
 * tick counter. Characters pass through callbacks holding a pointer to the simulator, so the
 * destructor detaches them before that member goes. Idle polls and pumpUntil move the clock, and
 * planned keys wait in one shared list.
 */
#include "tests/peer/virtual_organizer.h"

#include <vector>

#include "platform/clock.h"
#include "platform/host.h"

namespace {

void peerReceive(void *context, uint8_t character) {
  static_cast<sim::Organizer *>(context)->onByte(character, virtualMicroseconds());
}

int peerTransmit(void *context, uint8_t *lineStatus) {
  return static_cast<sim::Organizer *>(context)->nextByte(virtualMicroseconds(), lineStatus);
}

void peerLineSet(void *context, uint8_t lineByte) { static_cast<sim::Organizer *>(context)->setLineByte(lineByte); }

struct PressedKey {
  uint32_t tick;
  BiosKeystroke key;
};

std::vector<PressedKey> pressedKeys;

void virtualHostPump(bool idle) {
  // Erasing shifts the next key into slot i, so i advances only past keys not yet due.
  for (size_t i = 0; i < pressedKeys.size();) {
    if (clockTicks() >= pressedKeys[i].tick) {
      keyboardPush(pressedKeys[i].key);
      pressedKeys.erase(pressedKeys.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  if (idle) {
    clockAdvanceTicks(1);
  }
}

const HostOps kVirtualHost = {virtualHostPump, nullptr, nullptr};

}  // namespace

// One tick is about 54925.4 microseconds; tick 2 gives 109850, the fraction being dropped.
int64_t virtualMicroseconds() { return static_cast<int64_t>(clockTicks() * (1e6 * 65536.0 / 1193182.0)); }

VirtualOrganizer::VirtualOrganizer(int port, sim::Role role, const sim::Config &config, bool paced)
    : organizer(role, config), port_(port) {
  peer_.context = &organizer;
  peer_.receive = peerReceive;
  peer_.transmit = peerTransmit;
  peer_.lineSet = peerLineSet;
  serialAttachPeer(port_, &peer_, paced);
}

VirtualOrganizer::~VirtualOrganizer() { serialAttachPeer(port_, nullptr, false); }

void VirtualOrganizer::lose() { serialPeerLose(port_); }

void installVirtualTimeHost() {
  pressedKeys.clear();
  hostInstall(&kVirtualHost);
}

void pressKeyAtTick(uint32_t tick, BiosKeystroke key) { pressedKeys.push_back(PressedKey{tick, key}); }

void removeVirtualTimeHost() {
  pressedKeys.clear();
  hostInstall(nullptr);
}

bool pumpUntil(const std::function<bool()> &done, uint32_t maxTicks) {
  uint32_t start = clockTicks();
  for (;;) {
    // With idle false the virtual host adds no tick, so a round passes one. maxTicks 0 still gets
    // one check.
    hostPump(false);
    if (done()) {
      return true;
    }
    if (clockTicks() - start >= maxTicks) {
      return false;
    }
    clockAdvanceTicks(1);
  }
}
