// The host-device backend on pseudo-terminals: the line byte as termios,
// exclusive use, the settings put back, bytes both ways, errors named, and
// the pqdsim program driven over a real tty.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "comm/serial_driver.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "platform/serial.h"
#include "platform/serial_internal.h"
#include "platform/vectors.h"
#include "tests/peer/organizer_sim.h"

namespace {

// A pseudo-terminal pair whose master end plays the far side of the cable, while the port opens
// the slave by its path. The slave descriptor stays open here too, so that tests can read the
// tty's settings before, during and after the port has it. An empty path means that no pair could
// be had, and both descriptors are closed on destruction unless a test has set them to -1.
struct Pty {
  int master = -1;
  int slave = -1;
  std::string path;
  Pty() {
    char name[128];
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) {
      path = name;
      // The master must not block: drain() reads until nothing is left, and that last read would
      // otherwise wait for a byte that may not come.
      fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  // Takes just what has arrived by now and stops at the first read that gives zero or an error. A
  // caller that expects bytes therefore has to sleep first or call it in a loop.
  std::string drain() {
    std::string text;
    char buffer[256];
    ssize_t count;
    while ((count = read(master, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(count));
    return text;
  }
};

// Global because the interrupt handler is a plain function that gets an int and has no place for a
// test object. SetUp empties it.
std::vector<SerialEvent> events;
void recordEvent(int argument) { events.push_back(serialEventOf(argument)); }

class SerialDeviceTest : public ::testing::Test {
 protected:
  // Puts the global state of host, vectors, clock, ports and driver back to its start.
  // OpenFailuresAreNamed also calls it between its cases, so it has to work on a fixture already
  // in use.
  void SetUp() override {
    hostInstall(nullptr);
    resetVectors();
    resetClock();
    resetSerialPorts();
    resetSerialDriver();
    events.clear();
  }
  void TearDown() override {
    resetSerialDriver();
    resetSerialPorts();
    resetVectors();
  }
};

TEST_F(SerialDeviceTest, LineByteProgramsTheTtyRawWithoutFlowOrModemControl) {
  // The line byte splits as three bits of speed, two of parity, one of stop bits and two of word
  // length. 0x9E is 100 11 1 10: 1200 baud, even parity, two stop bits, seven data bits. 0xAE is
  // 101 01 1 10: 2400 baud, odd parity, seven data bits. The stop bit is set in each row, which is
  // why CSTOPB is expected below without a column of its own.
  struct Case {
    uint8_t lineByte;
    speed_t speed;
    tcflag_t size;
    bool parity, odd;
  } cases[] = {
      {0xE7, B9600, CS8, false, false},
      {0x9E, B1200, CS7, true, false},
      {0xAE, B2400, CS7, true, true},
      {0xCF, B4800, CS8, true, true},
      {0xFE, B9600, CS7, true, false},
  };
  for (const Case &c : cases) {
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    serialSetDevicePath(kSerialCom1, pty.path.c_str());
    ASSERT_EQ(serialPortOpen(kSerialCom1, c.lineByte), 0) << std::hex << int(c.lineByte);
    // Word length and parity as asked of the tty; a pseudo-terminal keeps
    // eight bits without parity whatever it is asked.
    termios wanted{};
    deviceTermiosFor(c.lineByte, &wanted);
    EXPECT_EQ(wanted.c_cflag & CSIZE, c.size);
    EXPECT_EQ((wanted.c_cflag & PARENB) != 0, c.parity);
    EXPECT_EQ((wanted.c_cflag & PARODD) != 0, c.odd);
    EXPECT_EQ((wanted.c_iflag & INPCK) != 0, c.parity);
    termios tio{};
    // Settings belong to the tty and not to a descriptor, so what the port set through its own
    // descriptor can be read through ours.
    ASSERT_EQ(tcgetattr(pty.slave, &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), c.speed);
    EXPECT_EQ(cfgetispeed(&tio), c.speed);
    EXPECT_NE(tio.c_cflag & CSTOPB, 0u);
    // CLOCAL makes the tty ignore the carrier line, and without CRTSCTS no handshake wire can hold
    // back output. A cable with just the data lines would otherwise stall.
    EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
    EXPECT_EQ(tio.c_cflag & (CRTSCTS | HUPCL), 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    // PARMRK has the tty put FF 00 before a character with a parity error and double a genuine FF.
    // The port has to undo this, which BytesReachTheHandlerOneByOneAndAnFfIsNotAMark checks.
    EXPECT_NE(tio.c_iflag & PARMRK, 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    serialPortClose(kSerialCom1);
  }
}

TEST_F(SerialDeviceTest, ClosingPutsTheSettingsBackAndReleasesTheLocks) {
  Pty pty;
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  // A new tty starts in line mode, which opening the port turns off. Without this precondition the
  // comparison at the end could pass though nothing had been restored.
  ASSERT_NE(before.c_lflag & ICANON, 0u);
  serialSetDevicePath(kSerialCom1, pty.path.c_str());
  ASSERT_EQ(serialPortOpen(kSerialCom1, 0xE7), 0);
  // Another program that locks the device as we do is refused.
  int other = open(pty.path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  // A flock belongs to the open file and not to the process, so a second open() from this same
  // process conflicts just as another program's would. LOCK_NB turns the wait into an error.
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  // Drops "/dev/" and turns the remaining slashes into underscores: /dev/pts/3 gives the lock file
  // LCK..pts_3.
  std::string lockName = pty.path.substr(5);
  for (char &c : lockName) {
    if (c == '/') c = '_';
  }
  std::string lock = "/var/lock/LCK.." + lockName;
  // The lock file can be expected only where the directory is writable; elsewhere the flock alone
  // is checked.
  bool locksKept = access("/var/lock", W_OK) == 0;
  if (locksKept) {
    std::ifstream file(lock);
    long pid = 0;
    file >> pid;
    EXPECT_EQ(pid, static_cast<long>(getpid()));
  }
  serialPortClose(kSerialCom1);
  // The same call that failed while the port was open now has to succeed, which shows that the
  // lock went with the port.
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
  EXPECT_NE(access(lock.c_str(), F_OK), 0);
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
}

TEST_F(SerialDeviceTest, OpenFailuresAreNamed) {
  Pty pty;
  char regular[] = "/tmp/pqd-not-a-tty-XXXXXX";
  // The file exists and can be opened but is not a tty, so the open gets past the path and fails
  // at the terminal settings.
  int fd = mkstemp(regular);
  ASSERT_GE(fd, 0);
  close(fd);
  struct Case {
    std::string path;
    // When set, COM2 opens the same tty first, so that COM1 runs into a lock held within this
    // program.
    bool holdFirst;
    const char *text;
    std::string detail;
  } cases[] = {
      {"/dev/pqd-no-such-port", false, "NO SUCH PORT !  ", "/dev/pqd-no-such-port"},
      {pty.path, true, "PORT IN USE !   ", pty.path},
      {regular, false, "PORT ERROR !    ", regular},
  };
  for (const Case &c : cases) {
    // Clears the failure text and device paths of the case before, so that a case cannot pass on
    // what an earlier one left.
    SetUp();
    if (c.holdFirst) {
      serialSetDevicePath(kSerialCom2, c.path.c_str());
      ASSERT_EQ(serialPortOpen(kSerialCom2, 0xE7), 0);
    }
    serialSetDevicePath(kSerialCom1, c.path.c_str());
    EXPECT_EQ(serialOpen(1, 0xE7), -1) << c.path;
    EXPECT_EQ(serialStatus(), kSerialPortFailure);
    // The messages are padded with blanks to 16 characters, and the comparison is exact, so the
    // padding is part of what is checked.
    EXPECT_STREQ(serialFailureText(), c.text) << c.path;
    EXPECT_EQ(serialFailureDetail(), c.detail);
    serialPortCloseAll();
  }
  unlink(regular);
}

TEST_F(SerialDeviceTest, PermissionDeniedNamesTheGroupToJoin) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to become another user";
  }
  Pty pty;
  chmod(pty.path.c_str(), 0660);
  struct stat info {};
  stat(pty.path.c_str(), &info);
  // Giving up root cannot be undone, so the attempt is made in a child process and its result
  // comes back as the exit code: 0 as expected, 1 the port opened after all, 2 a wrong message, 3
  // the user could not be changed. The child leaves by _exit, which keeps it from running the rest
  // of the test program.
  pid_t child = fork();
  if (child == 0) {
    // The group goes first, since after setuid the process no longer has the right to change it.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    serialSetDevicePath(kSerialCom1, pty.path.c_str());
    if (serialOpen(1, 0xE7) != -1) _exit(1);
    std::string expected = "JOIN GROUP ";
    // Only the start of the detail is compared, because the group that follows differs between
    // systems.
    _exit(std::strcmp(serialFailureText(), "PORT NO ACCESS !") == 0 &&
                  std::string(serialFailureDetail()).rfind(expected, 0) == 0
              ? 0
              : 2);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(SerialDeviceTest, BytesReachTheHandlerOneByOneAndAnFfIsNotAMark) {
  Pty pty;
  serialSetDevicePath(kSerialCom1, pty.path.c_str());
  ASSERT_EQ(serialPortOpen(kSerialCom1, 0xE7), 0);
  // 0x0C is the vector of COM1. The handler is in place before interrupts are enabled and
  // unmasked, so that no byte is delivered without it.
  setInterruptVector(0x0C, InterruptVector{recordEvent});
  serialPortSetInterruptEnable(kSerialCom1, kIerReceive);
  serialPortMaskIrq(kSerialCom1, false);
  // The literal is split because "\xffB" would be read as one hexadecimal escape. The tty doubles
  // the FF, yet exactly three events must come out.
  ASSERT_EQ(write(pty.master, "A\xff" "B", 3), 3);
  // A tty delivers in its own time, so the loop pumps for some 200 ms at most and stops once the
  // events are there.
  for (int i = 0; i < 200 && events.size() < 3; ++i) {
    serialPortPump();
    usleep(1000);
  }
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].character, 'A');
  EXPECT_EQ(events[1].character, 0xFF);
  EXPECT_EQ(events[2].character, 'B');
  for (const SerialEvent &event : events) {
    EXPECT_TRUE(event.received);
    EXPECT_EQ(event.lineStatus, 0);
  }
  serialPortSendNow(kSerialCom1, 0x11);
  // Gives the byte time to cross to the master, as drain() does not wait.
  usleep(2000);
  EXPECT_EQ(pty.drain(), "\x11");
}

TEST_F(SerialDeviceTest, OpeningAgainWithinAnExchangeKeepsTheDeviceAndItsInput) {
  Pty pty;
  serialSetDevicePath(kSerialCom1, pty.path.c_str());
  ASSERT_EQ(serialPortOpen(kSerialCom1, 0xE7), 0);
  ASSERT_EQ(write(pty.master, "\r\n", 2), 2);  // the sender's call after an error report
  usleep(2000);
  ASSERT_EQ(serialPortOpen(kSerialCom1, 0xE7), 0);
  int other = open(pty.path.c_str(), O_RDWR | O_NOCTTY);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);  // never let go in between
  close(other);
  setInterruptVector(0x0C, InterruptVector{recordEvent});
  serialPortSetInterruptEnable(kSerialCom1, kIerReceive);
  serialPortMaskIrq(kSerialCom1, false);
  // The two bytes were queued before the second open. An open that flushed the input or closed the
  // device would have lost them.
  for (int i = 0; i < 200 && events.size() < 2; ++i) {
    serialPortPump();
    usleep(1000);
  }
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].character, '\r');
  EXPECT_EQ(events[1].character, '\n');
}

TEST_F(SerialDeviceTest, ConnectAndSendOverATtyThenTheFarEndHangsUp) {
  clockUseVirtual(2026, 12, 24, 10, 0);
  Pty pty;
  serialSetDevicePath(kSerialCom1, pty.path.c_str());
  ASSERT_EQ(serialOpen(1, 0xE7), 0);
  serialClearStatus();
  serialCommand(kCommandConnect);
  std::string heard;
  // Real time has to pass for the bytes to cross the tty, hence the sleep in each round; the count
  // keeps a dead line from hanging the test.
  for (int i = 0; i < 500 && heard.find("\r\n") == std::string::npos; ++i) {
    hostPump(true);
    heard += pty.drain();
    usleep(1000);
  }
  ASSERT_EQ(heard.substr(0, 2), "\r\n");
  // XON from the far end answers the call and completes the connect.
  ASSERT_EQ(write(pty.master, "\x11", 1), 1);
  for (int i = 0; i < 500 && serialStatus() == kSerialBusy; ++i) {
    hostPump(true);
    usleep(1000);
  }
  EXPECT_EQ(serialStatus(), kSerialDone);
  const char *item = ":00000001FF";
  std::memcpy(serialSendBuffer(), item, 11);
  // FF ends the buffer: the item takes places 0 to 10 and the mark goes to 11. It is not sent, as
  // the exact comparison below shows.
  serialSendBuffer()[11] = 0xFF;
  serialClearStatus();
  serialCommand(kCommandSendBuffer);
  heard.clear();
  for (int i = 0; i < 500 && heard.size() < 11; ++i) {
    hostPump(true);
    heard += pty.drain();
    usleep(1000);
  }
  EXPECT_EQ(heard, item);
  // The cable is pulled while we wait for the acknowledgement.
  close(pty.master);
  // Marks the descriptor as closed, or ~Pty would close the same number again, which may by then
  // belong to another file.
  pty.master = -1;
  close(pty.slave);
  pty.slave = -1;
  for (int i = 0; i < 500 && serialStatus() == kSerialBusy; ++i) {
    hostPump(true);
    usleep(1000);
  }
  EXPECT_EQ(serialStatus(), kSerialPortFailure);
  EXPECT_STREQ(serialFailureText(), "PORT LOST !     ");
  serialClose();
}

TEST_F(SerialDeviceTest, HeadlessClockKeepsRealTimeWhileADeviceIsOpen) {
  clockUseVirtual(2026, 12, 24, 10, 0);
  Pty pty;
  serialSetDevicePath(kSerialCom1, pty.path.c_str());
  ASSERT_EQ(serialPortOpen(kSerialCom1, 0xE7), 0);
  auto start = std::chrono::steady_clock::now();
  uint32_t ticks = 0;
  while (ticks < 5) {
    // With a device open this returns false until the next tick is due in real time, so the loop
    // spins.
    if (clockTryAdvanceTick()) ++ticks;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Five ticks at 18.2 a second take about 0.27 s. Half a tick is allowed for, since the first may
  // fall due early, which leaves 0.25 s.
  EXPECT_GE(seconds, 4.5 / 18.2);
  serialPortClose(kSerialCom1);
  // Without a device virtual time is free again.
  start = std::chrono::steady_clock::now();
  // In real time 1000 ticks would take about 55 s, so the limit of half a second tells the two
  // ways of running apart.
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(clockTryAdvanceTick());
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.5);
}

// pqdsim on a pseudo-terminal of its own, as the end-to-end tests run it.
struct SimProcess {
  pid_t pid = -1;
  std::string link;
  // Starts the program and returns once its link exists. A link left by an earlier run is removed
  // first, or it would be taken for the new one. If none appears within about two seconds the
  // constructor returns all the same, and the test then fails on opening the port.
  SimProcess(const std::string &linkPath, const std::vector<std::string> &arguments) : link(linkPath) {
    unlink(link.c_str());
    pid = fork();
    if (pid == 0) {
      std::vector<char *> argv;
      static std::string program = PQDSIM_PATH;
      argv.push_back(program.data());
      static std::string linkOption = "--link";
      argv.push_back(linkOption.data());
      std::string linkCopy = link;
      argv.push_back(linkCopy.data());
      // argv needs writable characters, and its pointers must stay good until execv, so the
      // strings are copied into locals that outlive the loop.
      std::vector<std::string> copies = arguments;
      for (std::string &a : copies) argv.push_back(a.data());
      argv.push_back(nullptr);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      execv(argv[0], argv.data());
      // Reached only when execv fails; wait() then reports 127.
      _exit(127);
    }
    for (int i = 0; i < 2000 && access(link.c_str(), F_OK) != 0; ++i) usleep(1000);
  }
  // Gives the exit code, or -1 if a signal ended the program. Clearing pid tells the destructor
  // that nothing is left to stop.
  int wait() {
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // A failed ASSERT leaves a test before wait(), so the program is stopped and reaped here.
  ~SimProcess() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

TEST_F(SerialDeviceTest, PqdsimReceivesAnItemOverAPseudoTerminal) {
  clockUseVirtual(2026, 12, 24, 10, 0);
  std::string out = "/tmp/pqdsim-out-" + std::to_string(getpid());
  SimProcess organizer("/tmp/pqdsim-link-" + std::to_string(getpid()), {"--out", out, "--timeout", "20"});
  serialSetDevicePath(kSerialCom1, organizer.link.c_str());
  ASSERT_EQ(serialOpen(1, 0xE7), 0);
  auto await = [] {
    // With a device open, ticks are paced by real time, so most rounds only pump.
    for (int i = 0; i < 200000 && serialStatus() == kSerialBusy; ++i) {
      hostPump(true);
      clockTryAdvanceTick();
    }
    return serialStatus();
  };
  serialClearStatus();
  serialCommand(kCommandConnect);
  ASSERT_EQ(await(), kSerialDone);
  // The first buffer is a whole item: mode 9000 for telephone, the text 4A4F484E, which is JOHN,
  // and an end record with address 8000, which marks the item and becomes the * in the output. The
  // second buffer ends the exchange.
  const std::string records[] = {":0200000290006C:048000004A4F484E4D:008000017F", ":000000FF01"};
  for (const std::string &r : records) {
    std::memcpy(serialSendBuffer(), r.data(), r.size());
    serialSendBuffer()[r.size()] = 0xFF;
    serialClearStatus();
    serialCommand(kCommandSendBuffer);
    ASSERT_EQ(await(), kSerialDone) << r;
  }
  serialClose();
  // The output is read only after the program has exited, when it is complete.
  EXPECT_EQ(organizer.wait(), 0);
  std::ifstream file(out);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(), "T * JOHN\n");
  unlink(out.c_str());
}

}  // namespace

namespace {

TEST_F(SerialDeviceTest, PqdsimSendsItemsOfEveryModeOverAPseudoTerminal) {
  clockUseVirtual(2026, 12, 24, 10, 0);
  std::string items = "/tmp/pqdsim-items-" + std::to_string(getpid());
  {
    // The inner block closes the file, so its lines are on disk before pqdsim starts.
    std::ofstream file(items);
    // The doubled backslash puts the four characters \x0A into the file; pqdsim turns them into
    // the single byte 0A.
    file << "T * SMITH\\x0A555-1234\n"
         << "B ACME\\x0AJOHN\n"
         << "M A MEMO \\x8F\\\\\n"
         << "S 2026-12-24 09:30 - 09:15 MEETING\n"
         << "C 2026-12 80000001\n";
  }
  SimProcess organizer("/tmp/pqdsim-link-" + std::to_string(getpid()), {"--send", items, "--timeout", "20"});
  serialSetDevicePath(kSerialCom1, organizer.link.c_str());
  ASSERT_EQ(serialOpen(1, 0xE7), 0);
  std::vector<std::string> blocks;
  // Seven rounds are enough, one for the call and six for the blocks; the guard stops a sender
  // that never ends.
  for (int guard = 0; guard < 20; ++guard) {
    serialClearStatus();
    serialNextBlock();
    for (int i = 0; i < 200000 && serialStatus() == kSerialBusy; ++i) {
      hostPump(true);
      clockTryAdvanceTick();
    }
    ASSERT_EQ(serialStatus(), kSerialDone);
    const char *block = reinterpret_cast<const char *>(serialBlock());
    std::string text(block, static_cast<size_t>(std::strchr(block, 0xFF) - block));
    if (text.empty()) continue;  // the call
    blocks.push_back(text);
    // Leaves before serialAckItem, since the end of the exchange is not acknowledged.
    if (text == ":000000FF01") break;
    serialAckItem();
  }
  serialClose();
  EXPECT_EQ(organizer.wait(), 0);
  ASSERT_EQ(blocks.size(), 6u);
  for (const std::string &block : blocks) {
    // Every record well formed by our own rules.
    for (size_t at = 0; at < block.size();) {
      // A record runs from its colon to the next one. For the last, find gives npos and substr
      // takes the rest.
      size_t next = block.find(':', at + 1);
      sim::Record record;
      EXPECT_TRUE(sim::parseRecord(block.substr(at, next - at), &record)) << block;
      at = next == std::string::npos ? block.size() : next;
    }
  }
  // What a block starts with, contains and ends with. In block 0 the text 534D495448 0A
  // 3535352D31323334 is SMITH, a line feed and 555-1234, and address 8000 in its end record is the
  // mark. In block 3 the five bytes 30393A3330 are 09:30. An empty text to contain is found in any
  // block.
  struct Expect {
    size_t block;
    const char *start, *contains, *end;
  } expects[] = {
      {0, ":0200000290006C", "534D4954480A3535352D31323334", ":008000017F"},  // telephone, marked
      {1, ":02000002C000", "41434D450A4A4F484E", ":00000001FF"},
      {2, ":02000002A000", "41204D454D4F208F5C", ":00000001FF"},
      {3, ":02000002B000", ":05E0000030393A333015", ":00000001FF"},  // 09:30, no end time
      {4, ":020000028000", "D0000080000001", ":00000001FF"},
      {5, ":000000FF01", "", ":000000FF01"},
  };
  for (const Expect &e : expects) {
    const std::string &block = blocks[e.block];
    EXPECT_EQ(block.rfind(e.start, 0), 0u) << block;
    EXPECT_NE(block.find(e.contains), std::string::npos) << block;
    EXPECT_EQ(block.substr(block.size() - std::strlen(e.end)), e.end) << block;
  }
  unlink(items.c_str());
}

}  // namespace
