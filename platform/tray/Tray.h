// platform::tray: the notification-area icon the main window hides in, and its recording double.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class TTrayClick { Left, Double };

struct TTrayMenuItem {
  std::string caption;
  std::function<void()> run;
  // The icon theme's name of the item's picture; none when empty.
  std::string icon;
};

class TTray {
 public:
  virtual ~TTray() = default;
  // False where the desktop has no notification area (stock GNOME, a bare Wayland session).
  virtual bool Available() const = 0;
  // Adding or removing twice has no further effect.
  virtual void Add(const std::string& tip) = 0;
  virtual void Remove() = 0;
  virtual bool Present() const = 0;
  // The icon's right-click menu.
  virtual void SetMenu(std::vector<TTrayMenuItem> items) = 0;

  std::function<void(TTrayClick)> OnClick;
  // The notification area went away (its panel ended) or came back.
  std::function<void(bool available)> OnAvailableChanged;
};

// Records the icon's state; a test plays the user's clicks and the panel's coming and going.
class TTrayDouble : public TTray {
 public:
  bool Host = true;
  bool Shown = false;
  std::string Tip;
  std::vector<TTrayMenuItem> Menu;

  bool Available() const override { return Host; }
  void Add(const std::string& tip) override {
    // Without a panel there is nowhere to put the icon.
    if (!Host) return;
    Shown = true;
    Tip = tip;
  }
  void Remove() override { Shown = false; }
  bool Present() const override { return Shown; }
  void SetMenu(std::vector<TTrayMenuItem> items) override { Menu = std::move(items); }

  void SetHost(bool on) {
    Host = on;
    if (!on) Shown = false;
    if (OnAvailableChanged) OnAvailableChanged(on);
  }
  void Click(TTrayClick c) {
    if (OnClick) OnClick(c);
  }
  // Runs the menu item with that caption; false when there is none.
  bool Choose(const std::string& caption) {
    for (const TTrayMenuItem& i : Menu)
      if (i.caption == caption) {
        if (i.run) i.run();
        return true;
      }
    return false;
  }
};

}  // namespace platform
