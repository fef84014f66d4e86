// The thumbnails browser: listing a folder into the grid, the preview, the places box, options in [Thumbnails].
#include "windows/TP.h"

#include <QAbstractEventDispatcher>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "imaging/io/oxio.h"
#include "imaging/io/oxregistry.h"
#include "imaging/view/Orvex.h"
#include "imaging/view/OrvexMView.h"

namespace app {

namespace {

constexpr int kTopPanelHeight = 25, kDriveBoxWidth = 179, kTreeWidth = 185, kPreviewWidth = 270;
constexpr int kDefaultLeft = 100, kDefaultTop = 100, kDefaultHeight = 540, kDefaultWidth = 830;
constexpr int kOpacity = 240;
// Volumes that hold no user files.
const char* const kPseudoFileSystems[] = {"proc", "sysfs", "tmpfs", "devtmpfs", "overlay", "squashfs", "cgroup",
                                          "cgroup2", "devpts", "mqueue", "debugfs", "tracefs", "securityfs"};

}  // namespace

TThumbnailsFrm::TThumbnailsFrm(const TThumbnailsFrmSetup& setup)
    : QMainWindow(setup.owner, Qt::Window), setup_(setup), ini_(std::make_unique<TIniFile>(setup.settingsPath)) {
  setWindowTitle("Thumbnails");
  setObjectName("ThumbnailsFrm");

  QMenu* file = menuBar()->addMenu("&File");
  CloseItem = AddItem(file, "Close", Qt::Key_Escape, -1);
  connect(CloseItem, &QAction::triggered, this, &QWidget::close);
  QMenu* view = menuBar()->addMenu("&View");
  DirectoryTreeItem = AddItem(view, "Directory Tree", {}, 1);
  PreviewItem = AddItem(view, "Preview", {}, 1);
  ACDStyleItem = AddItem(view, "ACD Style", {}, 1);
  view->addSeparator();
  SavePosItem = AddItem(view, "Save window layout/position", {}, -1);
  OnTopItem = AddItem(view, "Always on Top", Qt::CTRL | Qt::Key_A, 0);
  view->addSeparator();
  UpdateItem = AddItem(view, "Update", Qt::Key_F5, -1);
  QMenu* tools = menuBar()->addMenu("&Tools");
  RememberLastFolderItem = AddItem(tools, "Remember Last Folder", {}, 1);
  tools->addSeparator();
  ResizeWindowItem = AddItem(tools, "Resize Window", {}, 0);
  tools->addSeparator();
  ShowInTaskBarItem = AddItem(tools, "Show in Task Bar", {}, 1);
  for (QAction* a : {DirectoryTreeItem, PreviewItem, ACDStyleItem, OnTopItem, ResizeWindowItem})
    connect(a, &QAction::triggered, this, [this] { ApplyOptions(); });
  connect(SavePosItem, &QAction::triggered, this, [this] { SavePosItemClick(); });
  connect(UpdateItem, &QAction::triggered, this, [this] { UpdateItemClick(); });
  connect(RememberLastFolderItem, &QAction::triggered, this, [this] { RememberLastFolderItemClick(); });

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  fr1 = new QWidget(central);
  fr1->setFixedHeight(kTopPanelHeight);
  auto* top = new QHBoxLayout(fr1);
  top->setContentsMargins(0, 0, 5, 0);
  top->addStretch();
  DirectoryBox = new QComboBox(fr1);
  DirectoryBox->setFixedWidth(kDriveBoxWidth);
  for (const std::string& place : Places()) DirectoryBox->addItem(QString::fromStdString(place));
  top->addWidget(DirectoryBox);
  column->addWidget(fr1);

  Splitter = new QSplitter(Qt::Horizontal, central);
  fr2 = new QWidget(Splitter);
  auto* treeLayout = new QVBoxLayout(fr2);
  treeLayout->setContentsMargins(0, 0, 0, 0);
  DirectoryTreeBox = new QTreeView(fr2);
  dirModel_ = new QFileSystemModel(this);
  dirModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  dirModel_->setRootPath("/");
  DirectoryTreeBox->setModel(dirModel_);
  for (int c = 1; c < dirModel_->columnCount(); ++c) DirectoryTreeBox->hideColumn(c);
  DirectoryTreeBox->header()->hide();
  treeLayout->addWidget(DirectoryTreeBox);
  OrvexMView = new ox::TOrvexMView(Splitter, setup_.services.system, setup_.pool);
  OrvexMView->setObjectName("OrvexMView");
  OrvexMView->SetScrollBars(ox::ssBoth);
  OrvexMView->SetStoreType(ox::oxtThumb);
  OrvexMView->SetMouseInteract(ox::MMouseBit(ox::mmiScroll) | ox::MMouseBit(ox::mmiSelect));
  OrvexMView->SetGridWidth(-1);
  OrvexMView->SetSelectionWidth(3);
  OrvexMView->SetSelectionColor(0x000000);
  OrvexMView->SetSelectionStyle(ox::oxssACD);
  OrvexMView->SetSharedThumbnailCache(setup_.sharedCache);
  OrvexView = new ox::TOrvex(Splitter, setup_.services.system);
  OrvexView->setObjectName("OrvexView");
  OrvexView->SetCenter(true);
  OrvexView->SetAutoFit(true);
  OrvexView->SetBackgroundStyle(ox::oxbsCropShadow);
  Splitter->addWidget(fr2);
  Splitter->addWidget(OrvexMView);
  Splitter->addWidget(OrvexView);
  Splitter->setStretchFactor(1, 1);
  Splitter->setSizes({kTreeWidth, kDefaultWidth - kTreeWidth - kPreviewWidth, kPreviewWidth});
  column->addWidget(Splitter, 1);
  setCentralWidget(central);

  OrvexMView->OnImageSelect = [this](ox::TOrvexMView*, int idx) { OrvexMViewImageSelect(idx); };
  connect(DirectoryTreeBox->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            if (current.isValid()) SetFolder(dirModel_->filePath(current).toStdString());
          });
  connect(dirModel_, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
    const QString folder = QString::fromStdString(folder_);
    if (folder == path || folder.startsWith(path.endsWith('/') ? path : path + '/')) ShowFolderInTree();
  });
  connect(DirectoryBox, &QComboBox::activated, this, [this](int i) { DirectoryBoxChange(i); });
  if (auto* dispatcher = QAbstractEventDispatcher::instance())
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { ApplicationEventsIdle(); });

  // FormCreate
  const TIniFile& ini = *ini_;
  RememberLastFolderItem->setChecked(ini.ReadBool(kSection, "Remember last folder", true));
  ResizeWindowItem->setChecked(ini.ReadBool(kSection, "Resize window", false));
  ShowInTaskBarItem->setChecked(ini.ReadBool(kSection, "Show in task bar", true));
  SetFolder(ini.ReadString(kSection, "Directory", setup_.startFolder));
  DirectoryTreeItem->setChecked(ini.ReadBool(kSection, "Directory tree", true));
  PreviewItem->setChecked(ini.ReadBool(kSection, "Preview", true));
  ACDStyleItem->setChecked(ini.ReadBool(kSection, "ACD style", true));
  OnTopItem->setChecked(ini.ReadBool(kSection, "Stay on top", false));
  setGeometry(int(ini.ReadInteger(kSection, "Left", kDefaultLeft)), int(ini.ReadInteger(kSection, "Top", kDefaultTop)),
              int(ini.ReadInteger(kSection, "Width", kDefaultWidth)),
              int(ini.ReadInteger(kSection, "Height", kDefaultHeight)));
  if (ini.ReadBool(kSection, "Maximized", false)) setWindowState(windowState() | Qt::WindowMaximized);
}

TThumbnailsFrm::~TThumbnailsFrm() {
  if (RememberLastFolderItem->isChecked()) ini_->WriteString(kSection, "Directory", folder_);
}

QAction* TThumbnailsFrm::AddItem(QMenu* menu, const QString& caption, const QKeySequence& key, int checked) {
  QAction* a = menu->addAction(caption);
  if (!key.isEmpty()) {
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
  }
  if (checked >= 0) {
    a->setCheckable(true);
    a->setChecked(checked == 1);
  }
  return a;
}

std::vector<std::string> TThumbnailsFrm::Places() {
  std::vector<std::string> places{QDir::homePath().toStdString()};
  for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
    const QByteArray type = v.fileSystemType();
    const bool pseudo = std::any_of(std::begin(kPseudoFileSystems), std::end(kPseudoFileSystems),
                                    [&](const char* t) { return type == t; });
    const std::string root = v.rootPath().toStdString();
    if (!v.isValid() || !v.isReady() || pseudo || root == "/") continue;
    if (std::find(places.begin(), places.end(), root) == places.end()) places.push_back(root);
  }
  places.push_back("/");
  return places;
}

void TThumbnailsFrm::DirectoryBoxChange(int index) {
  if (index >= 0) SetFolder(DirectoryBox->itemText(index).toStdString());
}

void TThumbnailsFrm::SetFolder(const std::string& folder) {
  std::string f = folder.empty() ? QDir::currentPath().toStdString() : folder;
  if (f.size() > 1 && f.back() == '/') f.pop_back();
  if (f == folder_ && listed_) return;
  folder_ = f;
  listed_ = false;
  ShowFolderInTree();
  ShowPlaceOfFolder();
  // Until the window is first shown the folder is only remembered: program start reads no headers.
  if (shown_) ListFolder();
}

// The places box names the place the folder lies in: the deepest one that holds it.
void TThumbnailsFrm::ShowPlaceOfFolder() {
  int best = -1;
  size_t bestLength = 0;
  for (int i = 0; i < DirectoryBox->count(); ++i) {
    const std::string place = DirectoryBox->itemText(i).toStdString();
    const bool holds = place == "/" || folder_ == place ||
                       (folder_.size() > place.size() && folder_.compare(0, place.size(), place) == 0 &&
                        folder_[place.size()] == '/');
    if (holds && (best < 0 || place.size() > bestLength)) {
      best = i;
      bestLength = place.size();
    }
  }
  if (best >= 0) DirectoryBox->setCurrentIndex(best);
}

// The tree model lists folders in the background, one level at a time, and each listing moves the rows
// below it: the folder is scrolled to again after every listing on its way. Only as far as it takes to
// show it: a folder the user just clicked must not move away under the mouse before the button is up.
void TThumbnailsFrm::ShowFolderInTree() {
  const QModelIndex at = dirModel_->index(QString::fromStdString(folder_));
  if (!at.isValid()) return;
  if (DirectoryTreeBox->currentIndex() != at) {
    const QSignalBlocker block(DirectoryTreeBox->selectionModel());
    DirectoryTreeBox->setCurrentIndex(at);
  }
  DirectoryTreeBox->scrollTo(at, QAbstractItemView::EnsureVisible);
}

void TThumbnailsFrm::UpdateItemClick() { ListFolder(); }

void TThumbnailsFrm::ListFolder() {
  listed_ = true;
  ox::TOrvexIO info;
  OrvexMView->ClearEntries();
  OrvexMView->BeginUpdateBlock();
  // Plain name order: the file system's own order is a hash order on most Linux file systems.
  const QFileInfoList files =
      QDir(QString::fromStdString(folder_)).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& fi : files) {
    const std::string path = fi.absoluteFilePath().toStdString();
    if (!ox::IsKnownFileExtension(path)) continue;
    const int n = OrvexMView->AddEntry();
    OrvexMView->SetEntryFile(n, path);
    OrvexMView->TopCaption(n)->SetCaption(std::to_string(n));
    OrvexMView->BottomCaption(n)->SetCaption(fi.fileName().toStdString());
    info.ReadParamsFromFile(path);
    const ox::TIOParamsVals& p = info.Params;
    // An unrecognised file leaves the previous file's values in the record.
    const bool unread = info.Aborted || p.FileType == ox::oxffUnknown;
    OrvexMView->InfoCaption(n)->SetCaption(
        unread ? std::string("?")
                     : std::to_string(p.Width) + "x" + std::to_string(p.Height) + "x" +
                           std::to_string(p.BitsPerSample * p.SamplesPerPixel) + "b");
    OrvexMView->BottomCaption(n)->Background = kNameBackground;
  }
  OrvexMView->EndUpdateBlock();
  OrvexMView->SetScrollXY(0, 0);
  // Fires the selection event, which loads the first picture into the preview.
  OrvexMView->SetSelectedIndex(0);
}

void TThumbnailsFrm::OrvexMViewImageSelect(int index) {
  const std::string name = OrvexMView->EntryFile(index);
  if (name.empty()) return;
  OrvexView->LoadFromFile(name);
}

void TThumbnailsFrm::ApplyOptions() {
  fr2->setVisible(DirectoryTreeItem->isChecked());
  OrvexView->setVisible(PreviewItem->isChecked());
  OrvexMView->SetSelectionStyle(ACDStyleItem->isChecked() ? ox::oxssACD : ox::oxssAround);
  const bool onTop = OnTopItem->isChecked();
  if (bool(windowFlags() & Qt::WindowStaysOnTopHint) != onTop) {
    // Changing a flag hides a shown window.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible) show();
  }
  // Without "Resize Window" the window keeps its size and has no maximise or minimise button.
  if (ResizeWindowItem->isChecked()) {
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  } else if (!isMaximized()) {
    setFixedSize(size());
  }
}

void TThumbnailsFrm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (e->spontaneous()) return;
  shown_ = true;
  setWindowOpacity(kOpacity / 255.0);
  ApplyOptions();
  if (RememberLastFolderItem->isChecked()) ini_->WriteString(kSection, "Directory", folder_);
  else SetFolder(setup_.programFolder);
  if (!listed_) ListFolder();
}

void TThumbnailsFrm::closeEvent(QCloseEvent* e) {
  e->ignore();
  hide();
}

void TThumbnailsFrm::ApplicationEventsIdle() {
  ini_->BeginUpdate();
  ini_->WriteBool(kSection, "Remember last folder", RememberLastFolderItem->isChecked());
  ini_->WriteBool(kSection, "Resize window", ResizeWindowItem->isChecked());
  ini_->WriteBool(kSection, "Show in task bar", ShowInTaskBarItem->isChecked());
  ini_->WriteBool(kSection, "Directory tree", DirectoryTreeItem->isChecked());
  ini_->WriteBool(kSection, "Preview", PreviewItem->isChecked());
  ini_->WriteBool(kSection, "ACD style", ACDStyleItem->isChecked());
  ini_->WriteBool(kSection, "Stay on top", OnTopItem->isChecked());
  ini_->EndUpdate();
}

void TThumbnailsFrm::SavePosItemClick() {
  if (isMaximized()) {
    ini_->WriteBool(kSection, "Maximized", true);
    return;
  }
  ini_->BeginUpdate();
  ini_->WriteBool(kSection, "Maximized", false);
  ini_->WriteInteger(kSection, "Left", geometry().left());
  ini_->WriteInteger(kSection, "Top", geometry().top());
  ini_->WriteInteger(kSection, "Height", height());
  ini_->WriteInteger(kSection, "Width", width());
  ini_->EndUpdate();
}

void TThumbnailsFrm::RememberLastFolderItemClick() {
  if (RememberLastFolderItem->isChecked()) ini_->WriteString(kSection, "Directory", folder_);
}

}  // namespace app
