// The host's device failing under a whole exchange: no such device, one held
// by another program, and one that goes away in the middle.  Each ends the
// transmit or the receive with its message, never a hang, and the items
// taken before it stay stored.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "comm/receive.h"
#include "comm/serial_driver.h"
#include "comm/transmit.h"
#include "frame/frame_state.h"
#include "store/file_names.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/serial.h"
#include "schedule/calendar_file.h"
#include "tests/peer/exchange_fixture.h"
#include "tests/unit/store_fixture.h"

namespace {

struct Shown {
  std::string text, detail;
};
std::vector<Shown> portMessages;
void noteMessage(const char *text, const char *detail) { portMessages.push_back({text, detail}); }
// The program's Esc check, which is also what pumps the host while it waits.
int escapeAsked() { return biosKeyAvailable() && biosReadKeystroke().character == 0x1B ? 1 : 0; }

// Idle polls let time pass, no faster than real time while a device is open,
// as the headless host does.
void pacedPump(bool idle) {
  if (idle) {
    clockTryAdvanceTick();
  }
}
const HostOps kPacedHost = {pacedPump, nullptr, nullptr};

class PortFailureTest : public storetest::StoreTest {
 protected:
  void SetUp() override {
    storetest::StoreTest::SetUp();
    exchangetest::startExchangeState(noteMessage, escapeAsked);
    portMessages.clear();
    hostInstall(&kPacedHost);
    ASSERT_GE(open(), 0);
    ASSERT_GE(append("ADAMS|123"), 0);
    ASSERT_GE(append("BAKER|456"), 0);
  }
  void TearDown() override {
    hostInstall(nullptr);
    exchangetest::endExchangeState();
    storetest::StoreTest::TearDown();
  }
};

TEST_F(PortFailureTest, DeviceThatCannotBeHadEndsTheTransmitWithItsMessage) {
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  int holder = ::open(name, O_RDWR | O_NOCTTY);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);  // another program has it
  struct Case {
    std::string path;
    const char *text;
  } cases[] = {{"/dev/pqd-no-such-port", "NO SUCH PORT !  "}, {name, "PORT IN USE !   "}};
  for (const Case &c : cases) {
    portMessages.clear();
    serialSetDevicePath(kSerialCom1, c.path.c_str());
    EXPECT_EQ(transmitModeItems(kModeTelephone), -1) << c.path;
    ASSERT_EQ(portMessages.size(), 1u) << c.path;
    EXPECT_EQ(portMessages[0].text, c.text);
    EXPECT_EQ(portMessages[0].detail, c.path);
    EXPECT_FALSE(serialPortAnyOpen());
  }
  close(holder);
  close(slave);
  close(master);
}

TEST_F(PortFailureTest, AdapterPulledDuringTheTransmit) {
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  close(slave);
  serialSetDevicePath(kSerialCom1, name);
  // The organizer answers the call, takes the first item and then the
  // cable goes.
  std::thread organizer([master] {
    std::string heard;
    char buffer[256];
    bool answered = false;
    for (int i = 0; i < 5000; ++i) {
      struct pollfd fd = {master, POLLIN, 0};
      if (poll(&fd, 1, 1) > 0) {
        ssize_t count = read(master, buffer, sizeof buffer);
        if (count > 0) heard.append(buffer, static_cast<size_t>(count));
      }
      if (!answered && heard.find("\r\n") != std::string::npos) {
        answered = write(master, "\x11", 1) == 1;
      }
      if (answered && heard.find(":00000001FF") != std::string::npos) {
        break;
      }
    }
    close(master);
  });
  EXPECT_EQ(transmitModeItems(kModeTelephone), -1);
  organizer.join();
  ASSERT_FALSE(portMessages.empty());
  EXPECT_EQ(portMessages.back().text, "PORT LOST !     ");
  EXPECT_EQ(portMessages.back().detail, name);
  EXPECT_FALSE(serialPortAnyOpen());
}

TEST_F(PortFailureTest, AdapterPulledDuringTheReceiveKeepsWhatWasStored) {
  closeStore();
  std::remove((root / "PQDTOOL.TEL").c_str());
  std::remove((root / "PQDTOOL.TMK").c_str());
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  close(slave);
  serialSetDevicePath(kSerialCom1, name);
  // One telephone item, acknowledged, then the cable goes.
  std::thread organizer([master] {
    usleep(50000);
    std::string heard;
    char buffer[64];
    if (write(master, "\r\n", 2) != 2) return;
    for (int i = 0; i < 5000 && heard.find('\x11') == std::string::npos; ++i) {
      struct pollfd fd = {master, POLLIN, 0};
      if (poll(&fd, 1, 1) > 0 && read(master, buffer, 1) == 1) heard += buffer[0];
    }
    const char *item = ":0200000290006C:048000004A4F484E4D:00000001FF";
    if (write(master, item, std::strlen(item)) < 0) return;
    for (int i = 0; i < 5000 && heard.find('#') == std::string::npos; ++i) {
      struct pollfd fd = {master, POLLIN, 0};
      if (poll(&fd, 1, 1) > 0 && read(master, buffer, 1) == 1) heard += buffer[0];
    }
    close(master);
  });
  frameState.currentMode = kModeTelephone;
  EXPECT_EQ(runReceive(), -1);
  organizer.join();
  ASSERT_FALSE(portMessages.empty());
  EXPECT_EQ(portMessages.back().text, "PORT LOST !     ");
  EXPECT_FALSE(serialPortAnyOpen());
  ASSERT_GE(open(), 0);
  EXPECT_EQ(itemStore.itemCount, 1);
}

}  // namespace

namespace {

// The whole program, headless: a transmit on a port that does not exist
// ends, and the program goes on to wait for its next key (the script has
// none: exit code 3), with the items where they were.
TEST(PortFailureProgram, TransmitOnAMissingPortEndsAndTheProgramGoesOn) {
  char pattern[] = "/tmp/pqd-port-failure-XXXXXX";
  std::string root = mkdtemp(pattern);
  storetest::Bytes data = storetest::join({storetest::records({"ADAMS|123"}), storetest::endRecord()});
  storetest::Bytes marks = storetest::markFile({1});
  for (const auto &f : {std::make_pair(std::string("/PQDTOOL.TEL"), &data), std::make_pair(std::string("/PQDTOOL.TMK"), &marks)}) {
    FILE *out = std::fopen((root + f.first).c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(f.second->data(), 1, f.second->size(), out);
    std::fclose(out);
  }
  std::string script = root + "/script.txt";
  FILE *file = std::fopen(script.c_str(), "w");
  ASSERT_NE(file, nullptr);
  // TELEPHONE, FUNCTION, DATA COMMUNICATION, TRANSMIT, MODE DATA ITEMS, yes;
  // then the mode screen is back.
  std::fputs("key F1\nkey F6\ntype \"3\"\ntype \"1\"\ntype \"2\"\nkey Enter\n"
             "expect 4 4 \"*** TELEPHONE DIRECTORY ***\"\ntext\n",
             file);
  std::fclose(file);
  std::string command = std::string(PQDTOOL_PATH) + " --headless --script " + script + " --data " + root +
                        " --com1 /dev/pqd-no-such-port > " + root + "/out.txt 2>&1";
  int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  FILE *in = std::fopen((root + "/PQDTOOL.TEL").c_str(), "rb");
  std::fseek(in, 0, SEEK_END);
  EXPECT_EQ(std::ftell(in), static_cast<long>(data.size()));
  std::fclose(in);
  std::system(("rm -rf " + root).c_str());
}

}  // namespace
