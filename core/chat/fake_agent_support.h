#pragma once
// What the fake agent programs of the tests leave behind.
#include <string>
#include <utility>
#include <vector>

namespace vellumar::chat {

// The words of a file written with printf '%s\0' for each argument.
inline std::vector<std::string> split_nul(const std::string& bytes) {
  std::vector<std::string> words;
  std::string word;
  for (char c : bytes) {
    if (c == '\0') words.push_back(std::exchange(word, {}));
    else word.push_back(c);
  }
  return words;
}

}  // namespace vellumar::chat
