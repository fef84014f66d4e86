// Copy to and Move to for the thumbnails browser.
#include "windows/TPTransfer.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/fs/FileCopy.h"

namespace app {

namespace {

namespace fs = std::filesystem;

// Reads errno, so it must be called right after the call that failed.
std::string Why(const std::string& file, const char* doing) {
  return "Cannot " + std::string(doing) + " \"" + file + "\": " + std::strerror(errno) + ".";
}

}  // namespace

TTransferResult TransferFiles(const std::vector<std::string>& files, const std::string& folder, bool move,
                              const std::function<TReplaceAnswer(const std::string& target)>& ask) {
  TTransferResult result;
  std::error_code ec;
  const fs::path into = fs::weakly_canonical(folder, ec);
  // The loop ends at the first failure, so done holds only the files handled before it.
  for (size_t k = 0; k < files.size() && result.failure.empty(); ++k) {
    const fs::path source(files[k]);
    const fs::path target = into / source.filename();
    // A file that is already in the folder ends the whole run with a failure; it is not skipped.
    if (fs::weakly_canonical(source.parent_path(), ec) == into) {
      result.failure = "\"" + source.filename().string() + "\" is already in \"" + into.string() + "\".";
      break;
    }
    bool replace = false;
    // Uses symlink_status, so a broken link at the target name still counts as taken.
    if (fs::exists(fs::symlink_status(target, ec))) {
      const TReplaceAnswer answer = ask(target.string());
      if (answer == TReplaceAnswer::Stop) {
        result.stopped = true;
        break;
      }
      // A skipped file is left out of done.
      if (answer == TReplaceAnswer::Skip) continue;
      replace = true;
    }
    if (move) {
      // The kernel refuses a name taken meanwhile unless the user chose to replace it.
      const int moved = replace ? rename(source.c_str(), target.c_str())
                                : renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
      if (moved == 0) {
        result.done.push_back(k);
        continue;
      }
      // EXDEV means the two paths are on different file systems, so the move falls through to copy
      // and unlink. Any other error stops the run, including a name that was taken after the
      // question.
      if (errno != EXDEV) {
        result.failure = Why(files[k], "move");
        break;
      }
    }
    // Reached by every copy and by each cross-file-system move; an existing target here was
    // already approved.
    if (!platform::CopyFileReplacing(source.string(), target.string())) {
      result.failure = Why(files[k], "copy");
      break;
    }
    // The copy is whole before the original goes.
    if (move && unlink(source.c_str()) != 0) {
      result.failure = Why(files[k], "remove the original of");
      break;
    }
    result.done.push_back(k);
  }
  return result;
}

}  // namespace app
