// The engine calls of one whole run, as engine_calls.txt records them, for
// the benchmarks that replay them and the test that finds the sizes they
// transform at.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// One engine call; operand numbers the first operand's digits, so that a
// replay repeats an operand exactly where the run does.
struct EngineCall {
  std::int32_t lenA, lenB, maxOut;
  bool square;
  std::int32_t operand;
};

// The calls in the file at `path` (lenA lenB maxOut square operand per line,
// '#' lines are comments); none when it cannot be read.
inline std::vector<EngineCall> ReadEngineCalls(const char* path) {
  std::vector<EngineCall> calls;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    EngineCall call{};
    int square = 0;
    if (fields >> call.lenA >> call.lenB >> call.maxOut >> square >>
        call.operand) {
      call.square = square != 0;
      calls.push_back(call);
    }
  }
  return calls;
}
