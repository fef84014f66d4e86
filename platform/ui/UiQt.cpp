// Message boxes and choosers on QMessageBox and QFileDialog (non-native, so previews can be hosted).
#include "platform/ui/UiQt.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <algorithm>

#include "platform/ui/QtColor.h"

namespace platform {

// The extension is taken after the last dot only when that dot lies in the last path segment and
// is not the final character. "d.v/file" and "a." both give -1, and "a.tar.gz" looks for "*.gz".
// Parts alternate description and patterns, so pair i is entry i / 2. Patterns are compared
// trimmed and lower-cased: "Images|*.PNG;*.jpg" with "x/a.png" matches "*.PNG" and returns 0.
int FilterIndexOfFile(const std::string& filter, const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == path.size()) return -1;
  const QString wanted = "*" + QString::fromStdString(path.substr(dot)).toLower();
  const QStringList parts = QString::fromStdString(filter).split('|');
  // A trailing description without a patterns part fails `i + 1 < size` and is ignored.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    for (const QString& pattern : parts[i + 1].split(';'))
      if (pattern.trimmed().toLower() == wanted) return int(i / 2);
  return -1;
}

std::string QtFilterOf(const std::string& filter) {
  // "A|*.a;*.b|B|*.c" -> "A (*.a *.b);;B (*.c)"
  std::vector<std::string> parts;
  size_t start = 0;
  // `<=` lets a trailing '|' give a final empty part, and an empty filter gives one empty part and
  // so no pairs, returning "".
  while (start <= filter.size()) {
    size_t bar = filter.find('|', start);
    if (bar == std::string::npos) bar = filter.size();
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  std::string out;
  // An unpaired last description is dropped. Only ';' becomes a space, so "*.a; *.b" keeps a
  // double space.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string patterns = parts[i + 1];
    for (auto& c : patterns)
      if (c == ';') c = ' ';
    if (!out.empty()) out += ";;";
    out += parts[i] + " (" + patterns + ")";
  }
  return out;
}

TMsgAnswer TUiQt::MessageBox(const std::string& caption, const std::string& text, TMsgButtons buttons,
                             TMsgKind kind) {
  QMessageBox::StandardButtons set;
  switch (buttons) {
    case TMsgButtons::Ok: set = QMessageBox::Ok; break;
    case TMsgButtons::YesNo: set = QMessageBox::Yes | QMessageBox::No; break;
    case TMsgButtons::YesNoCancel: set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case TMsgButtons::OkCancel: set = QMessageBox::Ok | QMessageBox::Cancel; break;
  }
  QMessageBox::Icon icon = kind == TMsgKind::Error     ? QMessageBox::Critical
                           : kind == TMsgKind::Warning  ? QMessageBox::Warning
                           : kind == TMsgKind::Question ? QMessageBox::Question
                                                        : QMessageBox::Information;
  QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), set, Parent());
  // Any result other than Yes, No or Ok, such as closing the box, is reported as Cancel.
  switch (box.exec()) {
    case QMessageBox::Yes: return TMsgAnswer::Yes;
    case QMessageBox::No: return TMsgAnswer::No;
    case QMessageBox::Ok: return TMsgAnswer::Ok;
    default: return TMsgAnswer::Cancel;
  }
}

namespace {

// Qt's chooser with a last word for its owner before it closes.
class TChooserDialog : public QFileDialog {
 public:
  // canClose_ is copied from the chooser, so the dialog does not depend on the caller's struct
  // while it runs.
  TChooserDialog(QWidget* parent, const TFileChooser& chooser)
      : QFileDialog(parent, QString::fromStdString(chooser.title), QString::fromStdString(chooser.startPath),
                    QString::fromStdString(QtFilterOf(chooser.filter))),
        canClose_(chooser.canClose) {}

  // Runs on each confirmation; returning without the base accept() keeps the dialog open.
  void accept() override {
    // A file URI pasted from a file manager names the local file.
    if (auto* box = findChild<QLineEdit*>("fileNameEdit"); box && box->text().startsWith("file://")) {
      const QUrl url(box->text().trimmed());
      if (url.isLocalFile()) {
        // The file selected in the list would otherwise be chosen with it.
        for (auto* view : findChildren<QAbstractItemView*>()) view->clearSelection();
        box->setText(url.toLocalFile());
      }
    }
    // canClose sees selectedFiles() after the URI rewrite, so it gets the local path.
    if (canClose_) {
      std::vector<std::string> files;
      for (const QString& f : selectedFiles()) files.push_back(f.toStdString());
      if (!canClose_(files)) return;
    }
    QFileDialog::accept();
  }

 private:
  std::function<bool(const std::vector<std::string>&)> canClose_;
};

}  // namespace

// Modes and options are set before the filter is selected and before extend runs, so the hook sees
// the dialog as it will open. A filterIndex out of range leaves Qt's own first selection.
TFileChoice TUiQt::RunFileChooser(const TFileChooser& chooser) {
  TChooserDialog dlg(Parent(), chooser);
  // The non-native dialog is the one that can host the owner's panes.
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  if (chooser.save) {
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    // The flag is the inverse of askOverwrite: true here disables the confirmation.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !chooser.askOverwrite);
  } else {
    dlg.setFileMode(chooser.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  const QStringList filters = dlg.nameFilters();
  if (chooser.filterIndex >= 0 && chooser.filterIndex < filters.size())
    dlg.selectNameFilter(filters[chooser.filterIndex]);
  // An empty suffix appends nothing.
  dlg.setDefaultSuffix(QString::fromStdString(chooser.defaultSuffix));
  if (chooser.extend) chooser.extend(dlg);
  TFileChoice choice;
  choice.filterIndex = chooser.filterIndex;
  // On cancel the choice has no files and keeps the requested filterIndex.
  if (dlg.exec() != QDialog::Accepted) return choice;
  for (const QString& f : dlg.selectedFiles()) choice.files.push_back(f.toStdString());
  // indexOf yields -1 when the selected filter is not in the list.
  choice.filterIndex = int(dlg.nameFilters().indexOf(dlg.selectedNameFilter()));
  return choice;
}

std::vector<std::string> TUiQt::ChooseFilesToOpen(const std::string& title, const std::string& filter,
                                                  const std::string& startPath, bool multiple) {
  TFileChooser chooser;
  chooser.title = title;
  chooser.filter = filter;
  chooser.startPath = startPath;
  chooser.multiple = multiple;
  return RunFileChooser(chooser).files;
}

std::string TUiQt::ChooseFileToSave(const std::string& title, const std::string& filter, const std::string& startPath,
                                    bool askOverwrite) {
  TFileChooser chooser;
  chooser.title = title;
  chooser.filter = filter;
  chooser.startPath = startPath;
  chooser.save = true;
  chooser.askOverwrite = askOverwrite;
  // -1 (no match) becomes the first entry. With "PNG|*.png|JPEG|*.jpg" and "/p/a.jpg", the dialog
  // opens on entry 1.
  chooser.filterIndex = std::max(0, FilterIndexOfFile(filter, startPath));
  const TFileChoice choice = RunFileChooser(chooser);
  // A cancelled save yields an empty string.
  return choice.files.empty() ? std::string() : choice.files.front();
}

std::string TUiQt::ChooseFolder(const std::string& title, const std::string& startPath) {
  // Qt returns an empty string when the user cancels, so callers read "" as cancelled.
  QString dir = QFileDialog::getExistingDirectory(Parent(), QString::fromStdString(title),
                                                  QString::fromStdString(startPath),
                                                  QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  return dir.toStdString();
}

std::optional<std::string> TUiQt::AskText(const std::string& caption, const std::string& label,
                                          const std::string& initial) {
  bool ok = false;
  const QString text = QInputDialog::getText(Parent(), QString::fromStdString(caption), QString::fromStdString(label),
                                             QLineEdit::Normal, QString::fromStdString(initial), &ok);
  // An accepted empty line returns "", which is distinct from nullopt for cancel.
  if (!ok) return std::nullopt;
  return text.toStdString();
}

// Qt's own chooser is always expanded; the custom colours are the dialog's process-wide slots.
std::optional<uint32_t> TUiQt::ChooseColor(uint32_t initial, const std::array<uint32_t, 16>& custom) {
  // Slot i receives custom[i], written before the dialog is built so it opens showing them; they
  // stay set for later colour dialogs.
  for (int i = 0; i < int(custom.size()); ++i) QColorDialog::setCustomColor(i, ToQColor(custom[size_t(i)]));
  QColorDialog dialog(ToQColor(initial), Parent());
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // Converted back by ToTColor, the counterpart of the ToQColor used above.
  return ToTColor(dialog.selectedColor());
}

}  // namespace platform
