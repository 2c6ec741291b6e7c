// The window host is a module pqdtool loads when it opens a window: it must
// load (every call it makes into the program resolved), and the headless
// program must not map SDL at all.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::string run(const std::string &command) {
  std::string out;
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return out;
  }
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    out += buffer;
  }
  pclose(pipe);
  return out;
}

TEST(WindowHost, TheModuleLoadsAndOnlySdlRefusesAWindowWithoutADriver) {
  // A video driver that does not exist: the module is loaded and SDL says no.
  const std::string out =
      run("cd /tmp && SDL_VIDEODRIVER=no-such-driver " PQDTOOL_PATH " --data /tmp 2>&1 < /dev/null");
  EXPECT_NE(out.find("cannot open a window"), std::string::npos) << out;
  EXPECT_EQ(out.find("cannot load the window host"), std::string::npos) << out;
}

TEST(WindowHost, TheHeadlessProgramNeedsNoSdl) {
  EXPECT_EQ(run("ldd " PQDTOOL_PATH " | grep -i sdl"), "");
}

}  // namespace
