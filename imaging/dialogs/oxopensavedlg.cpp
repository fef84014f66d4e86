// The picture choosers on Qt's non-native file dialog: the preview pane beside the list, the type step, the
// save dialog's default suffix and Advanced button.
#include "imaging/dialogs/oxopensavedlg.h"

#include <algorithm>

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QListView>
#include <QTreeView>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>

#include "imaging/dialogs/oxchooserplaces.h"
#include "imaging/dialogs/oxdlgfilters.h"
#include "imaging/dialogs/oxthumbicons.h"
#include "imaging/io/oxio.h"
#include "imaging/io/oxparamspages.h"
#include "imaging/io/oxregistry.h"

namespace ox {

namespace {

constexpr int kWordAdvanced = 45;
// The first showing's size, room for the list and the preview side by side.
constexpr int kFirstWidth = 900, kFirstHeight = 560;

// The list shows pictures as thumbnails, large enough to tell photos apart, in rows that wrap.
constexpr int kThumbIcon = 96;
constexpr int kThumbCellW = 124, kThumbCellH = 132;
// The detail list's size, type and date columns: room for "6.33 MiB", "JPEG image", "14/12/2026 12:11";
// the name takes the rest.
constexpr int kSizeColumn = 80, kTypeColumn = 100, kDateColumn = 140;
// The side bar: room for the names of the user's places.
constexpr int kSideBar = 150;

// The dialog's type list position of its selected entry.
int SelectedType(const QFileDialog& dialog) {
  return int(dialog.nameFilters().indexOf(dialog.selectedNameFilter()));
}

QLineEdit* NameBox(const QFileDialog& dialog) { return dialog.findChild<QLineEdit*>("fileNameEdit"); }

std::string FolderOf(const std::string& path) {
  return path.empty() ? std::string() : QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
}

}  // namespace

int TOpenOrvexDialog::ShownFilterIndex() const {
  return dialog_ ? SelectedType(*dialog_) + 1 : FilterIndex;
}

std::string TOpenOrvexDialog::CurrentPattern() const { return FilterPattern(Filter, ShownFilterIndex() - 1); }

platform::TFileChooser TOpenOrvexDialog::Chooser(bool save) {
  Files.clear();
  platform::TFileChooser c;
  c.title = Title.empty() ? (save ? "Save As" : "Open") : Title;
  c.filter = Filter;
  c.filterIndex = FilterIndex - 1;
  c.save = save;
  c.multiple = MultiSelect && !save;
  // The dialog starts on the file it chose last; without one, in the folder asked for or left last.
  if (!FileName.empty()) c.startPath = FileName;
  else if (!InitialDir.empty()) c.startPath = InitialDir;
  else c.startPath = lastFolder_;
  c.defaultSuffix = DefaultExt;
  c.extend = [this](QFileDialog& dialog) { Extend(dialog); };
  c.canClose = [this](const std::vector<std::string>& files) {
    if (!OnCanClose) return true;
    Files = files;
    bool canClose = true;
    OnCanClose(this, canClose);
    Files.clear();
    return canClose;
  };
  return c;
}

bool TOpenOrvexDialog::Run(const platform::TFileChooser& chooser) {
  const platform::TFileChoice choice = ui_.RunFileChooser(chooser);
  dialog_ = nullptr;
  pane_ = nullptr;
  if (choice.files.empty() || choice.files.front().empty()) return false;
  Files = choice.files;
  FileName = Files.front();
  FilterIndex = choice.filterIndex + 1;
  lastFolder_ = FolderOf(FileName);
  return true;
}

bool TOpenOrvexDialog::Execute() {
  previewEnabled_ = true;
  if (AutoSetFilter) Filter = OpenDialogFilter();
  return Run(Chooser(false));
}

void TOXCommonDialog::RestorePlace(const std::string& folder, QSize size) {
  lastFolder_ = folder;
  if (size.width() > 0 && size.height() > 0) lastSize_ = size;
}

void TOXCommonDialog::ShowThumbnails(QFileDialog& dialog) {
  thumbs_ = std::make_shared<TOXThumbStore>();
  icons_ = std::make_unique<TOXThumbIconProvider>(thumbs_);
  dialog.setIconProvider(icons_.get());
  dialog.setViewMode(QFileDialog::List);
  if (auto* list = dialog.findChild<QListView*>("listView")) {
    list->setViewMode(QListView::IconMode);
    list->setIconSize({kThumbIcon, kThumbIcon});
    list->setGridSize({kThumbCellW, kThumbCellH});
    list->setResizeMode(QListView::Adjust);
    list->setMovement(QListView::Static);
    list->setWordWrap(true);
    list->setUniformItemSizes(true);
    thumbs_->Watch(list->viewport());
  }
  if (auto* tree = dialog.findChild<QTreeView*>("treeView")) {
    QHeaderView* header = tree->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->resizeSection(1, kSizeColumn);
    header->resizeSection(2, kTypeColumn);
    header->resizeSection(3, kDateColumn);
    thumbs_->Watch(tree->viewport());
  }
  if (auto* split = dialog.findChild<QSplitter*>("splitter"); split && split->count() == 2)
    split->setSizes({kSideBar, std::max(kSideBar, dialog.width() - kSideBar)});
}

void TOpenOrvexDialog::Extend(QFileDialog& dialog) {
  dialog_ = &dialog;
  if (ShowPlacesBar) dialog.setSidebarUrls(ChooserPlaces(QString::fromStdString(lastFolder_)));
  if (ShowThumbnailsInList) ShowThumbnails(dialog);
  dialog.resize(lastSize_.isValid() ? lastSize_ : QSize(kFirstWidth, kFirstHeight));
  auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
  if (previewEnabled_ && grid) {
    pane_ = new TOXPreviewPane(MsgLanguage, &dialog);
    pane_->SetBorderStyle(PreviewBorderStyle);
    pane_->AlwaysAnimate = AlwaysAnimate;
    grid->addWidget(pane_, 0, grid->columnCount(), grid->rowCount(), 1);
    QObject::connect(&dialog, &QFileDialog::currentChanged, pane_, [this](const QString& path) {
      if (pane_) pane_->ShowFile(path.toStdString());
      if (OnSelectionChange) OnSelectionChange(this);
    });
    // The file the dialog starts on is selected without a selection change: its preview is asked for once
    // the pane has its size.
    if (QFileInfo(QString::fromStdString(FileName)).isFile())
      QTimer::singleShot(0, pane_, [this, file = FileName] {
        if (pane_ && pane_->FileName().empty()) pane_->ShowFile(file);
      });
  } else {
    QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog, [this] {
      if (OnSelectionChange) OnSelectionChange(this);
    });
  }
  auto* help = new QShortcut(QKeySequence::HelpContents, &dialog);
  QObject::connect(help, &QShortcut::activated, &dialog, [this] {
    if (HelpContext != 0 && OnHelp) OnHelp(HelpContext);
  });
  QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, [this] {
    if (OnFolderChange) OnFolderChange(this);
  });
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [this, &dialog] { TypeStep(SelectedType(dialog)); });
  QObject::connect(&dialog, &QDialog::finished, &dialog, [this, &dialog] {
    // A preview still loading is dropped before the pane goes with the dialog.
    if (pane_) pane_->Clear();
    lastSize_ = dialog.size();
    if (OnClose) OnClose(this);
  });
  if (OnShow) OnShow(this);
}

void TOpenOrvexDialog::TypeStep(int) {
  if (OnTypeChange) OnTypeChange(this);
}

TSaveOrvexDialog::TSaveOrvexDialog(platform::TUi& ui) : TOpenOrvexDialog(ui) { Filter = SaveDialogFilter(); }

std::string TSaveOrvexDialog::TypedName() const {
  if (!dialog_) return {};
  const QLineEdit* box = NameBox(*dialog_);
  return box ? box->text().toStdString() : std::string();
}

bool TSaveOrvexDialog::Execute() {
  previewEnabled_ = (ExOptions & sdShowPreview) != 0;
  advancedConfirmed_ = false;
  advancedPage_ = -1;
  if (AutoSetFilter) Filter = SaveDialogFilter();
  if (AttachedOrvexIO) backup_.CopyParams(AttachedOrvexIO->Params);
  platform::TFileChooser c = Chooser(true);
  c.askOverwrite = AskOverwrite;
  // The dialog opens on the type of the file it is given.
  const int ownType = platform::FilterIndexOfFile(Filter, FileName);
  if (ownType >= 0) c.filterIndex = ownType;
  // The suffix a name typed without one gets is the type's, before the dialog asks about replacing a file.
  if (c.defaultSuffix.empty()) c.defaultSuffix = FirstExtensionOf(FilterPattern(Filter, c.filterIndex));
  // Qt adds no suffix to "holiday.2009": the name gets the type's extension before Qt checks for a file of
  // that name, so that the question and the file written are the same.
  c.canClose = [this, decide = c.canClose](const std::vector<std::string>& files) {
    if (!dialog_) return decide(files);
    QLineEdit* box = NameBox(*dialog_);
    const QString typed = box ? box->text() : QString();
    if (typed.isEmpty() || QFileInfo(dialog_->directory(), typed).isDir()) return decide(files);
    const std::string completed = CompletedName(typed.toStdString(), Filter, SelectedType(*dialog_));
    if (completed == typed.toStdString()) return decide(files);
    box->setText(QString::fromStdString(completed));
    std::vector<std::string> now;
    for (const QString& f : dialog_->selectedFiles()) now.push_back(f.toStdString());
    return decide(now);
  };
  if (!Run(c)) {
    if (AttachedOrvexIO) AttachedOrvexIO->Params.CopyParams(backup_);
    advancedConfirmed_ = false;
    return false;
  }
  if (advancedConfirmed_)
    advancedConfirmed_ = advancedPage_ == PageOfExtension(LowerExtension(FileName));
  return true;
}

void TSaveOrvexDialog::Extend(QFileDialog& dialog) {
  TOpenOrvexDialog::Extend(dialog);
  advanced_ = nullptr;
  nameBeforeType_.reset();
  // Qt replaces the name's last suffix itself when the type is chosen, which would take "2009" for the
  // extension of "holiday.2009": the name is kept as it was before, for the type step to decide.
  if (auto* types = dialog.findChild<QComboBox*>("fileTypeCombo"))
    QObject::connect(types, &QComboBox::currentIndexChanged, &dialog, [this] { nameBeforeType_ = TypedName(); });
  if (!(ExOptions & sdShowAdvanced)) return;
  auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
  if (!grid) return;
  advanced_ = new QPushButton(QString::fromStdString(GetWord(kWordAdvanced, MsgLanguage) + "..."), &dialog);
  advanced_->setObjectName("AdvancedButton");
  advanced_->setAutoDefault(false);
  grid->addWidget(advanced_, grid->rowCount(), 0, 1, 1, Qt::AlignLeft);
  QObject::connect(advanced_, &QPushButton::clicked, &dialog, [this] { AdvancedClick(); });
  QObject::connect(&dialog, &QDialog::finished, &dialog, [this] { advanced_ = nullptr; });
}

void TSaveOrvexDialog::TypeStep(int index) {
  if (dialog_) {
    // Qt adds the suffix before it asks about replacing a file, so the question names the file written.
    dialog_->setDefaultSuffix(QString::fromStdString(FirstExtensionOf(FilterPattern(Filter, index))));
    if (QLineEdit* box = NameBox(*dialog_)) {
      const std::string typed = nameBeforeType_.value_or(box->text().toStdString());
      nameBeforeType_.reset();
      const std::string renamed = NameForType(typed, Filter, index);
      if (renamed != box->text().toStdString()) box->setText(QString::fromStdString(renamed));
    }
  }
  TOpenOrvexDialog::TypeStep(index);
}

void TSaveOrvexDialog::AdvancedClick() {
  if (!AttachedOrvexIO) return;
  std::string ext = LowerExtension(dialog_ ? TypedName() : FileName);
  int page = PageOfExtension(ext);
  if (page < 0 && !DefaultExt.empty()) page = PageOfExtension(LowerExtension("." + DefaultExt));
  // A name typed without an extension takes the selected type's.
  if (page < 0 && dialog_) {
    const std::string typeExt = FirstExtensionOf(CurrentPattern());
    if (!typeExt.empty()) page = PageOfExtension("." + typeExt);
  }
  if (page < 0) return;
  if (AttachedOrvexIO->ShowParamsDialog(kPageFlag[page])) {
    advancedConfirmed_ = true;
    advancedPage_ = page;
  }
}

}  // namespace ox
