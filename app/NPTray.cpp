// The notification area: hiding the main window in it, bringing it back, and never losing it without one.
#include <QEvent>
#include <QStatusBar>
#include <QTimer>

#include "app/NP.h"

namespace app {

namespace {
constexpr int kNoTrayMessageMs = 5000;
}

void TMainFrm::BuildTray() {
  platform::TTray* tray = Services().tray;
  if (!tray) return;
  SetTrayMenu(true);
  tray->OnClick = [this](platform::TTrayClick click) { TrayClick(click); };
  // A panel that ends while the window hides in it would leave no way back to the window.
  tray->OnAvailableChanged = [this](bool available) {
    if (!available && hiddenInTray_) RestoreItemClick();
  };
}

void TMainFrm::SetTrayMenu(bool icons) {
  if (platform::TTray* tray = Services().tray)
    tray->SetMenu({{"Open", [this] { RestoreItemClick(); }, icons ? "window-restore" : ""},
                   {"Halt", [this] { QuitItemClick(); }, icons ? "application-exit" : ""}});
}

bool TMainFrm::TrayAvailable() const { return setup_.services.tray && setup_.services.tray->Available(); }

void TMainFrm::MinToTrayItemClick() { HideInTray(); }

void TMainFrm::HideInTray() {
  if (!TrayAvailable()) {
    showMinimized();
    statusBar()->showMessage("This desktop has no notification area: the window was minimized instead.",
                             kNoTrayMessageMs);
    return;
  }
  if (!hiddenInTray_) maximizedBeforeTray_ = windowState() & Qt::WindowMaximized;
  hiddenInTray_ = true;
  Services().tray->Add("Vantrel");
  hide();
}

void TMainFrm::RestoreItemClick() {
  if (Services().tray) Services().tray->Remove();
  if (!hiddenInTray_ && !isMinimized()) return;
  hiddenInTray_ = false;
  if (fullScreenActive_) {
    show();
    Services().window->SetFullScreen(true);
  } else if (maximizedBeforeTray_) {
    showMaximized();
  } else {
    showNormal();
  }
  raise();
  activateWindow();
}

void TMainFrm::TrayClick(platform::TTrayClick click) {
  const bool onDouble = Options().RestoreFromTrayOnDblClick;
  if ((click == platform::TTrayClick::Left && !onDouble) || (click == platform::TTrayClick::Double && onDouble))
    RestoreItemClick();
}

void TMainFrm::changeEvent(QEvent* e) {
  QMainWindow::changeEvent(e);
  if (e->type() != QEvent::WindowStateChange || !isMinimized() || !Options().MinToTray || !TrayAvailable()) return;
  // Hidden once the window manager has finished minimizing; hiding from inside the change confuses some.
  QTimer::singleShot(0, this, [this] {
    if (isMinimized() && !hiddenInTray_) HideInTray();
  });
}

}  // namespace app
