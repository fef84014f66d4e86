// The real message boxes and choosers on Qt Widgets.
#pragma once

#include "platform/ui/Ui.h"

// A forward declaration is enough; the header uses only pointers to QWidget.
class QWidget;

namespace platform {

// Each dialog runs modally and returns only when the user closes it.
class TUiQt : public TUi {
 public:
  // Dialogs are parented to the window `parent()` returns at the moment they open.
  explicit TUiQt(QWidget* (*parent)() = nullptr) : parent_(parent) {}
  TMsgAnswer MessageBox(const std::string& caption, const std::string& text, TMsgButtons buttons,
                        TMsgKind kind) override;
  std::vector<std::string> ChooseFilesToOpen(const std::string& title, const std::string& filter,
                                             const std::string& startPath, bool multiple) override;
  std::string ChooseFileToSave(const std::string& title, const std::string& filter, const std::string& startPath,
                               bool askOverwrite) override;
  TFileChoice RunFileChooser(const TFileChooser& chooser) override;
  std::string ChooseFolder(const std::string& title, const std::string& startPath) override;
  std::optional<uint32_t> ChooseColor(uint32_t initial, const std::array<uint32_t, 16>& custom) override;
  std::optional<std::string> AskText(const std::string& caption, const std::string& label,
                                     const std::string& initial) override;

 private:
  // Without a function, dialogs open unparented; with one, it is called afresh at each opening, so
  // the parent may change between calls.
  QWidget* Parent() const { return parent_ ? parent_() : nullptr; }
  // A plain function pointer, so it carries no captured state.
  QWidget* (*parent_)();
};

}  // namespace platform
