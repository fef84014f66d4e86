// Copying and moving the browser's pictures into another folder, never replacing a file unasked.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace app {

enum class TReplaceAnswer { Replace, Skip, Stop };

struct TTransferResult {
  std::vector<size_t> done;  // indexes into the files given, in order
  std::string failure;       // the first file that could not be copied or moved, and why
  bool stopped = false;      // the user stopped at a question
};

// Each file into `folder` under its own name. A name taken there is replaced only when `ask` answers Replace.
// A move renames within a file system; across file systems it copies whole and then removes the original.
TTransferResult TransferFiles(const std::vector<std::string>& files, const std::string& folder, bool move,
                              const std::function<TReplaceAnswer(const std::string& target)>& ask);

}  // namespace app
