// The zone-file reader: what the POSIX local-time query needs to know of the
// system's zone file (the TZif format) that the C library does not tell it.
// Everything is read a few bytes at a time into fixed buffers, through the
// table of system calls, so nothing here needs memory the process might not
// get.
#pragma once

#include <cstdint>

// Whether the open zone file has the headers of a zone file and declares at
// least one local time type in the data a loader reads. A cheap check made
// before the C library loads the file: a zone file that declares no types
// crashes some C libraries instead of being refused.
[[nodiscard]] bool ZoneFileDeclaresLocalTimes(std::intptr_t file) noexcept;

// Whether the open file is a zone file a loader would load, every local time
// it gives is UTC+0, and (from version 2 on) its rule for times after the
// last transition is UTC as well. Anything the reader cannot check in full
// (a section cut short, a rule it does not know for UTC) counts as no.
[[nodiscard]] bool IsUniversalZoneFile(std::intptr_t file) noexcept;
