// The clock each host runs on: the headless host's virtual clock, and the
// window's real one, which --clock only moves to another date and time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/options.h"
#include "platform/clock.h"

namespace {

HostOptions optionsOf(std::vector<std::string> args) {
  std::vector<char *> argv = {const_cast<char *>("pqdtool")};
  for (std::string &a : args) {
    argv.push_back(a.data());
  }
  return parseHostOptions(static_cast<int>(argv.size()), argv.data());
}

class HostClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("PQD_CLOCK");
    unsetenv("PQD_HEADLESS");
    resetClock();
  }
  void TearDown() override { resetClock(); }
};

TEST_F(HostClockTest, ClockOptionStartsTheDateAndTimeInEitherHost) {
  struct Case {
    std::vector<std::string> args;
    bool isVirtual;
  } cases[] = {
      {{"--headless", "--script", "S", "--clock", "2031-07-04 09:30"}, true},
      // The window's exchange timers need ticks that move on their own.
      {{"--clock", "2031-07-04 09:30"}, false},
  };
  for (const Case &c : cases) {
    resetClock();
    HostOptions options = optionsOf(c.args);
    ASSERT_TRUE(options.error.empty()) << options.error;
    startHostClock(options);
    EXPECT_EQ(clockIsVirtual(), c.isVirtual);
    const DosDate date = dosGetDate();
    const DosTime time = dosGetTime();
    EXPECT_EQ(date.year, 2031);
    EXPECT_EQ(date.month, 7);
    EXPECT_EQ(date.day, 4);
    EXPECT_EQ(date.weekday, 5);
    EXPECT_EQ(time.hour, 9);
    EXPECT_EQ(time.minute, 30);
  }
}

TEST_F(HostClockTest, WindowClockTicksWithoutAnyonePumping) {
  startHostClock(optionsOf({"--clock", "2031-07-04 09:30"}));
  const uint32_t start = clockTicks();
  // Nothing pumps here, as nothing pumps a virtual clock in the window.
  bool moved = false;
  for (int i = 0; i < 400 && !moved; ++i) {
    usleep(10000);
    moved = clockTicks() != start;
  }
  EXPECT_TRUE(moved);
}

TEST_F(HostClockTest, WindowWithoutClockOptionKeepsTheRealClock) {
  startHostClock(optionsOf({}));
  EXPECT_FALSE(clockIsVirtual());
  const DosDate date = dosGetDate();
  EXPECT_GE(date.year, 2026);
}

}  // namespace
