// The thumbnails browser: listing a folder into the grid, the preview, the places box, options in [Thumbnails].
#include "windows/TP.h"

#include <QAbstractEventDispatcher>
#include <QAbstractFileIconProvider>
#include <QActionGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QShowEvent>
#include <QSlider>
#include <QSplitter>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "imaging/io/oxregistry.h"
#include "imaging/view/OXPreviewLoader.h"
#include "imaging/view/Orvex.h"
#include "imaging/view/OrvexMView.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Ui.h"
#include "windows/TPTransfer.h"

namespace app {

namespace {

// Folder icons alone, from the theme: never a look inside a file. Shared, and kept to the end, since the model
// that uses it is deleted after its window's members.
class TFolderIcons : public QAbstractFileIconProvider {
 public:
  QIcon icon(IconType type) const override { return QAbstractFileIconProvider::icon(type); }
  QIcon icon(const QFileInfo& info) const override { return info.isDir() ? icon(Folder) : QIcon(); }
  // The type column is hidden: the stock one names the MIME type read from the file.
  QString type(const QFileInfo& info) const override { return info.isDir() ? "Folder" : "File"; }
};

TFolderIcons& FolderIcons() {
  static TFolderIcons icons;
  return icons;
}

constexpr int kTopPanelHeight = 25, kDriveBoxWidth = 179, kTreeWidth = 185, kPreviewWidth = 270;
constexpr int kDefaultLeft = 100, kDefaultTop = 100, kDefaultHeight = 540, kDefaultWidth = 830;
constexpr int kOpacity = 240;
// The gaps the grid makes above and below the picture for a top and a bottom caption, beyond their line.
constexpr int kTopCaptionGap = 2, kBottomCaptionGap = 4;
// A preview pane not laid out yet still gets a picture worth showing.
constexpr int kMinPreviewSide = 256;
constexpr const char* kSortByKey = "Sort by";
constexpr const char* kSortDescendingKey = "Sort descending";
constexpr const char* kThumbSizeKey = "Thumbnail size";
constexpr const char* kCaptionsKey = "Captions";
constexpr int kSizeSliderWidth = 160;
constexpr int kRefreshDelayMs = 300;
constexpr int kTreeRestMs = 250;
// Volumes that hold no user files.
const char* const kPseudoFileSystems[] = {"proc", "sysfs", "tmpfs", "devtmpfs", "overlay", "squashfs", "cgroup",
                                          "cgroup2", "devpts", "mqueue", "debugfs", "tracefs", "securityfs"};

}  // namespace

TThumbnailsFrm::TThumbnailsFrm(const TThumbnailsFrmSetup& setup)
    : QMainWindow(setup.owner, Qt::Window),
      setup_(setup),
      ini_(std::make_unique<TIniFile>(setup.settingsPath)),
      previewLoader_(std::make_unique<ox::TOXPreviewLoader>(setup.pool)) {
  setWindowTitle("Thumbnails");
  setObjectName("ThumbnailsFrm");

  QMenu* file = menuBar()->addMenu("&File");
  OpenItem = AddItem(file, "Open", {}, -1);
  connect(OpenItem, &QAction::triggered, this, [this] { OrvexMViewImageOpen(OrvexMView->SelectedIndex()); });
  OpenInNewWindowItem = AddItem(file, "Open in New Window", {}, -1);
  connect(OpenInNewWindowItem, &QAction::triggered, this, [this] { OpenInNewWindowItemClick(); });
  CopyPathItem = AddItem(file, "Copy Path", Qt::CTRL | Qt::SHIFT | Qt::Key_C, -1);
  connect(CopyPathItem, &QAction::triggered, this, [this] { CopyPathItemClick(); });
  OpenFolderItem = AddItem(file, "Open Containing Folder", {}, -1);
  connect(OpenFolderItem, &QAction::triggered, this, [this] { OpenFolderItemClick(); });
  CopyToItem = AddItem(file, "Copy to Folder...", {}, -1);
  connect(CopyToItem, &QAction::triggered, this, [this] { TransferItemClick(false); });
  MoveToItem = AddItem(file, "Move to Folder...", {}, -1);
  connect(MoveToItem, &QAction::triggered, this, [this] { TransferItemClick(true); });
  RenameItem = AddItem(file, "Rename...", Qt::Key_F2, -1);
  connect(RenameItem, &QAction::triggered, this, [this] { RenameItemClick(); });
  if (setup_.setWallpaper) {
    WallpaperMenu = file->addMenu("Set as Wallpaper");
    const std::pair<const char*, platform::TWallpaperStyle> placements[] = {
        {"Centered", platform::TWallpaperStyle::Centered},
        {"Stretched", platform::TWallpaperStyle::Stretched},
        {"Tiled", platform::TWallpaperStyle::Tiled}};
    for (int i = 0; i < 3; ++i) {
      WallpaperItems[i] = AddItem(WallpaperMenu, placements[i].first, {}, -1);
      connect(WallpaperItems[i], &QAction::triggered, this,
              [this, style = placements[i].second] { WallpaperItemClick(style); });
    }
  }
  TrashItem = AddItem(file, "Move to Trash", Qt::Key_Delete, -1);
  connect(TrashItem, &QAction::triggered, this, [this] { TrashItemClick(); });
  file->addSeparator();
  CloseItem = AddItem(file, "Close", Qt::Key_Escape, -1);
  connect(CloseItem, &QAction::triggered, this, &QWidget::close);
  QMenu* view = menuBar()->addMenu("&View");
  DirectoryTreeItem = AddItem(view, "Directory Tree", {}, 1);
  PreviewItem = AddItem(view, "Preview", {}, 1);
  ACDStyleItem = AddItem(view, "ACD Style", {}, 1);
  CaptionsItem = AddItem(view, "Captions", {}, 1);
  connect(CaptionsItem, &QAction::triggered, this, [this] { CaptionsItemClick(); });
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
  view->addSeparator();
  QMenu* sort = view->addMenu("Sort By");
  auto* sortGroup = new QActionGroup(this);
  const char* const sortCaptions[tsCount] = {"Name", "Modification Date", "Size", "Type"};
  for (int i = 0; i < tsCount; ++i) {
    SortItems[i] = AddItem(sort, sortCaptions[i], {}, i == tsName);
    sortGroup->addAction(SortItems[i]);
    connect(SortItems[i], &QAction::triggered, this, [this] { SortItemClick(); });
  }
  sort->addSeparator();
  SortDescendingItem = AddItem(sort, "Descending", {}, 0);
  connect(SortDescendingItem, &QAction::triggered, this, [this] { SortItemClick(); });
  for (QAction* a : {DirectoryTreeItem, PreviewItem, ACDStyleItem, OnTopItem, ResizeWindowItem})
    connect(a, &QAction::triggered, this, [this] { ApplyOptions(); });
  connect(SavePosItem, &QAction::triggered, this, [this] { SavePosItemClick(); });
  connect(UpdateItem, &QAction::triggered, this, [this] { UpdateItemClick(); });
  connect(RememberLastFolderItem, &QAction::triggered, this, [this] { RememberLastFolderItemClick(); });
  connect(ShowInTaskBarItem, &QAction::triggered, this, [this] { ShowInTaskBarItemClick(); });

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  fr1 = new QWidget(central);
  fr1->setFixedHeight(kTopPanelHeight);
  auto* top = new QHBoxLayout(fr1);
  top->setContentsMargins(5, 0, 5, 0);
  SizeSlider = new QSlider(Qt::Horizontal, fr1);
  SizeSlider->setRange(kMinThumbSize, kMaxThumbSize);
  SizeSlider->setSingleStep(kThumbSizeStep);
  SizeSlider->setPageStep(4 * kThumbSizeStep);
  SizeSlider->setFixedWidth(kSizeSliderWidth);
  SizeSlider->setToolTip("Thumbnail size");
  SizeSlider->setFocusPolicy(Qt::NoFocus);
  top->addWidget(SizeSlider);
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
  // The tree shows folders only: the stock provider would open every file of a folder listed to guess its
  // type for an icon never shown.
  dirModel_->setIconProvider(&FolderIcons());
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
  OrvexMView->installEventFilter(this);
  OrvexMView->SetEnableMultiSelect(true);
  OrvexMView->setAcceptDrops(true);
  // F2 and Delete act on the pictures only while the grid has the keys, not in the folder tree.
  for (QAction* a : {CopyPathItem, RenameItem, TrashItem}) {
    a->setShortcutContext(Qt::WidgetShortcut);
    OrvexMView->addAction(a);
  }
  OrvexMView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(OrvexMView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // A click on a picture outside the selection makes it the selection, as file managers do.
    const int i = OrvexMView->IndexAt(at.x(), at.y());
    if (i >= 0 && !OrvexMView->IsSelected(i)) OrvexMView->SetSelectedIndex(i);
    if (SelectedEntries().empty()) return;
    QMenu menu(this);
    menu.addActions({OpenItem, OpenInNewWindowItem, CopyPathItem, OpenFolderItem});
    menu.addSeparator();
    menu.addActions({CopyToItem, MoveToItem, RenameItem, TrashItem});
    if (WallpaperMenu) {
      menu.addSeparator();
      WallpaperMenu->setEnabled(SelectedEntries().size() == 1);
      menu.addMenu(WallpaperMenu);
    }
    menu.exec(OrvexMView->mapToGlobal(at));
  });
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
  previewLoader_->OnLoaded = [this](const ox::TThumbRequest&, ox::TThumbResult& result) { PreviewLoaded(result); };
  OrvexMView->OnImageOpen = [this](ox::TOrvexMView*, int idx) { OrvexMViewImageOpen(idx); };
  // The headers are read by the workers with the thumbnails, so listing a folder reads no file.
  OrvexMView->OnImageInfo = [this](ox::TOrvexMView*, int idx, int w, int h, int bits) {
    if (ox::TOXMText* info = OrvexMView->InfoCaption(idx); info && CaptionsItem->isChecked())
      info->SetCaption(bits == 0 ? std::string("?")
                                 : std::to_string(w) + "x" + std::to_string(h) + "x" + std::to_string(bits) + "b");
  };
  setFocusProxy(OrvexMView);
  // Walking the tree with the keys lists only the folder the selection rests on.
  treeTimer_.setSingleShot(true);
  treeTimer_.setInterval(kTreeRestMs);
  connect(&treeTimer_, &QTimer::timeout, this, [this] { DirectoryTreeBoxChange(); });
  connect(DirectoryTreeBox->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            if (current.isValid()) treeTimer_.start();
          });
  connect(dirModel_, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
    const QString folder = QString::fromStdString(folder_);
    if (folder == path || folder.startsWith(path.endsWith('/') ? path : path + '/')) ShowFolderInTree();
  });
  connect(DirectoryBox, &QComboBox::activated, this, [this](int i) { DirectoryBoxChange(i); });
  connect(SizeSlider, &QSlider::valueChanged, this, [this](int v) { SetThumbSize(v); });
  // A burst of changes (a copy of many files) is taken in once it rests.
  refreshTimer_.setSingleShot(true);
  refreshTimer_.setInterval(kRefreshDelayMs);
  connect(&refreshTimer_, &QTimer::timeout, this, [this] { RefreshFolder(); });
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { refreshTimer_.start(); });
  if (auto* dispatcher = QAbstractEventDispatcher::instance())
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { ApplicationEventsIdle(); });

  // FormCreate
  const TIniFile& ini = *ini_;
  RememberLastFolderItem->setChecked(ini.ReadBool(kSection, "Remember last folder", true));
  ResizeWindowItem->setChecked(ini.ReadBool(kSection, "Resize window", false));
  ShowInTaskBarItem->setChecked(ini.ReadBool(kSection, "Show in task bar", true));
  ApplyTaskBar();
  SetFolder(ini.ReadString(kSection, "Directory", setup_.startFolder));
  DirectoryTreeItem->setChecked(ini.ReadBool(kSection, "Directory tree", true));
  PreviewItem->setChecked(ini.ReadBool(kSection, "Preview", true));
  ACDStyleItem->setChecked(ini.ReadBool(kSection, "ACD style", true));
  OnTopItem->setChecked(ini.ReadBool(kSection, "Stay on top", false));
  const long long sortBy = ini.ReadInteger(kSection, kSortByKey, tsName);
  SortItems[sortBy >= 0 && sortBy < tsCount ? int(sortBy) : int(tsName)]->setChecked(true);
  SortDescendingItem->setChecked(ini.ReadBool(kSection, kSortDescendingKey, false));
  CaptionsItem->setChecked(ini.ReadBool(kSection, kCaptionsKey, true));
  SetThumbSize(int(ini.ReadInteger(kSection, kThumbSizeKey, kDefaultThumbSize)));
  setGeometry(int(ini.ReadInteger(kSection, "Left", kDefaultLeft)), int(ini.ReadInteger(kSection, "Top", kDefaultTop)),
              int(ini.ReadInteger(kSection, "Width", kDefaultWidth)),
              int(ini.ReadInteger(kSection, "Height", kDefaultHeight)));
  if (ini.ReadBool(kSection, "Maximized", false)) setWindowState(windowState() | Qt::WindowMaximized);
}

TThumbnailsFrm::~TThumbnailsFrm() {
  try {
    if (RememberLastFolderItem->isChecked()) WriteFolder();
  } catch (const std::exception&) {
    // A settings file that cannot be written at the end loses the folder, nothing else.
  }
}

void TThumbnailsFrm::WriteFolder() {
  if (TIniFile::CanHold(folder_)) ini_->WriteString(kSection, "Directory", folder_);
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

void TThumbnailsFrm::DirectoryTreeBoxChange() {
  treeTimer_.stop();
  const QModelIndex current = DirectoryTreeBox->currentIndex();
  if (current.isValid()) SetFolder(dirModel_->filePath(current).toStdString());
}

void TThumbnailsFrm::DirectoryBoxChange(int index) {
  if (index >= 0) SetFolder(DirectoryBox->itemText(index).toStdString());
}

void TThumbnailsFrm::SetFolder(const std::string& folder) {
  std::string f = folder.empty() ? QDir::homePath().toStdString() : folder;
  if (f.size() > 1 && f.back() == '/') f.pop_back();
  if (f == folder_ && listed_) return;
  folder_ = f;
  listed_ = false;
  ShowPlaceOfFolder();
  // Until the window is first shown the folder is only remembered: program start reads neither the folder
  // nor a header.
  if (!shown_) return;
  ShowFolderInTree();
  ListFolder();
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
  if (!shown_) return;
  const QModelIndex at = dirModel_->index(QString::fromStdString(folder_));
  if (!at.isValid()) return;
  if (DirectoryTreeBox->currentIndex() != at) {
    const QSignalBlocker block(DirectoryTreeBox->selectionModel());
    DirectoryTreeBox->setCurrentIndex(at);
  }
  DirectoryTreeBox->scrollTo(at, QAbstractItemView::EnsureVisible);
}

void TThumbnailsFrm::UpdateItemClick() { ListFolder(); }

void TThumbnailsFrm::ShowFile(const std::string& path) {
  const QFileInfo file(QString::fromStdString(path));
  if (path.empty() || !file.absoluteDir().exists()) return;
  wantedFile_ = file.absoluteFilePath().toStdString();
  const std::string folder = file.absolutePath().toStdString();
  if (folder == folder_ && listed_) SelectFile(wantedFile_);
  else SetFolder(folder);
}

bool TThumbnailsFrm::SelectFile(std::string path) {
  wantedFile_.clear();
  for (int i = 0; i < OrvexMView->EntryCount(); ++i)
    if (OrvexMView->EntryFile(i) == path) {
      if (OrvexMView->SelectedIndex() != i) OrvexMView->SetSelectedIndex(i);
      OrvexMView->MakeVisible(i);
      return true;
    }
  return false;
}

std::string TThumbnailsFrm::DefaultFolder() const {
  const std::string current = setup_.currentFile ? setup_.currentFile() : std::string();
  if (!current.empty()) {
    const QFileInfo file(QString::fromStdString(current));
    if (file.absoluteDir().exists()) return file.absolutePath().toStdString();
  }
  return QDir::homePath().toStdString();
}

std::vector<TFolderFile> TThumbnailsFrm::FolderFiles() const {
  // The file system's own order is a hash order on most Linux file systems: the user's order instead. The
  // date and size cost a stat each, taken only when they decide the order.
  const TThumbSort by = SortBy();
  const bool stat = by == tsDate || by == tsSize;
  std::vector<TFolderFile> files;
  for (const QFileInfo& fi : QDir(QString::fromStdString(folder_)).entryInfoList(QDir::Files, QDir::Unsorted)) {
    TFolderFile f{fi.fileName().toStdString()};
    if (!ox::IsKnownFileExtension(f.name)) continue;
    if (stat) {
      f.modified = fi.lastModified().toMSecsSinceEpoch();
      f.size = fi.size();
    }
    files.push_back(std::move(f));
  }
  SortFolderFiles(files, by, SortDescendingItem->isChecked());
  return files;
}

std::string TThumbnailsFrm::PathOf(const std::string& name) const {
  return (folder_ == "/" ? folder_ : folder_ + "/") + name;
}

void TThumbnailsFrm::InsertFile(int index, const std::string& name) {
  OrvexMView->InsertEntryQuiet(index);
  const int n = std::min(index, OrvexMView->EntryCount() - 1);
  OrvexMView->SetEntryFile(n, PathOf(name));
  if (CaptionsItem->isChecked()) {
    OrvexMView->TopCaption(n)->SetCaption(std::to_string(n));
    OrvexMView->BottomCaption(n)->SetCaption(name);
  }
  OrvexMView->BottomCaption(n)->Background = kNameBackground;
}

void TThumbnailsFrm::ListFolder() {
  listed_ = true;
  WatchFolder();
  OrvexMView->ClearEntries();
  OrvexMView->BeginUpdateBlock();
  for (const TFolderFile& f : FolderFiles()) InsertFile(OrvexMView->EntryCount(), f.name);
  OrvexMView->EndUpdateBlock();
  OrvexMView->SetScrollXY(0, 0);
  // Fires the selection event, which loads the picture into the preview: the wanted one, else the first.
  if (wantedFile_.empty() || !SelectFile(wantedFile_)) OrvexMView->SetSelectedIndex(0);
}

void TThumbnailsFrm::WatchFolder() {
  if (const QStringList watched = watcher_.directories(); !watched.isEmpty()) watcher_.removePaths(watched);
  watcher_.addPath(QString::fromStdString(folder_));
}

// Entries of files that went away go, new files come in at their place in the order; the selection, the
// scroll position and the pictures already made stay. Only when the order itself changed (a file sorted by
// date or size that changed) is the folder listed again.
void TThumbnailsFrm::RefreshFolder() {
  if (!listed_) return;
  const std::vector<TFolderFile> files = FolderFiles();
  std::unordered_set<std::string> present;
  for (const TFolderFile& f : files) present.insert(PathOf(f.name));
  const std::string selected = OrvexMView->EntryFile(OrvexMView->SelectedIndex());
  const int scrollY = OrvexMView->ScrollY();
  OrvexMView->BeginUpdateBlock();
  for (int i = OrvexMView->EntryCount() - 1; i >= 0; --i)
    if (!present.count(OrvexMView->EntryFile(i))) OrvexMView->DeleteEntry(i);
  size_t k = 0;
  bool ordered = true;
  for (int i = 0; k < files.size(); ++k) {
    const std::string path = PathOf(files[k].name);
    if (i < OrvexMView->EntryCount() && OrvexMView->EntryFile(i) == path) {
      ++i;
      continue;
    }
    // A file the grid has further on moved in the order.
    bool later = false;
    for (int j = i + 1; j < OrvexMView->EntryCount() && !later; ++j) later = OrvexMView->EntryFile(j) == path;
    if (later) {
      ordered = false;
      break;
    }
    InsertFile(i++, files[k].name);
  }
  OrvexMView->EndUpdateBlock();
  if (!ordered) {
    wantedFile_ = selected;
    ListFolder();
  } else {
    NumberEntries();
  }
  OrvexMView->SetScrollY(scrollY);
  // A picture changed in place is made again when its cell is painted.
  OrvexMView->update();
  if (OrvexMView->EntryFile(OrvexMView->SelectedIndex()) != selected)
    OrvexMViewImageSelect(OrvexMView->SelectedIndex());
}

void TThumbnailsFrm::OrvexMViewImageOpen(int index) {
  const std::string name = OrvexMView->EntryFile(index);
  if (!name.empty() && setup_.openPicture) setup_.openPicture(name);
}

std::vector<int> TThumbnailsFrm::SelectedEntries() const {
  std::vector<int> chosen = OrvexMView->MultiSelected();
  if (chosen.empty() && OrvexMView->SelectedIndex() >= 0) chosen.push_back(OrvexMView->SelectedIndex());
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  return chosen;
}

void TThumbnailsFrm::ReportError(const std::string& text) {
  if (setup_.services.ui)
    setup_.services.ui->MessageBox("Vantrel", text, platform::TMsgButtons::Ok, platform::TMsgKind::Error);
}

void TThumbnailsFrm::NumberEntries() {
  if (!CaptionsItem->isChecked()) return;
  for (int i = 0; i < OrvexMView->EntryCount(); ++i) OrvexMView->TopCaption(i)->SetCaption(std::to_string(i));
  OrvexMView->update();
}

void TThumbnailsFrm::CopyPathItemClick() {
  std::string text;
  for (int i : SelectedEntries()) text += (text.empty() ? "" : "\n") + OrvexMView->EntryFile(i);
  if (!text.empty() && setup_.services.clipboard) setup_.services.clipboard->SetText(text);
}

// Another instance of the program for each picture chosen.
void TThumbnailsFrm::OpenInNewWindowItemClick() {
  if (!setup_.services.shell) return;
  for (int i : SelectedEntries()) setup_.services.shell->StartNewInstance({OrvexMView->EntryFile(i)});
}

void TThumbnailsFrm::OpenFolderItemClick() {
  const std::vector<int> chosen = SelectedEntries();
  if (!chosen.empty() && setup_.services.shell) setup_.services.shell->ShowInFolder(OrvexMView->EntryFile(chosen.front()));
}

void TThumbnailsFrm::RenameItemClick() {
  const int i = OrvexMView->SelectedIndex();
  const std::string path = OrvexMView->EntryFile(i);
  if (path.empty() || !setup_.services.ui) return;
  const QFileInfo file(QString::fromStdString(path));
  const std::optional<std::string> answer =
      setup_.services.ui->AskText("Rename", "New name:", file.fileName().toStdString());
  if (!answer || answer->empty() || *answer == file.fileName().toStdString()) return;
  if (answer->find('/') != std::string::npos || *answer == "." || *answer == "..") {
    ReportError("\"" + *answer + "\" is not a file name: it cannot hold \"/\".");
    return;
  }
  const std::string target = file.absolutePath().toStdString() + "/" + *answer;
  // Refused by the kernel itself when the name is taken, so a file that appears meanwhile is not replaced.
  if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    ReportError(errno == EEXIST ? "\"" + *answer + "\" already exists: nothing was renamed."
                                : "Cannot rename \"" + path + "\": " + std::strerror(errno) + ".");
    return;
  }
  OrvexMView->SetEntryFile(i, target);
  OrvexMView->BottomCaption(i)->SetCaption(*answer);
  OrvexMView->update();
}

void TThumbnailsFrm::TrashItemClick() {
  const std::vector<int> chosen = SelectedEntries();
  std::vector<std::string> files;
  for (int i : chosen) files.push_back(OrvexMView->EntryFile(i));
  if (files.empty() || !setup_.services.shell) return;
  if (setup_.confirmTrash && !setup_.confirmTrash(files)) return;
  std::string failed;
  OrvexMView->BeginUpdateBlock();
  for (size_t k = chosen.size(); k-- > 0;) {
    if (setup_.services.shell->MoveToTrash(files[k])) OrvexMView->DeleteEntry(chosen[k]);
    else failed = files[k];
  }
  OrvexMView->EndUpdateBlock();
  NumberEntries();
  OrvexMViewImageSelect(OrvexMView->SelectedIndex());
  if (!failed.empty()) ReportError("Cannot move \"" + failed + "\" to the Trash.");
}

void TThumbnailsFrm::TransferItemClick(bool move) {
  const std::vector<int> chosen = SelectedEntries();
  std::vector<std::string> files;
  for (int i : chosen) files.push_back(OrvexMView->EntryFile(i));
  if (files.empty() || !setup_.services.ui) return;
  const std::string folder = setup_.services.ui->ChooseFolder(move ? "Move to Folder" : "Copy to Folder", transferFolder_.empty() ? folder_ : transferFolder_);
  if (folder.empty()) return;
  transferFolder_ = folder;
  const TTransferResult result =
      TransferFiles(files, folder, move, [this](const std::string& target) { return AskReplace(target); });
  if (move && !result.done.empty()) {
    OrvexMView->BeginUpdateBlock();
    for (size_t k = result.done.size(); k-- > 0;) OrvexMView->DeleteEntry(chosen[result.done[k]]);
    OrvexMView->EndUpdateBlock();
    NumberEntries();
    OrvexMViewImageSelect(OrvexMView->SelectedIndex());
  }
  if (!result.failure.empty()) ReportError(result.failure);
}

TReplaceAnswer TThumbnailsFrm::AskReplace(const std::string& target) {
  const QFileInfo info(QString::fromStdString(target));
  const platform::TMsgAnswer a = setup_.services.ui->MessageBox(
      "Replace file",
      "\"" + info.fileName().toStdString() + "\" already exists in\n\"" + info.absolutePath().toStdString() +
          "\".\n\nReplace it?",
      platform::TMsgButtons::YesNoCancel, platform::TMsgKind::Question);
  return a == platform::TMsgAnswer::Yes ? TReplaceAnswer::Replace
         : a == platform::TMsgAnswer::No ? TReplaceAnswer::Skip
                                         : TReplaceAnswer::Stop;
}

void TThumbnailsFrm::OrvexMViewImageSelect(int index) {
  const std::string name = OrvexMView->EntryFile(index);
  if (name.empty()) return;
  ox::TThumbRequest r;
  r.fileName = name;
  r.enlarge = false;
  // The pane's size in device pixels, so that a HiDPI screen gets a sharp preview.
  const qreal ratio = OrvexView->devicePixelRatioF();
  r.boxW = std::max(int(OrvexView->width() * ratio), kMinPreviewSide);
  r.boxH = std::max(int(OrvexView->height() * ratio), kMinPreviewSide);
  r.filter = ox::rfFastLinear;
  r.background = OrvexView->Background();
  previewLoader_->Load(r);
}

void TThumbnailsFrm::PreviewLoaded(ox::TThumbResult& result) {
  // A picture that cannot be read leaves the preview as it was.
  if (!result.ok) return;
  OrvexView->Picture() = std::move(result.picture);
  // The reduced picture is opaque: the alpha plane of the picture before must not stay behind.
  OrvexView->AlphaMask()->AllocateFull(OrvexView->Picture().Width(), OrvexView->Picture().Height());
  OrvexView->HolderImageChanged();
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
  if (RememberLastFolderItem->isChecked()) WriteFolder();
  else SetFolder(DefaultFolder());
  ShowFolderInTree();
  if (!listed_) ListFolder();
  OrvexMView->setFocus(Qt::ActiveWindowFocusReason);
}

void TThumbnailsFrm::ShowInTaskBarItemClick() { ApplyTaskBar(); }

void TThumbnailsFrm::SetThumbSize(int size) {
  size = std::clamp(size, int(kMinThumbSize), int(kMaxThumbSize));
  if (size == thumbSize_) return;
  thumbSize_ = size;
  {
    const QSignalBlocker block(SizeSlider);
    SizeSlider->setValue(size);
  }
  ApplyCellSize();
}

void TThumbnailsFrm::ApplyCellSize() {
  // The three captions take a line each (the gaps they make for themselves, and the information line).
  const int line = QFontMetrics(OrvexMView->font()).height();
  const int captions = CaptionsItem->isChecked() ? (line + kTopCaptionGap) + (line + kBottomCaptionGap) + line : 0;
  OrvexMView->BeginUpdateBlock();
  OrvexMView->SetThumbWidth(thumbSize_);
  OrvexMView->SetThumbHeight(thumbSize_ + captions);
  OrvexMView->EndUpdateBlock();
  // The pictures stored were made for the old cells.
  OrvexMView->ReloadPictures();
  if (OrvexMView->SelectedIndex() >= 0) OrvexMView->MakeVisible(OrvexMView->SelectedIndex());
}

void TThumbnailsFrm::CaptionsItemClick() {
  const bool on = CaptionsItem->isChecked();
  OrvexMView->BeginUpdateBlock();
  // The gaps never shrink by themselves: they start again from nothing and the captions make them anew.
  OrvexMView->SetUpperGap(0);
  OrvexMView->SetBottomGap(0);
  for (int i = 0; i < OrvexMView->EntryCount(); ++i) {
    OrvexMView->TopCaption(i)->SetCaption(on ? std::to_string(i) : std::string());
    OrvexMView->BottomCaption(i)->SetCaption(
        on ? QFileInfo(QString::fromStdString(OrvexMView->EntryFile(i))).fileName().toStdString() : std::string());
    // Read again with the pictures, which the new cells need anyway.
    OrvexMView->InfoCaption(i)->SetCaption({});
  }
  OrvexMView->EndUpdateBlock();
  ApplyCellSize();
}

bool TThumbnailsFrm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == OrvexMView && DragDropEvent(e)) return true;
  if (watched == OrvexMView && e->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(e);
    if (wheel->modifiers() & Qt::ControlModifier) {
      if (const int dy = wheel->angleDelta().y(); dy != 0) SetThumbSize(thumbSize_ + (dy > 0 ? 1 : -1) * kThumbSizeStep);
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, e);
}

TThumbSort TThumbnailsFrm::SortBy() const {
  for (int i = 0; i < tsCount; ++i)
    if (SortItems[i]->isChecked()) return TThumbSort(i);
  return tsName;
}

void TThumbnailsFrm::SortItemClick() {
  if (!listed_) return;
  wantedFile_ = OrvexMView->EntryFile(OrvexMView->SelectedIndex());
  ListFolder();
}

// Without a transient parent the window manager gives the window a task-bar entry of its own; with the main
// window as parent it stays above it and shares its entry. Changing the parent hides a shown window.
void TThumbnailsFrm::ApplyTaskBar() {
  QWidget* parent = ShowInTaskBarItem->isChecked() ? nullptr : setup_.owner;
  if (parentWidget() == parent) return;
  const bool visible = isVisible();
  const QRect placed = geometry();
  setParent(parent, windowFlags() | Qt::Window);
  setGeometry(placed);
  if (visible) show();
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
  ini_->WriteInteger(kSection, kSortByKey, SortBy());
  ini_->WriteBool(kSection, kSortDescendingKey, SortDescendingItem->isChecked());
  ini_->WriteInteger(kSection, kThumbSizeKey, thumbSize_);
  ini_->WriteBool(kSection, kCaptionsKey, CaptionsItem->isChecked());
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
  if (RememberLastFolderItem->isChecked()) WriteFolder();
}

}  // namespace app
