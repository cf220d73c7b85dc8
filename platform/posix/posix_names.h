// Conversion between the program's UTF-16 names and POSIX byte paths.
//
// Paths are UTF-8 on the POSIX side. Bytes of a path that are not valid UTF-8
// travel as lone low surrogates U+DC80..U+DCFF and come back unchanged, so the
// program's own path, whatever its bytes, names the folder the log is made in.
#pragma once

#include <string>

#include "platform/platform.h"

std::string PosixPathFromUtf16(const PlatChar* name);
std::u16string Utf16FromPosixPath(const std::string& path);
