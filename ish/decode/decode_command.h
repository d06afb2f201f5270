#pragma once
// Restoring the files of one or more logs: decode every log, put the files
// (and the volumes of multi-volume files) together, write each verified
// file, and report one line per file on standard output.
//
// The pipeline, stage by stage (files of this folder, but worker_pool and
// pending_file in ish/, block_checks in ishformat/codec/ and the line reader
// in ishformat/lines/):
//
//   log_lines + line_recovery -> log_decoder + worker_pool -> piece_decoder
//     -> block_checks -> restored_file + copy_mending -> pending_file
//     -> decode_command
//
// The thread that runs run_decode reads the logs one after another, each
// through the Host as one span of bytes (mapped on POSIX, read into memory
// on Windows). For a large log, log_decoder cuts the text into windows of
// 128 KB chunks that the worker_pool's threads (thread_count() - 1 of
// them) scan side by side: log_lines cuts a chunk into cleaned lines, and
// every line that is not a header is decoded in the mode of the file being
// read and kept only when its check word holds; a line that does not decode
// so (or that holds terminal controls at its start) goes through the line
// reader's fall-backs (line_recovery.h: what the screen showed, a record
// behind a prefix, a wrapped line joined, EUC-JP or ISO-2022-JP turned
// back), which say how each record was found. Meanwhile the reading
// thread hands the window scanned before to the pieces in text order: a
// header line starts a piece (a file, or one volume of one; a copy of the
// header is skipped, unless data lines came since: then the file is posted
// again, a piece of its own), and each record goes to the current
// piece_decoder (a record found inside a line or by joining lines only
// where its block lacks that line),
// which places it in its block, rebuilds the lost rows that the block's
// check lines allow (block_checks) and verifies the piece's CRC at its
// end. A small log, or a run with one thread, is read on the calling
// thread alone, with the same result. Once the pieces hold more than the
// memory budget, the bytes of the piece being read go to a pending_file
// that the store makes: on POSIX a file without a name in the target directory
// (nothing of it is left however ish ends), written by a background_writer
// thread of its own (the Windows store keeps them in memory); just before,
// the complete files ahead of it are put in place (ready_files), so that
// the bytes of a later file never take an earlier one's room on the disk. When every log is read,
// restored_file sorts the copies of one header record into the files they are (copy_agreement:
// copies that hold different bytes on a line both received are different
// files), makes the copies of each one piece (copy_mending: a block a copy
// could not repair is taken from another copy, or repaired from the lines
// all copies received), joins the volumes of each file in order of their
// numbers, of each volume's copies the ones that make the whole file pass
// its checks, and checks the whole file; then this stage writes every verified
// file through the FileStore,
// in the order the files first appeared: store() for bytes in memory,
// commit() for a pending file, a new pending file for volumes joined from
// several. Only that commit puts a file in place under its name: the
// temporary file, complete and with its time set, is handed to the store's
// platform::FilePlacer (place_file.h), which gives it the name in one step
// that fails when the name is taken, so nothing there is replaced unless
// -o asks for it (host_posix.cpp, host_win32.cpp); never the name of a log
// being read. A file that fails a check, whose writing fails or whose name
// is taken never reaches its name, and its temporary file goes.

#include "ish/command_line.h"
#include "ish/host.h"

namespace ish {

// 0 when every log was read and every file found was restored and
// verified (a log without any file included); 1 otherwise (a log
// unreadable, a file damaged, incomplete, refused or not written).
int run_decode(const DecodeRequest& request, Host& host);

}  // namespace ish
