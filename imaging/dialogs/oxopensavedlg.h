// TOXCommonDialog, TOpenOrvexDialog and TSaveOrvexDialog: the file choosers of pictures, with a preview pane,
// the file's facts and (saving) the format's options.
#pragma once

#include <QSize>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imaging/dialogs/oxpreviewpane.h"
#include "imaging/dialogs/oxthumbicons.h"
#include "imaging/io/oxioparams.h"
#include "imaging/io/oxwords.h"
#include "platform/ui/Ui.h"

class QFileDialog;
class QPushButton;

namespace ox {

class TOrvexIO;

class TOXCommonDialog {
 public:
  // The chooser runs through `ui`, so a window's test answers it with the recording double.
  explicit TOXCommonDialog(platform::TUi& ui) : ui_(ui) {}
  virtual ~TOXCommonDialog() = default;
  TOXCommonDialog(const TOXCommonDialog&) = delete;
  TOXCommonDialog& operator=(const TOXCommonDialog&) = delete;

  TMsgLanguage MsgLanguage = msSystem;
  // The side bar with the user's places.
  bool ShowPlacesBar = true;
  // Fired once the extra controls are in place, and when the dialog window closes.
  std::function<void(TOXCommonDialog* sender)> OnShow, OnClose;

  // Animated files play in the preview as soon as they are shown, with no play button.
  bool AlwaysAnimate = false;
  // A help request (F1) in the dialog runs OnHelp with this topic when it is not 0.
  int HelpContext = 0;
  std::function<void(int topic)> OnHelp;
  // The list shows pictures as thumbnails from the desktop's thumbnail cache (made and cached when missing).
  bool ShowThumbnailsInList = true;
  // While shown: the chooser and its preview pane (null when it has none); null otherwise.
  QFileDialog* Dialog() const { return dialog_; }
  TOXPreviewPane* Pane() const { return pane_; }
  // The thumbnails of the dialog shown last (null before the first).
  TOXThumbStore* Thumbnails() const { return thumbs_.get(); }

  // Where the dialog was left and how large it was, kept by the owner from one run of the program to the next.
  const std::string& LastFolder() const { return lastFolder_; }
  QSize LastSize() const { return lastSize_; }
  void RestorePlace(const std::string& folder, QSize size);

 protected:
  void ShowThumbnails(QFileDialog& dialog);
  platform::TUi& ui_;
  QFileDialog* dialog_ = nullptr;
  TOXPreviewPane* pane_ = nullptr;
  // Where and how large the dialog was when it closed last.
  std::string lastFolder_;
  QSize lastSize_;
  // Kept past the chooser's window, which Qt does not let own its icon provider.
  std::shared_ptr<TOXThumbStore> thumbs_;
  std::unique_ptr<TOXThumbIconProvider> icons_;
};

class TOpenOrvexDialog : public TOXCommonDialog {
 public:
  using TOXCommonDialog::TOXCommonDialog;

  std::string DefaultExt;
  // The chosen file (the first of several); the dialog starts on it (its folder, its name selected).
  std::string FileName;
  // "Description|patterns|..."; rebuilt from the format registry at every Execute with AutoSetFilter.
  std::string Filter;
  bool AutoSetFilter = true;
  // Selected type, from 1.
  int FilterIndex = 1;
  // The folder shown first when FileName is empty (else the folder the dialog was left in last).
  std::string InitialDir;
  std::string Title;
  bool MultiSelect = false;
  TOXDBorderStyle PreviewBorderStyle = oxpsDefault;
  // The paths chosen by the last confirmed dialog.
  std::vector<std::string> Files;

  // Asked when the user confirms, with Files holding the choice; false keeps the dialog open.
  std::function<void(TOpenOrvexDialog* sender, bool& canClose)> OnCanClose;
  std::function<void(TOpenOrvexDialog* sender)> OnFolderChange, OnSelectionChange, OnTypeChange;

  // Shows the dialog modally; true when the user confirmed.
  virtual bool Execute();

  // The type selected while shown (from 1), its patterns, and the path selected in the list.
  int ShownFilterIndex() const;
  std::string CurrentPattern() const;

 protected:
  // The chooser as both dialogs ask for it.
  platform::TFileChooser Chooser(bool save);
  // Builds the panes on the live dialog; a subclass adds its own after calling this.
  virtual void Extend(QFileDialog& dialog);
  // A type was chosen in the dialog.
  virtual void TypeStep(int index);
  // Runs the chooser and takes its answer; false when cancelled.
  bool Run(const platform::TFileChooser& chooser);

  bool previewEnabled_ = true;
};

// Options of the save dialog, one bit each.
using TOXSaveDlgOpt = unsigned;
constexpr TOXSaveDlgOpt sdShowPreview = 1;
constexpr TOXSaveDlgOpt sdShowAdvanced = 2;

class TSaveOrvexDialog : public TOpenOrvexDialog {
 public:
  explicit TSaveOrvexDialog(platform::TUi& ui);

  TOXSaveDlgOpt ExOptions = sdShowPreview | sdShowAdvanced;
  // Ask before a file is replaced.
  bool AskOverwrite = true;
  // The I/O component whose parameters the Advanced button edits; Cancel gives them back as they were.
  // The owner keeps it alive while it is attached.
  TOrvexIO* AttachedOrvexIO = nullptr;

  bool Execute() override;
  // The format's parameters page for the typed name's extension (else DefaultExt); nothing without a page
  // or an attached component.
  void AdvancedClick();
  // The parameters page was closed with OK during the last Execute, for the format of its FileName.
  bool AdvancedConfirmed() const { return advancedConfirmed_; }

  QPushButton* AdvancedButton() const { return advanced_; }
  // The name in the dialog's name box, as typed.
  std::string TypedName() const;

 protected:
  void Extend(QFileDialog& dialog) override;
  void TypeStep(int index) override;

 private:
  TIOParamsVals backup_;
  bool advancedConfirmed_ = false;
  int advancedPage_ = -1;
  QPushButton* advanced_ = nullptr;
  // The typed name as it was before Qt's own type handling changed its suffix.
  std::optional<std::string> nameBeforeType_;
};

}  // namespace ox
