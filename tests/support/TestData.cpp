/*
 * Reads a named file from the folder given by the KIRAV_TEST_DATA macro, as raw bytes, and throws
 * when it cannot be opened.
 */
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Frames.h"

namespace kirav::test {

std::string ReadTestData(const std::string& name) {
  std::ifstream in(std::string(KIRAV_TEST_DATA) + "/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("missing test data " + name);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

}  // namespace kirav::test
