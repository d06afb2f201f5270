#pragma once
// Restoring the files of one or more logs: decode every log, put the files
// (and the volumes of multi-volume files) together, write each verified
// file, and report one line per file on standard output.

#include "ish/command_line.h"
#include "ish/host.h"

namespace ish {

// 0 when every log was read and every file found was restored and
// verified (a log without any file included); 1 otherwise (a log
// unreadable, a file damaged, incomplete, refused or not written).
int run_decode(const DecodeRequest& request, Host& host);

}  // namespace ish
