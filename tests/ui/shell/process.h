#pragma once
// Running a program for a test: arguments, extra environment, captured standard
// output and error, and its exit code.

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/spawn.h"

namespace nv::test {

struct ProcessResult {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `argv` (found on PATH) with the process's environment plus `env`
// (the value testing::kUnsetVariable removes the variable), its output in
// files of `scratch_dir`.
inline ProcessResult run_process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                                 const std::string& scratch_dir) {
  const std::string out_path = scratch_dir + "/stdout.txt";
  const std::string err_path = scratch_dir + "/stderr.txt";
  ProcessResult result;
  const pid_t pid = testing::spawn_process({argv, env, "", out_path, err_path});
  if (pid > 0) result.exit_code = testing::wait_process(pid);
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  return result;
}

}  // namespace nv::test
