// What pqdutil's receive and send share around pqdtool's own exchange code:
// the port and line options, a host that sleeps while the line is quiet,
// the progress line, Ctrl-C as the exchange's Esc, the messages.
#pragma once
#include <string>

namespace CLI {
class App;
}

struct PortOptions {
  std::string port;    // --port: the device of the settings' COM port
  int speed = 0;       // --speed 1200, 2400, 4800, 9600 (0: 9600, as pqdtool starts)
  int bits = 0;        // --bits 7 or 8
  std::string parity;  // --parity even, odd, none
};
void definePortOptions(CLI::App *app, PortOptions *options);
// The usage text of the port options, for a command's help.
extern const char *const kPortHelp;

// One exchange from start to end.  The destructor puts the port, the
// interrupt vectors, the signal handling and the terminal line back.
class ExchangeSession {
 public:
  // `verb` names the command in messages ("receive", "send"); `total` the
  // items to go (0 when not known: no time left is shown); `itemsDone`
  // counts the items moved so far.
  ExchangeSession(const char *verb, int total, int (*itemsDone)());
  ~ExchangeSession();
  ExchangeSession(const ExchangeSession &) = delete;
  ExchangeSession &operator=(const ExchangeSession &) = delete;
  // Sets the line from the settings read and the options; kExitOk or a
  // usage failure (written).
  int configure(const PortOptions &options);
  // The exchange's result into an exit code, with its line when it failed:
  // kExitOk, kExitFailed, or kExitInterrupted after Ctrl-C.
  int finish(int result, int itemsDone);
};

constexpr int kExitInterrupted = 130;
