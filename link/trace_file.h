// The packet trace's file primitives, one file per platform
// (trace_file_posix.cpp, trace_file_win32.cpp). Only the open allocates.
#pragma once

#include <cstddef>

namespace tidewren::link::trace {

// Writes all of `text`, retrying after a signal; gives up quietly on an error.
void WriteAll(int fd, const char* text, std::size_t size);

// Opens `path` for appending, creating it private to this user, without
// following a symbolic link at the file's name nor, on POSIX systems,
// another user's link on the way that the output files' guard refuses
// (link/held_path_posix.h), without blocking on a FIFO, and keeps it only
// when it is a regular file of this user. Returns the descriptor, or -1 with
// `reason` set to a text that says why.
int OpenForAppend(const char* path, const char*& reason);

void CloseFile(int fd);

}  // namespace tidewren::link::trace
