// The notification-area icon over QSystemTrayIcon (StatusNotifierItem hosts and XEmbed trays alike).
#pragma once

#include <QTimer>
#include <memory>

#include "platform/tray/Tray.h"

class QMenu;
class QSystemTrayIcon;

namespace platform {

class TTrayQt : public TTray {
 public:
  TTrayQt();
  ~TTrayQt() override;
  bool Available() const override;
  void Add(const std::string& tip) override;
  void Remove() override;
  bool Present() const override;
  void SetMenu(std::vector<TTrayMenuItem> items) override;

 private:
  void Watch();
  // The menu outlives the icon that shows it.
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> icon_;
  std::vector<TTrayMenuItem> items_;
  // Qt tells nobody when a panel ends: asked again at each tick.
  QTimer watch_;
  bool available_ = false;
};

}  // namespace platform
