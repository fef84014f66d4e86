// TTrayQt: QSystemTrayIcon with its menu, clicks mapped to the tray's events, and the panel watched.
#include "platform/tray/TrayQt.h"

#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>

namespace platform {

namespace {
// Watch runs on this period, so a panel that appears or ends is reported within about one second.
constexpr int kWatchMs = 1000;
}

// The tray entry falls back to the style's computer icon when the application has no window icon,
// so it still has a picture.
TTrayQt::TTrayQt() : menu_(std::make_unique<QMenu>()), icon_(std::make_unique<QSystemTrayIcon>()) {
  QIcon icon = QApplication::windowIcon();
  if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
  icon_->setIcon(icon);
  icon_->setContextMenu(menu_.get());
  // Only a single click (Trigger) and a double click are passed on; right clicks open the context
  // menu, and other reasons are dropped. The icon is the connection's context, so the connection
  // ends with icon_.
  QObject::connect(icon_.get(), &QSystemTrayIcon::activated, icon_.get(),
                   [this](QSystemTrayIcon::ActivationReason r) {
                     if (!OnClick) return;
                     if (r == QSystemTrayIcon::Trigger) OnClick(TTrayClick::Left);
                     if (r == QSystemTrayIcon::DoubleClick) OnClick(TTrayClick::Double);
                   });
  // Keeps the state at construction, so the first tick reports a change rather than the starting
  // state.
  available_ = QSystemTrayIcon::isSystemTrayAvailable();
  watch_.setInterval(kWatchMs);
  // The timer starts here, so panels are watched even before Add is called.
  QObject::connect(&watch_, &QTimer::timeout, &watch_, [this] { Watch(); });
  watch_.start();
}

TTrayQt::~TTrayQt() { icon_->hide(); }

// Asks Qt afresh on each call; the cached available_ is updated only by Watch.
bool TTrayQt::Available() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TTrayQt::Add(const std::string& tip) {
  icon_->setToolTip(QString::fromStdString(tip));
  icon_->show();
}

void TTrayQt::Remove() { icon_->hide(); }

// Visible after Add until Remove or destruction.
bool TTrayQt::Present() const { return icon_->isVisible(); }

// Each action captures its index, not the item, and reads items_[i] when triggered. That works
// because clear() drops the old actions before new ones are indexed into the new items_.
void TTrayQt::SetMenu(std::vector<TTrayMenuItem> items) {
  items_ = std::move(items);
  menu_->clear();
  for (size_t i = 0; i < items_.size(); ++i) {
    QAction* a = menu_->addAction(QString::fromStdString(items_[i].caption));
    if (!items_[i].icon.empty()) {
      // Some themes ship an action's picture in its symbolic form only.
      const QString name = QString::fromStdString(items_[i].icon);
      // When neither the plain nor the symbolic name is in the theme, fromTheme gives a null icon
      // and the entry shows its caption only.
      a->setIcon(QIcon::hasThemeIcon(name) ? QIcon::fromTheme(name) : QIcon::fromTheme(name + "-symbolic"));
    }
    QObject::connect(a, &QAction::triggered, menu_.get(), [this, i] {
      if (items_[i].run) items_[i].run();
    });
  }
}

// Reports transitions only: with the panel absent at start and then appearing, one tick calls
// OnAvailableChanged(true), and later ticks stay silent until it ends.
void TTrayQt::Watch() {
  const bool now = Available();
  if (now == available_) return;
  available_ = now;
  if (OnAvailableChanged) OnAvailableChanged(now);
}

}  // namespace platform
