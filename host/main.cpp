// pqdtool's entry: reads the host options, sets up the platform and the host,
// then runs the program, which ends through hostExit.
#include <cstdio>
#include <string>

#include "frame/pqdtool.h"
#include "host/headless/headless_host.h"
#include "host/options.h"
#include "host/window_loader.h"
#include "platform/data_home.h"
#include "platform/dos.h"
#include "platform/serial.h"
#include "platform/printer.h"
#include "pqd_version.h"

namespace {

constexpr int kExitFatal = 1;
// Also returned when the host cannot be started, for example because the script has a bad line.
constexpr int kExitBadOptions = 64;

}  // namespace

int main(int argc, char **argv) {
  HostOptions options = parseHostOptions(argc, argv);
  if (options.help) {
    std::fputs(hostOptionsHelp(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("pqdtool %s\n", kPqdVersion);
    return 0;
  }
  if (!options.error.empty()) {
    std::fprintf(stderr, "pqdtool: %s\n%s", options.error.c_str(), hostOptionsHelp());
    return kExitBadOptions;
  }
  // A menu starts the program in a directory of its own choosing, so the
  // menu's data has one fixed home instead.
  if (options.desktop && options.dataDirectory.empty()) {
    std::string problem;
    options.dataDirectory = prepareDesktopDataDirectory(&problem);
    if (options.dataDirectory.empty()) {
      std::fprintf(stderr, "pqdtool: %s\n", problem.c_str());
      return kExitFatal;
    }
  }
  if (!options.dataDirectory.empty()) {
    dosSetDataDirectory(options.dataDirectory.c_str());
  }
  for (const std::string &drive : options.drives) {
    dosMapDrive(drive[0], drive.c_str() + 2);
  }
  if (!options.faults.empty() && dosAddFaults(options.faults.c_str()) != 0) {
    std::fprintf(stderr, "pqdtool: cannot read the fault list %s\n", options.faults.c_str());
    return kExitBadOptions;
  }
  serialSetDevicePath(kSerialCom1, options.com1.c_str());
  serialSetDevicePath(kSerialCom2, options.com2.c_str());
  // The headless host never prints through lpr: no need to look for it on the PATH.
  printerSetTarget(options.printer.empty()
                       ? defaultPrinterTarget(options.headless, !options.headless && printerCommandOnPath("lpr")).c_str()
                       : options.printer.c_str());
  printerSetCharset(options.printerCharset == "raw"    ? kPrinterCharsetRaw
                    : options.printerCharset == "utf8" ? kPrinterCharsetUtf8
                                                       : kPrinterCharsetDefault);
  startHostClock(options);
  int started = options.headless ? startHeadlessHost(options.script, options.shotsDirectory, options.ackLog)
                                 : startWindowHost(options.scale);
  if (started != 0) {
    return kExitBadOptions;
  }
  pqdtoolMain();
}
