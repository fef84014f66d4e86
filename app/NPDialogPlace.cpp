// The file choosers open where the user left them, at the size they were, from one run to the next.
#include "app/MainKeys.h"
#include "app/NP.h"

namespace app {

namespace {

// Section of the settings file holding the choosers' places; Open serves both open dialogs.
constexpr const char* kDialogs = "File Dialogs";

}  // namespace

bool TMainFrm::ExecuteInPlace(ox::TOpenOrvexDialog& dialog, const std::string& name) {
  if (!dialog.LastSize().isValid()) {
    const QSize size(int(ini_->ReadInteger(kDialogs, name + " Width", 0)),
                     int(ini_->ReadInteger(kDialogs, name + " Height", 0)));
    dialog.RestorePlace(ini_->ReadString(kDialogs, name + " Folder", ""), size);
  }
  const bool chosen = dialog.Execute();
  try {
    ini_->BeginUpdate();
    if (!dialog.LastFolder().empty() && TIniFile::CanHold(dialog.LastFolder())) ini_->WriteString(kDialogs, name + " Folder", dialog.LastFolder());
    if (dialog.LastSize().isValid()) {
      ini_->WriteInteger(kDialogs, name + " Width", dialog.LastSize().width());
      ini_->WriteInteger(kDialogs, name + " Height", dialog.LastSize().height());
    }
    ini_->EndUpdate();
  } catch (const std::exception&) {
    // A settings file that cannot be written costs the place only; the choice itself stands.
  }
  return chosen;
}

}  // namespace app
