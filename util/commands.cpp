// Every subcommand of pqdutil, one line each: a new one is a file
// cmd_<name>.cpp defining its UtilCommand, and a line here.
#include "util/command.h"

extern const UtilCommand kListCommand;
extern const UtilCommand kCheckCommand;
extern const UtilCommand kBackupCommand;
extern const UtilCommand kRestoreCommand;
extern const UtilCommand kReceiveCommand;
extern const UtilCommand kSendCommand;
extern const UtilCommand kExportCommand;
extern const UtilCommand kImportCommand;
extern const UtilCommand kSyncCommand;

const UtilCommand *const kUtilCommands[] = {
    &kListCommand,
    &kCheckCommand,
    &kBackupCommand,
    &kRestoreCommand,
    &kReceiveCommand,
    &kSendCommand,
    &kExportCommand,
    &kImportCommand,
    &kSyncCommand,
};
const int kUtilCommandCount = static_cast<int>(sizeof kUtilCommands / sizeof kUtilCommands[0]);
