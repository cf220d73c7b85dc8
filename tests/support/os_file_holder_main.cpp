// The holder program of the tests: opens a file and keeps it open for
// another process's test. Arguments: the file's name, the mode ("write",
// "readwrite", "append", "read") and optionally "lock". Writes 'y' to its
// output once the file is open ('n' when it could not open it), then keeps
// it until its input ends.
#include <cstdio>
#include <string>

#include "tests/support/test_os.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const bool lock = argc > 3 && std::string(argv[3]) == "lock";
  const bool held =
      testos::OpenAndKeep(argv[1], testos::ParseHoldMode(argv[2]), lock);
  std::fputc(held ? 'y' : 'n', stdout);
  std::fflush(stdout);
  while (std::fgetc(stdin) != EOF) {
  }
  return 0;
}
