// The main window's file operations: Trash, copy and move, clipboard, read-only, information, other programs.
#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "app/EditorCommand.h"
#include "app/AppContext.h"
#include "app/NP.h"
#include "platform/clipboard/ClipboardQt.h"
#include "platform/fs/FileCopy.h"

namespace app {

namespace {

using platform::TMsgAnswer;
using platform::TMsgButtons;
using platform::TMsgKind;

// Only a file that is there: never a folder, never a name typed for a file that does not exist.
bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  // The error_code overload turns a missing or unreadable path into false instead of an exception,
  // and an empty path is refused before any lookup.
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// Takes everything after the last slash, or the whole string when there is none, because npos + 1
// wraps to 0: "/pics/a.png" gives "a.png", "a.png" stays "a.png".
std::string NamePart(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// Without the trailing separator; the root keeps its one.
std::string FolderPart(const std::string& path) {
  // A name with no slash has no folder and gives an empty string; "/a.png" gives "/" and
  // "/pics/a.png" gives "/pics".
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The programs of the two program menus, as (command, name shown), in the order they are preferred.
const std::vector<std::pair<std::string, std::string>> kPaintPrograms = {
    {"kolourpaint", "KolourPaint"}, {"pinta", "Pinta"}, {"mtpaint", "mtPaint"}, {"drawing", "Drawing"}};
const std::vector<std::pair<std::string, std::string>> kPhotoEditors = {{"gimp", "GIMP"}, {"krita", "Krita"}};

}  // namespace

// Builds the file commands in a scratch menu and then moves them into the File menu ahead of the
// last "Recent Files" submenu found; with no such submenu, before stays null and insertAction
// appends them at the end.
void TMainFrm::BuildFileCommands(QMenu* file, QMenu* edit, QMenu* image) {
  QAction* before = nullptr;
  for (QAction* a : file->actions())
    if (a->menu() && a->text() == "Recent Files") before = a;
  QMenu* ops = new QMenu(this);
  AddItem(ops, "DeleteFileItem", "Delete", Qt::Key_Delete, [this] { DeleteFileItemClick(); });
  AddItem(ops, "CopyFileItem", "Copy", Qt::Key_F8, [this] { CopyFileToClipboard(currentFile_); });
  AddItem(ops, "PropertiesItem", "Properties...", Qt::ALT | Qt::Key_Return, [this] { PropertiesItemClick(); });
  ops->addSeparator();
  AddItem(ops, "OpenasAssociatedprogram1", "Open in Associated program", {},
          [this] { OpenasAssociatedprogram1Click(); });
  QMenu* editors = ops->addMenu("Open with External Editor");
  editors->setObjectName("OpenWithExternalEditorItem");
  // Three slots, matching ExternalEditor1 to ExternalEditor3 of the options; only the first gets
  // Shift+E.
  for (int n = 1; n <= 3; ++n)
    AddItem(editors, "ExternalEditor" + std::to_string(n) + "Item", QString::number(n),
            n == 1 ? QKeySequence(Qt::SHIFT | Qt::Key_E) : QKeySequence(), [this, n] { ExternalEditorItemClick(n); });
  editors->addSeparator();
  AddItem(editors, "ChangeExternalEditorItem", "Change", Qt::Key_F4, [this] { ChangeExternalEditorItemClick(); });
  // The captions are rebuilt each time the submenu opens, so changed options show without
  // rebuilding the menu: an empty slot shows only its number, a filled one shows "(2) " followed
  // by the path or its name.
  connect(editors, &QMenu::aboutToShow, this, [this] {
    const ViewerOptions& o = Options();
    const std::string* paths[] = {&o.ExternalEditor1, &o.ExternalEditor2, &o.ExternalEditor3};
    for (int n = 1; n <= 3; ++n) {
      const std::string& path = *paths[n - 1];
      const std::string shown = o.ShowOnlyFileNameToExternalEditor ? NamePart(path) : path;
      // A path may hold an ampersand, which a caption would take for a mnemonic.
      const QString caption = path.empty() ? QString::number(n)
                                           : QString("(%1) %2").arg(n).arg(QString::fromStdString(shown).replace("&", "&&"));
      // These item names must match the ones built in the loop above, since the result is used
      // without a check.
      Item("ExternalEditor" + std::to_string(n) + "Item")->setText(caption);
    }
  });
  // Each list is in order of preference: the first program found on the system serves both items
  // of its submenu.
  BuildProgramMenu(ops, "Photo editor", "Opencurrentfile1", "Openfile1", kPhotoEditors);
  BuildProgramMenu(ops, "Paint program", "OpenCurrentFileInPainItem", "OpenFileInPainItem", kPaintPrograms);
  ops->addSeparator();
  // Moved into the File menu as they are, submenus included.
  for (QAction* a : ops->actions()) file->insertAction(before, a);

  edit->addSeparator();
  AddItem(edit, "CopyToFolderItem", "Copy to Folder...", Qt::ALT | Qt::Key_C, [this] { CopyToFolderItemClick(); });
  AddItem(edit, "MoveToFolderItem", "Move to Folder...", Qt::ALT | Qt::Key_M, [this] { MoveToFolderItemClick(); });
  AddItem(edit, "CopyDesktopItem", "Copy Desktop", {}, [this] { CopyDesktopItemClick(); });
  QMenu* toClipboard = edit->addMenu("Copy to Clipboard");
  // Turns a path-to-text function into a handler that puts that part of the current file's path on
  // the clipboard, and does nothing without a clipboard service; with "/pics/a.png" the three
  // items give "/pics/a.png", "a.png" and "/pics".
  auto text = [this](std::function<std::string(const std::string&)> part) {
    return [this, part] {
      if (setup_.services.clipboard) setup_.services.clipboard->SetText(part(currentFile_));
    };
  };
  AddItem(toClipboard, "CurrentfullfilepathToClipboardItem", "Current full file path", {},
          text([](const std::string& p) { return p; }));
  AddItem(toClipboard, "CurrentfilenameToClipboardItem", "Current file name", {}, text(NamePart));
  AddItem(toClipboard, "CurrentdirpathToClipboardItem", "Current dir path", {}, text(FolderPart));
  AddItem(edit, "ClearBufferItem", "Clear Clipboard", {}, [this] {
    if (setup_.services.clipboard) setup_.services.clipboard->Clear();
  });
  QAction* readOnly = AddItem(edit, "SetReadOnlyItem", "Read Only", {}, [this] { SetReadOnlyItemClick(); }, 0);
  // A missing file reads as read-only, as it cannot be written.
  connect(edit, &QMenu::aboutToShow, this, [this, readOnly] {
    // Disabled without a current file; checked when the file is read-only or no longer exists, as
    // the comment above says.
    readOnly->setEnabled(!currentFile_.empty());
    const platform::TFileFacts facts = setup_.services.fs ? setup_.services.fs->Stat(currentFile_) : platform::TFileFacts{};
    readOnly->setChecked(!currentFile_.empty() && (!facts.Exists || facts.ReadOnly));
  });

  image->addSeparator();
  AddItem(image, "InfoFileItem", "Information...", Qt::Key_I, [this] { InfoFileItemClick(); });
}

// The same QAction objects as in the main menus are added, so shortcuts and enabled states are
// shared; the wallpaper submenu is added only if a child menu of that name exists.
void TMainFrm::BuildContextFileItems(QMenu* menu) {
  for (const char* n : {"PropertiesItem", "CopyToFolderItem", "MoveToFolderItem"})
    if (QAction* a = Item(n)) menu->addAction(a);
  if (auto* wallpaper = findChild<QMenu*>("SetAsWallpaperMenu")) menu->addMenu(wallpaper);
}

void TMainFrm::BuildProgramMenu(QMenu* parent, const QString& caption, const std::string& currentItem,
                                const std::string& fileItem, std::vector<std::pair<std::string, std::string>> programs) {
  QMenu* menu = parent->addMenu(caption);
  menu->setToolTipsVisible(true);
  // Searches at each call rather than once, and returns the first program the shell finds, or an
  // empty string when none is installed.
  auto program = [this, programs] {
    for (const auto& [command, name] : programs)
      if (std::string found = setup_.services.shell->FindProgram(command); !found.empty()) return found;
    return std::string();
  };
  // An empty program does nothing; an empty file starts the program with no argument, so "Open
  // current file" without a picture just launches it.
  auto run = [this](const std::string& prog, const std::string& file) {
    if (prog.empty()) return;
    if (!setup_.services.shell->StartProgram(prog, file.empty() ? std::vector<std::string>{}
                                                               : std::vector<std::string>{file}))
      ReportError("Cannot start \"" + prog + "\".");
  };
  QAction* current = AddItem(menu, currentItem, "Open current file", {}, [program, run, this] {
    run(program(), currentFile_);
  });
  // The program is checked before the dialog, so nothing is asked when none is installed; clearing
  // FileName opens the dialog without a preselected name.
  QAction* other = AddItem(menu, fileItem, "Open file...", {}, [program, run, this] {
    const std::string prog = program();
    if (prog.empty()) return;
    OpenOrvexPaintDialog->FileName.clear();
    if (ExecuteInPlace(*OpenOrvexPaintDialog, "Open")) run(prog, OpenOrvexPaintDialog->FileName);
  });
  QString names;
  // Joins the shown names with commas and " or " before the last: four programs give "KolourPaint,
  // Pinta, mtPaint or Drawing", two give "GIMP or Krita", one gives its name alone.
  for (size_t i = 0; i < programs.size(); ++i)
    names += QString::fromStdString(programs[i].second) + (i + 2 < programs.size() ? ", " : i + 2 == programs.size() ? " or " : "");
  // Programs may come and go while the viewer runs: asked each time the menu opens.
  connect(menu, &QMenu::aboutToShow, this, [current, other, program, names] {
    const bool found = !program().empty();
    for (QAction* a : {current, other}) {
      a->setEnabled(found);
      a->setToolTip(found ? QString() : "Install " + names + " to use this menu.");
    }
  });
}

// The order is halted_ set, settings saved through IdleSave, idle connection dropped, window
// hidden, then the halt callback, which is called only when one was given.
void TMainFrm::Halt() {
  halted_ = true;
  IdleSave();
  disconnect(idle_);
  hide();
  if (setup_.halt) setup_.halt();
}

// An empty list is refused; with confirmation turned off any non-empty list is accepted. One file
// is named by its path, several by a count, such as "Delete 3 files".
bool TMainFrm::ConfirmTrash(const std::vector<std::string>& paths) {
  if (paths.empty()) return false;
  if (!Options().ConfirmBeforeRemoveFile) return true;
  const std::string what =
      paths.size() == 1 ? "Delete file \n\n\"" + paths.front() + "\"" : "Delete " + std::to_string(paths.size()) + " files";
  return setup_.services.ui->MessageBox("Delete file", what + "\n\nto Trash?", TMsgButtons::YesNo,
                                        TMsgKind::Question) == TMsgAnswer::Yes;
}

void TMainFrm::DeleteFileItemClick() {
  // Only an existing regular file is sent to the Trash; an empty name or a folder ends the
  // command.
  if (!IsRegularFile(currentFile_)) return;
  if (!ConfirmTrash({currentFile_})) return;
  // The neighbours are listed while the file is still there to be found among them.
  const std::string deleted = currentFile_;
  const std::vector<std::string> after = folderSteps_.Candidates(deleted, TFolderStep::Next);
  const std::vector<std::string> before = folderSteps_.Candidates(deleted, TFolderStep::Previous);
  if (!setup_.services.shell->MoveToTrash(deleted)) {
    ReportError("Cannot move \"" + deleted + "\" to the Trash.");
    return;
  }
  // Only a completed deletion ends the program; the picture stays on screen otherwise.
  if (Options().ExitAfterRemoveFile) {
    Halt();
    return;
  }
  // The next picture of the folder takes its place (the previous one at the end); the changes to a file the
  // user just threw away are not asked about.
  ImageModified = false;
  // The following files are tried before the earlier ones, and if none of them loads, ShowNothing
  // empties the view, the undo list and the captions.
  if (!OpenFirstReadable(after) && !OpenFirstReadable(before)) ShowNothing();
}

void TMainFrm::PropertiesItemClick() {
  if (currentFile_.empty()) return;
  // When the shell cannot show its properties window, the program's own information dialog is
  // shown instead.
  if (!setup_.services.shell->ShowProperties(currentFile_)) InfoFileItemClick();
}

void TMainFrm::CopyToFolderItemClick() { FolderCommand(false); }
void TMainFrm::MoveToFolderItemClick() { FolderCommand(true); }

void TMainFrm::FolderCommand(bool move) {
  if (!IsRegularFile(currentFile_)) return;
  const std::string folder = setup_.services.ui->ChooseFolder(NamePart(currentFile_), "");
  // An empty answer from the folder chooser ends the command without a message.
  if (!folder.empty()) CopyFileToFolder(currentFile_, folder, move);
}

// Returns false silently when the source or the folder is unusable, when the target is the source
// itself, or when the user declines to replace; every other failure is reported through fail.
bool TMainFrm::CopyFileToFolder(const std::string& path, const std::string& folder, bool move) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!IsRegularFile(path) || !fs::is_directory(folder, ec)) return false;
  const fs::path target = fs::path(folder) / fs::path(path).filename();
  // Refuses to copy or move a file onto itself, such as into its own folder; with the error_code
  // overload a target that does not exist yet compares as not equivalent.
  if (fs::equivalent(path, target, ec)) return false;
  const std::string verb = move ? "move" : "copy";
  const auto fail = [&] {
    ReportError("Cannot " + verb + " \"" + path + "\" to \"" + folder + "\".");
    return false;
  };
  // symlink_status is used so that a dangling link at the target still counts as existing; a
  // folder of that name is never replaced.
  if (fs::exists(fs::symlink_status(target, ec))) {
    if (fs::is_directory(target, ec)) return fail();
    const std::string question = "\"" + target.string() + "\" already exists. Replace it?";
    if (setup_.services.ui->MessageBox("Vantrel", question, TMsgButtons::YesNo, TMsgKind::Question) !=
        TMsgAnswer::Yes)
      return false;
  }
  // A move first tries rename, which replaces an existing target in one step when both paths are
  // on the same file system.
  if (move && std::rename(path.c_str(), target.c_str()) == 0) return true;
  // Another file system: a whole copy first, the original removed only once the copy is complete.
  if (move && errno != EXDEV) return fail();
  if (!platform::CopyFileReplacing(path, target.string())) return fail();
  // If the original cannot be removed, the complete copy stays in the folder and the failure is
  // reported.
  if (move && ::remove(path.c_str()) != 0) return fail();
  return true;
}

void TMainFrm::CopyDesktopItemClick() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || !setup_.services.clipboard) return;
  // grabWindow(0) asks for the whole screen; an empty result means either the grab or the
  // conversion gave nothing.
  std::vector<uint8_t> dib = platform::DibOfImage(screen->grabWindow(0).toImage());
  if (dib.empty()) {
    // Wayland compositors give programs no picture of the screen; the clipboard keeps what it held.
    const bool wayland = QGuiApplication::platformName().startsWith("wayland");
    ReportError(wayland ? "The desktop cannot be copied: on Wayland the desktop does not let programs read the "
                          "screen. Use the desktop's own screenshot tool (Print Screen)."
                        : "The desktop cannot be copied: the screen could not be read.");
    return;
  }
  setup_.services.clipboard->SetDib(std::move(dib));
}

// The permissions are read again at the click: the menu may have been opened long before.
void TMainFrm::SetReadOnlyItemClick() {
  QAction* item = Item("SetReadOnlyItem");
  platform::TFs* fs = setup_.services.fs;
  const platform::TFileFacts facts = fs && !currentFile_.empty() ? fs->Stat(currentFile_) : platform::TFileFacts{};
  // Without a file, or for a folder, the toggle the click made is undone, so the check keeps its
  // earlier state.
  if (!facts.Exists || facts.IsFolder) {
    item->setChecked(!item->isChecked());
    return;
  }
  // The check state after the click is the one wanted; on failure the item goes back to the
  // permission read before the change.
  if (!fs->SetReadOnly(currentFile_, item->isChecked())) {
    item->setChecked(facts.ReadOnly);
    ReportError("Cannot change the permissions of \"" + currentFile_ + "\".");
  }
}

void TMainFrm::InfoFileItemClick() {
  if (currentFile_.empty() || !setup_.context) return;
  platform::TFs* fs = setup_.services.fs;
  if (!fs || !fs->Stat(currentFile_).Exists) {
    ReportError("File \"" + currentFile_ + "\" not found!");
    return;
  }
  // An empty result leaves the file alone; otherwise the chosen read-only state is applied only if
  // it differs from the state read again after the dialog.
  const std::optional<bool> readOnly = setup_.context->ShowInformation(currentFile_);
  if (!readOnly) return;
  const platform::TFileFacts now = fs->Stat(currentFile_);
  if (now.Exists && now.ReadOnly != *readOnly && !fs->SetReadOnly(currentFile_, *readOnly))
    ReportError("Cannot change the permissions of \"" + currentFile_ + "\".");
}

void TMainFrm::OpenasAssociatedprogram1Click() {
  if (!currentFile_.empty()) setup_.services.shell->OpenDocument(currentFile_);
}

void TMainFrm::ExternalEditorItemClick(int editor) {
  const ViewerOptions& o = Options();
  // Any number other than 1 or 2 selects the third slot.
  const std::string& program = editor == 1 ? o.ExternalEditor1 : editor == 2 ? o.ExternalEditor2 : o.ExternalEditor3;
  // EditorCommand builds the program and its arguments from the configured entry and the current
  // file, using this regular-file test; an empty program means there is nothing to start.
  const TEditorCommand command = EditorCommand(program, currentFile_, [](const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
  });
  if (command.program.empty()) return;
  // The message names the configured entry rather than the program EditorCommand resolved from it.
  if (!setup_.services.shell->StartProgram(command.program, command.args))
    ReportError("Cannot start \"" + program + "\".");
}

void TMainFrm::ChangeExternalEditorItemClick() {
  if (setup_.context) setup_.context->ShowExternalEditors();
}

}  // namespace app
