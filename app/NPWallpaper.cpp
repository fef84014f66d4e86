// The main window's wallpaper commands: set the picture in a placement, put back the previous one, e-mail.
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QStandardPaths>
#include <filesystem>

#include "app/AppContext.h"
#include "app/MainKeys.h"
#include "app/NP.h"
#include "imaging/io/oxio.h"
#include "imaging/io/oxregistry.h"
#include "platform/gfx/Dib.h"

namespace app {

namespace {

using platform::TWallpaperStyle;

const char* const kLastWallpaperKey = "Path to last WallPaper";
// The dark style's picture replaced with it, where the desktop had one of its own; empty otherwise.
const char* const kLastDarkWallpaperKey = "Path to last dark WallPaper";
// The address "Send Feedback..." writes to.
const char* const kFeedbackAddress = "mailto:feedback@vantrel.org?Subject=Vantrel%20Project";

// What every desktop reads itself (WebP too: desktops ship their own wallpapers as WebP); TIFF too, unless it
// is fax coded.
bool DesktopReads(const std::string& ext) {
  for (const char* e : {".jpg", ".jpeg", ".jpe", ".png", ".bmp", ".gif", ".webp"})
    if (ext == e) return true;
  return false;
}

bool IsFaxTiff(const std::string& path) {
  ox::TOrvexIO io;
  try {
    io.ReadParamsFromFile(path);
  } catch (...) {
    return false;
  }
  // The CCITT codings: modified Huffman, Group 3 one- and two-dimensional, Group 4.
  return !io.Aborted && io.Params.TiffCompression >= 1 && io.Params.TiffCompression <= 4;
}

// The same picture always gets the same name; pictures of the same name in other folders get others.
std::string HandOverName(const std::string& path) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (unsigned char c : path) h = (h ^ c) * 16777619u;
  char hash[9];
  std::snprintf(hash, sizeof hash, "%08x", h);
  return std::filesystem::path(path).stem().string() + "-" + hash + ".png";
}

}  // namespace

void TMainFrm::BuildWallpaperItems(QMenu* tools) {
  QMenu* set = tools->addMenu("Set as Wallpaper");
  set->setObjectName("SetAsWallpaperMenu");
  struct TPlacement {
    const char* suffix;
    const char* caption;
    TWallpaperStyle style;
  };
  const TPlacement placements[] = {{"Center", "Centered", TWallpaperStyle::Centered},
                                   {"Stretch", "Stretched", TWallpaperStyle::Stretched},
                                   {"Tiled", "Tiled", TWallpaperStyle::Tiled}};
  const char* setNames[] = {"OnCenterItem", "OnStretchItem", "OnTiledItem"};
  for (int i = 0; i < 3; ++i) {
    const TWallpaperStyle style = placements[i].style;
    AddItem(set, setNames[i], placements[i].caption, {}, [this, style] { SetWallpaperItemClick(style); });
  }
  set->addSeparator();
  QMenu* previous = set->addMenu("Previous Wallpaper");
  for (const TPlacement& p : placements) {
    const TWallpaperStyle style = p.style;
    AddItem(previous, std::string("LastWallpaper") + p.suffix + "Item", p.caption, {},
            [this, style] { LastWallpaperItemClick(style); });
  }
  AddItem(tools, "SendFileItem", "Send file by E-mail...", Qt::SHIFT | Qt::Key_M, [this] { SendFileItemClick(); });
}

void TMainFrm::RememberCurrentWallpaper() {
  if (!setup_.services.desktop) return;
  RememberWallpaper(setup_.services.desktop->ReadWallpaperPair());
}

void TMainFrm::RememberWallpaper(const platform::TWallpaperPair& previous) {
  previousWallpaper_ = previous.light;
  const std::string dark = previous.dark == previous.light ? std::string() : previous.dark;
  try {
    TIniUpdate batch(*ini_);
    if (StorablePath(previousWallpaper_)) ini_->WriteString(kParameters, kLastWallpaperKey, previousWallpaper_);
    if (StorablePath(dark)) ini_->WriteString(kParameters, kLastDarkWallpaperKey, dark);
    batch.Finish();
  } catch (...) {
    // As the desktop's own settings: a failure changes nothing on screen.
  }
}

std::string TMainFrm::WallpaperPicture(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec)) return {};
  const std::string ext = ox::LowerExtension(path);
  if (DesktopReads(ext) || ((ext == ".tif" || ext == ".tiff") && !IsFaxTiff(path))) return path;
  // A file of a kind we don't read (the desktop's own SVG or slide show, put back by "Previous
  // Wallpaper") was the desktop's wallpaper before: it reads it, as it is.
  if (!ox::IsKnownFileExtension(path)) return path;
  // Made from the file, never from the edited picture on screen.
  gfx::TDib dib;
  ox::TOrvexIO io;
  io.SetAttachedBitmap(&dib);
  try {
    io.LoadFromFile(path);
  } catch (...) {
    return {};
  }
  if (io.Aborted || dib.Empty()) return {};
  const QString folder =
      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/vantrel/wallpapers";
  if (!QDir().mkpath(folder)) return {};
  const std::string target = (fs::path(folder.toStdString()) / HandOverName(path)).string();
  try {
    io.SaveToFile(target);
  } catch (...) {
    return {};
  }
  return io.Aborted ? std::string() : target;
}

std::string TMainFrm::ApplyWallpaper(const std::string& file, TWallpaperStyle style) {
  platform::TDesktop* desktop = setup_.services.desktop;
  if (!desktop) return "This desktop has no wallpaper that Vantrel can set.";
  std::error_code ec;
  if (file.empty() || !std::filesystem::exists(file, ec)) return "The file no longer exists.";
  const std::string picture = WallpaperPicture(file);
  if (picture.empty()) return "The picture cannot be read.";
  // Read before the change, kept only once the desktop took the new picture: a refused picture must not
  // make "Previous Wallpaper" point at the one still shown.
  const platform::TWallpaperPair previous = desktop->ReadWallpaperPair();
  if (!desktop->SetWallpaper(picture, style)) {
    const std::string needs = desktop->Requirement();
    return "The desktop did not take the picture." + (needs.empty() ? std::string() : "\n" + needs + ".");
  }
  RememberWallpaper(previous);
  return {};
}

void TMainFrm::SetWallpaperItemClick(TWallpaperStyle style) {
  // A desktop that kept its old picture must not look as if it had taken the new one.
  const std::string why = ApplyWallpaper(currentFile_, style);
  if (!why.empty()) ReportError("\"" + currentFile_ + "\" is not the wallpaper. " + why);
}

void TMainFrm::LastWallpaperItemClick(TWallpaperStyle style) {
  if (!setup_.services.desktop) return;
  // The express panel and other instances write it too.
  ini_->Reload();
  previousWallpaper_ = ini_->ReadString(kParameters, kLastWallpaperKey, previousWallpaper_);
  // Nothing remembered: the desktop keeps what it shows rather than losing its wallpaper.
  const std::string picture = WallpaperPicture(previousWallpaper_);
  if (picture.empty()) return;
  // The pair found then goes back as a pair (GNOME's light and dark pictures).
  const std::string dark = WallpaperPicture(ini_->ReadString(kParameters, kLastDarkWallpaperKey, ""));
  if (dark.empty()) setup_.services.desktop->SetWallpaper(picture, style);
  else setup_.services.desktop->SetWallpaperPair({picture, dark}, style);
}

void TMainFrm::SendFileItemClick() {
  if (setup_.context) setup_.context->ShowSend();
}

void TMainFrm::SendFeedbackItemClick() {
  if (setup_.services.shell) setup_.services.shell->OpenUrl(kFeedbackAddress);
}

}  // namespace app
