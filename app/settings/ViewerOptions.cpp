// The option record's keys, defaults and ranges in one table, read and written the same way.
#include "app/settings/ViewerOptions.h"

#include <algorithm>
#include <variant>

namespace app {

namespace {

using TField = std::variant<bool ViewerOptions::*, int ViewerOptions::*, double ViewerOptions::*,
                            std::string ViewerOptions::*>;

// One row ties an INI section and key to a ViewerOptions member. Read and Write choose the
// conversion from the member's type held in the variant.
struct TKey {
  const char* section;
  const char* key;
  TField field;
  double lo = 0, hi = 0;  // the control's range when lo < hi
  // A list index or a colour outside its range reads as the default (no selection); other numbers clamp.
  bool outsideIsDefault = false;
};

// The upper bound used for every colour key.
constexpr double kMaxColour = 0xFFFFFF;

const char* const kParams = "Parameters";
const char* const kSel = "Selection Options";
const char* const kEditors = "Set External Editors";

// The section and key strings are the names in the file. Changing one makes saved values under the
// old name unreadable. The row order is the order SaveOptions queues writes in.
const TKey kOptionKeys[] = {
    {kParams, "Open lats file in new session", &ViewerOptions::OpenLatsFileInNewSession},
    {kParams, "Confirm before remove file", &ViewerOptions::ConfirmBeforeRemoveFile},
    {kParams, "Exit after remove file", &ViewerOptions::ExitAfterRemoveFile},
    {kParams, "Ask to Save changes on exit if file change", &ViewerOptions::AskToSaveChangesOnExit},
    {kParams, "Switching to full screen on pressing F11", &ViewerOptions::SwitchingToFullScreenOnF11},
    {kParams, "Copy open file to Windows Clipboard", &ViewerOptions::CopyOpenFileToClipboard},
    {kParams, "Min to tray", &ViewerOptions::MinToTray},
    {kParams, "Restore from tray on dbl click", &ViewerOptions::RestoreFromTrayOnDblClick},
    {kParams, "Min to tray on close", &ViewerOptions::MinToTrayOnClose},
    {kParams, "Confirm exit", &ViewerOptions::ConfirmExit},
    {kParams, "Copy open file to home catalog", &ViewerOptions::CopyOpenFileToHomeCatalog},
    {kParams, "Screen snap", &ViewerOptions::ScreenSnap},
    {kParams, "On start program full screen mode", &ViewerOptions::OnStartProgramFullScreen},
    {kParams, "On open file full screen mode", &ViewerOptions::OnOpenFileFullScreen},
    {kParams, "On full screen mode hide tool bar", &ViewerOptions::OnFullScreenHideToolBar},
    {kParams, "On full screen mode hide status bar", &ViewerOptions::OnFullScreenHideStatusBar},
    {kParams, "Preview button in Save Image Dialog", &ViewerOptions::PreviewButtonInSaveDialog},
    {kParams, "Save transparent on exit", &ViewerOptions::SaveTransparentOnExit},
    {kParams, "Auto width when opening a file", &ViewerOptions::AutoWidthWhenOpeningFile},
    {kParams, "On full screen mode show file path", &ViewerOptions::OnFullScreenShowFilePath},
    {kParams, "Exit from full screen on Esc down", &ViewerOptions::ExitFromFullScreenOnEsc},
    {kParams, "Exit from Vantrel on Esc down", &ViewerOptions::ExitOnEsc},
    {kParams, "Switch to \"Always on Top\" on full screen", &ViewerOptions::SwitchToAlwaysOnTopOnFullScreen},
    {kParams, "Ask to overwrite file for Save Dialog", &ViewerOptions::AskToOverwriteFileForSaveDialog},
    {kParams, "Transparent value", &ViewerOptions::TransparentValue, 50, 255},
    {kParams, "Caption File-Program", &ViewerOptions::CaptionFileProgram},
    {kParams, "Caption Program-File", &ViewerOptions::CaptionProgramFile},
    {kParams, "Caption File", &ViewerOptions::CaptionFile},
    {kParams, "Caption Program", &ViewerOptions::CaptionProgram},
    {kParams, "Task Bar File-Program", &ViewerOptions::TaskBarFileProgram},
    {kParams, "Task Bar Program-File", &ViewerOptions::TaskBarProgramFile},
    {kParams, "Task Bar File", &ViewerOptions::TaskBarFile},
    {kParams, "Task Bar Program", &ViewerOptions::TaskBarProgram},
    {kParams, "Increase/Decrease scale", &ViewerOptions::IncreaseDecreaseScale, 1, 100},
    {kParams, "Double click area", &ViewerOptions::DoubleClickArea, 0, 9, true},
    {kParams, "Color label on full screen mode", &ViewerOptions::ColorLabelOnFullScreen, 0, kMaxColour, true},
    {kParams, "Style Menu", &ViewerOptions::StyleMenu, 0, 2, true},
    {kParams, "Undo levels", &ViewerOptions::UndoLevels, 1, 100},
    {kParams, "Wheel zoom at cursor", &ViewerOptions::WheelZoomAtCursor},
    {kParams, "Zoom ladder", &ViewerOptions::ZoomLadder},
    {kParams, "Auto orient", &ViewerOptions::AutoOrient},
    {kParams, "Colour management", &ViewerOptions::ColourManagement},
    {kParams, "Prefetch memory", &ViewerOptions::PrefetchMegabytes, 0, 16384},
    {kParams, "Invert wheel", &ViewerOptions::InvertWheel},
    {kSel, "Animated", &ViewerOptions::SelAnimated},
    {kSel, "Sizeable", &ViewerOptions::SelSizeable},
    {kSel, "Moveable", &ViewerOptions::SelMoveable},
    {kSel, "Filled", &ViewerOptions::SelFilled},
    {kSel, "Cut Borders", &ViewerOptions::SelCutBorders},
    {kSel, "Mouse Interact", &ViewerOptions::SelMouseInteract, 0, 6, true},
    {kSel, "Magic Wand Tolerance", &ViewerOptions::SelWandTolerance, 0, 255},
    {kEditors, "1", &ViewerOptions::ExternalEditor1},
    {kEditors, "2", &ViewerOptions::ExternalEditor2},
    {kEditors, "3", &ViewerOptions::ExternalEditor3},
    {kEditors, "Show only file name to external editor in main menu", &ViewerOptions::ShowOnlyFileNameToExternalEditor},
};

// These keys are kept apart from kOptionKeys. SaveOptions never writes them, so only
// SaveBackground saves the background.
const TKey kBackgroundKeys[] = {
    {"Background", "Switching of background style", &ViewerOptions::SwitchingOfBackgroundStyle},
    {"Background", "Unique Color", &ViewerOptions::UniqueColor, 0, 10, true},
    {"Background", "Background color", &ViewerOptions::BackgroundColor, 0, kMaxColour, true},
    {"Background", "Text color", &ViewerOptions::TextColor, 0, kMaxColour, true},
};

// Defaults are the values the fields hold before reading.
void Read(ViewerOptions& o, const TIniFile& ini, const TKey& k) {
  // std::visit instantiates the lambda once for each member type in the variant. The if constexpr
  // chain then picks the matching reader.
  std::visit(
      [&](auto member) {
        using T = std::remove_reference_t<decltype(o.*member)>;
        T& field = o.*member;
        if constexpr (std::is_same_v<T, bool>) {
          // The field's current value serves as the default for a missing or unreadable key.
          field = ini.ReadBool(k.section, k.key, field);
        } else if constexpr (std::is_same_v<T, int>) {
          long long v = ini.ReadInteger(k.section, k.key, field);
          const bool outside = k.lo < k.hi && (v < (long long)k.lo || v > (long long)k.hi);
          // Example: "Style Menu" has range 0..2 and outsideIsDefault, so a stored 5 keeps the
          // field as it is. "Transparent value" has range 50..255 without it, so a stored 10
          // becomes 50.
          if (outside && k.outsideIsDefault) v = field;
          else if (outside) v = std::clamp<long long>(v, (long long)k.lo, (long long)k.hi);
          // A field with no range is only held to int: a stored 99999999999 becomes 2147483647.
          field = int(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
        } else if constexpr (std::is_same_v<T, double>) {
          double v = ini.ReadFloat(k.section, k.key, field);
          // Doubles clamp whenever a range is set; outsideIsDefault has no effect on them.
          field = k.lo < k.hi ? std::clamp(v, k.lo, k.hi) : v;
        } else {
          // Strings are read as they stand, with no range check.
          field = ini.ReadString(k.section, k.key, field);
        }
      },
      k.field);
}

void Write(const ViewerOptions& o, TIniFile& ini, const TKey& k) {
  std::visit(
      [&](auto member) {
        using T = std::remove_cvref_t<decltype(o.*member)>;
        const T& field = o.*member;
        if constexpr (std::is_same_v<T, bool>) ini.WriteBool(k.section, k.key, field);
        else if constexpr (std::is_same_v<T, int>) ini.WriteInteger(k.section, k.key, field);
        else if constexpr (std::is_same_v<T, double>) ini.WriteFloat(k.section, k.key, field);
        else ini.WriteString(k.section, k.key, field);
      },
      k.field);
}

template <size_t N>
void WriteBatch(const ViewerOptions& o, TIniFile& ini, const TKey (&keys)[N]) {
  TIniUpdate batch(ini);
  // If a string field holds a line break, WriteString throws at that key. The batch's destructor
  // still writes the keys queued before it, and the exception goes on to the caller.
  for (const auto& k : keys) Write(o, ini, k);
  // All keys go through one lock and one rewrite here. A failed write raises from this call.
  batch.Finish();
}

}  // namespace

void ViewerOptions::LoadOptions(const TIniFile& ini) {
  ViewerOptions defaults;
  defaults.TextColor = TextColor;
  for (const auto& k : kOptionKeys) {
    // Each field is reset to its default before reading, so a key missing from the file gives the
    // default rather than the value held before. ReadOptions skips this reset.
    std::visit([&](auto member) { this->*member = defaults.*member; }, k.field);
    Read(*this, ini, k);
  }
  // LoadOptions also reloads the background fields, resetting them the same way.
  LoadBackground(ini);
}

void ViewerOptions::ReadOptions(const TIniFile& ini) {
  // Missing keys keep the current values. Example: a field set to true whose key is absent from
  // the file stays true.
  for (const auto& k : kOptionKeys) Read(*this, ini, k);
}

void ViewerOptions::SaveOptions(TIniFile& ini) const { WriteBatch(*this, ini, kOptionKeys); }

void ViewerOptions::LoadBackground(const TIniFile& ini) {
  ViewerOptions defaults;
  // A missing "Text color" key keeps the TextColor the record already holds instead of the
  // built-in default.
  defaults.TextColor = TextColor;
  for (const auto& k : kBackgroundKeys) {
    std::visit([&](auto member) { this->*member = defaults.*member; }, k.field);
    Read(*this, ini, k);
  }
}

// Only the background keys are written, in one batch of their own.
void ViewerOptions::SaveBackground(TIniFile& ini) const { WriteBatch(*this, ini, kBackgroundKeys); }

}  // namespace app
