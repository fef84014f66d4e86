// platform::ui: message boxes and file and folder choosers as the windows ask for them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QFileDialog;

namespace platform {

// A file chooser as the image dialogs ask for it: the plain fields, and a hook that adds panes to the
// dialog and follows its signals before it shows.
struct TFileChooser {
  std::string title, filter, startPath;
  int filterIndex = 0;  // entry of `filter` selected first, from 0
  std::string defaultSuffix;
  bool save = false, multiple = false, askOverwrite = true;
  std::function<void(QFileDialog& dialog)> extend;
  // Asked when the user confirms, with the chosen paths; false keeps the chooser open.
  std::function<bool(const std::vector<std::string>& files)> canClose;
};

// What the user chose: no files when cancelled.
struct TFileChoice {
  std::vector<std::string> files;
  int filterIndex = 0;
};

enum class TMsgButtons { Ok, YesNo, YesNoCancel, OkCancel };
enum class TMsgKind { Information, Warning, Error, Question };
enum class TMsgAnswer { Ok, Yes, No, Cancel };

class TUi {
 public:
  virtual ~TUi() = default;
  virtual TMsgAnswer MessageBox(const std::string& caption, const std::string& text, TMsgButtons buttons,
                                TMsgKind kind) = 0;
  // `filter` in the "Description|*.ext;*.ext2|..." form; empty results mean cancelled.
  virtual std::vector<std::string> ChooseFilesToOpen(const std::string& title, const std::string& filter,
                                                     const std::string& startPath, bool multiple) = 0;
  virtual std::string ChooseFileToSave(const std::string& title, const std::string& filter,
                                       const std::string& startPath, bool askOverwrite) = 0;
  virtual TFileChoice RunFileChooser(const TFileChooser& chooser) = 0;
  virtual std::string ChooseFolder(const std::string& title, const std::string& startPath) = 0;
  // The colour chooser, fully expanded, with its sixteen custom colours preset (colours 0x00BBGGRR);
  // nothing when cancelled.
  virtual std::optional<uint32_t> ChooseColor(uint32_t initial, const std::array<uint32_t, 16>& custom) = 0;
  // One line of text, `initial` preset; nothing when cancelled.
  virtual std::optional<std::string> AskText(const std::string& caption, const std::string& label,
                                             const std::string& initial) = 0;
};

// The filter text of the choosers converted to Qt's "Description (*.ext *.ext2);;..." form.
std::string QtFilterOf(const std::string& filter);
// The entry of such a filter whose patterns name the extension of `path` ("*.png" for "a.png"), so that a
// save chooser opens on the file's own type; -1 when none does ("*.*" never counts).
int FilterIndexOfFile(const std::string& filter, const std::string& path);

}  // namespace platform
