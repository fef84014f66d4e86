// The Help menu, the About box, always on top, and the window commands at the end of the context menu.
#include <QAction>
#include <QMenu>
#include <QStatusBar>
#include <QtGlobal>

#include "app/NP.h"
#include "imaging/io/oxlibversions.h"

namespace app {

namespace {

constexpr const char* kVersion = "1.0.3";
// Where the project's sources and its issue tracker live.
constexpr const char* kProjectPage = "https://codeberg.org/vantrel/vantrel";
// ApplyStayOnTop passes this to showMessage as the notice's lifetime in milliseconds, so 8000
// keeps it on the status bar for eight seconds.
constexpr int kOnTopMessageMs = 8000;

}  // namespace

// The two page items get an empty key sequence, so AddItem gives them no window shortcut; Shift+F1
// and F1 reach feedback and About from anywhere in the window.
void TMainFrm::BuildHelpMenu(QMenu* help) {
  AddItem(help, "ProjectPageItem", "Vantrel Project Page", {}, [this] { AuthorPageItemClick(); });
  AddItem(help, "HomePageItem", "Vantrel Home Page", {}, [this] { HomePageItemClick(); });
  help->addSeparator();
  AddItem(help, "SendFeedbackItem", "Send Feedback...", Qt::SHIFT | Qt::Key_F1, [this] { SendFeedbackItemClick(); });
  help->addSeparator();
  AddItem(help, "AboutItem", "About...", Qt::Key_F1, [this] { AboutItemClick(); });
}

// Must run once contextMenu_ exists and the View and Tools items have been built, because mirror
// reads the original item's checked state straight away.
void TMainFrm::BuildWindowItems() {
  contextMenu_->addSeparator();
  // Copies of the View and Tools items rather than the items themselves: a menu holds an action only once,
  // and "Full Screen" already heads this one.
  auto mirror = [this](const char* name, const QString& caption, std::function<void()> run) {
    QAction* original = Item(name);
    auto* a = new QAction(caption, contextMenu_);
    a->setObjectName(QString(name) + "Window");
    a->setCheckable(true);
    a->setChecked(original->isChecked());
    // The link runs one way: the copy follows every toggle of the original, never the reverse, so
    // each `run` must change the original itself.
    connect(original, &QAction::toggled, a, &QAction::setChecked);
    connect(a, &QAction::triggered, this, std::move(run));
    contextMenu_->addAction(a);
  };
  mirror("FullScreenItem", "Full Screen", [this] { ToggleFullScreen(); });
  // A click flips only the copy. Toggling the original makes it match, and the link above sets the
  // copy to the same value. OnTopItemClick then reads the original's new state.
  mirror("OnTopItem", "Always on Top", [this] {
    Item("OnTopItem")->toggle();
    OnTopItemClick();
  });
  contextMenu_->addSeparator();
  auto* about = new QAction("About...", contextMenu_);
  about->setObjectName("AboutItemWindow");
  connect(about, &QAction::triggered, this, [this] { AboutItemClick(); });
  contextMenu_->addAction(about);
}

void TMainFrm::OnTopItemClick() { ApplyStayOnTop(); }

// A missing OnTopItem counts as off. The notice appears only when turning on fails, so switching
// off never shows it.
void TMainFrm::ApplyStayOnTop() {
  QAction* item = Item("OnTopItem");
  const bool on = item && item->isChecked();
  setup_.services.window->SetStayOnTop(on);
  if (on && !setup_.services.window->StayOnTopHonoured())
    statusBar()->showMessage("The desktop keeps its own order of windows and did not keep Vantrel on top.",
                             kOnTopMessageMs);
}

// The Qt line gives the version loaded at run time (qVersion). It is followed by one line for each
// name and version pair that LinkedLibraryVersions returns, in its order.
std::string TMainFrm::AboutText() const {
  std::string text = std::string("Vantrel ") + kVersion +
                     "\n\nAn image viewer and editor for the desktop.\n"
                     "Copyright (c) 2026 The Vantrel developers. Free software under the MIT License.\n\n"
                     "Libraries in use:\nQt " + qVersion();
  for (const auto& [name, version] : ox::LinkedLibraryVersions()) text += "\n" + name + " " + version;
  return text;
}

void TMainFrm::AboutItemClick() {
  setup_.services.ui->MessageBox("About Vantrel", AboutText(), platform::TMsgButtons::Ok,
                                 platform::TMsgKind::Information);
}

// Without a shell service the item does nothing, and no message is shown.
void TMainFrm::AuthorPageItemClick() {
  if (setup_.services.shell) setup_.services.shell->OpenUrl(kProjectPage);
}

}  // namespace app
