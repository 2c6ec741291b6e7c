/*
 * Turns a key name into a BIOS keystroke: fixed names come from a table, and F1 to F10, plain or
 * with S-, are worked out from their number.
 */
#include "host/headless/script_keys.h"

#include <cstring>
#include <string>

namespace {

struct NamedKey {
  const char *name;
  BiosKeystroke key;
};

// Each key is its ASCII code, its scan code and the shift state. Keys that type no character have
// ASCII 0 and are known by the scan code alone. A Ctrl letter has its place in the alphabet as
// ASCII, so C-e is 5.
const NamedKey kNamedKeys[] = {
    {"Up", {0, 0x48, 0}},          {"Down", {0, 0x50, 0}},          {"Left", {0, 0x4B, 0}},
    {"Right", {0, 0x4D, 0}},       {"S-Up", {0, 0x48, kShiftLeft}}, {"S-Down", {0, 0x50, kShiftLeft}},
    {"PgUp", {0, 0x49, 0}},        {"PgDn", {0, 0x51, 0}},          {"S-PgUp", {0, 0x49, kShiftLeft}},
    {"S-PgDn", {0, 0x51, kShiftLeft}}, {"Home", {0, 0x47, 0}},      {"End", {0, 0x4F, 0}},
    {"Ins", {0, 0x52, 0}},         {"Del", {0, 0x53, 0}},           {"Enter", {0x0D, 0x1C, 0}},
    {"Esc", {0x1B, 0x01, 0}},      {"Tab", {0x09, 0x0F, 0}},        {"S-Tab", {0, 0x0F, kShiftLeft}},
    {"BS", {0x08, 0x0E, 0}},       {"C-e", {0x05, 0x12, kShiftCtrl}}, {"C-d", {0x04, 0x20, kShiftCtrl}},
    {"C-r", {0x12, 0x13, kShiftCtrl}}, {"C-f", {0x06, 0x21, kShiftCtrl}},
};

}  // namespace

bool scriptKeystroke(const char *name, BiosKeystroke *key) {
  for (const NamedKey &named : kNamedKeys) {
    if (std::strcmp(named.name, name) == 0) {
      *key = named.key;
      return true;
    }
  }
  bool shifted = std::strncmp(name, "S-F", 3) == 0;
  const char *number = shifted ? name + 3 : (name[0] == 'F' ? name + 1 : nullptr);
  // A bare F or S-F, and any other name not in the table, ends here.
  if (number == nullptr || *number == 0) {
    return false;
  }
  int n = 0;
  for (const char *p = number; *p != 0; ++p) {
    if (*p < '0' || *p > '9') {
      return false;
    }
    n = n * 10 + (*p - '0');
  }
  // The scan codes run on without a gap: F1 is 0x3B and F10 0x44, S-F1 is 0x54 and S-F10 0x5D.
  if (n < 1 || n > 10) {
    return false;
  }
  *key = shifted ? BiosKeystroke{0, static_cast<uint8_t>(0x54 + n - 1), kShiftLeft}
                 : BiosKeystroke{0, static_cast<uint8_t>(0x3B + n - 1), 0};
  return true;
}
