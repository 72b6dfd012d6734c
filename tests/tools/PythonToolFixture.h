// A Python tool of tools/ run as a program by the interpreter the build found, in a directory of
// the test's own: its exit status, and its standard output and error kept in files there.
#pragma once

#include "tests/tools/ToolDirFixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

class PythonToolFixture : public ToolDirFixture {
 protected:
  explicit PythonToolFixture(std::string script) : m_script(std::move(script)) {}

  // The tool's exit status with these arguments; its output goes to the file `out`, its errors
  // to `err`.
  int Run(const std::string& args) {
    const std::string command = std::string(PYTHON3_PATH) + " " + m_script + " " + args + " >" +
                                (m_dir / "out").string() + " 2>" + (m_dir / "err").string();
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Output() const { return Text(m_dir / "out"); }

  std::string m_script;
};
