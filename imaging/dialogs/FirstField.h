// FocusFirstField: puts the keyboard focus where a user of a freshly opened dialog types first.
#pragma once

class QWidget;

namespace ox {

// Gives the focus to the first visible, enabled input (edit, spin box, list, slider, check box) inside `within`
// in tab order, its text selected so that typing replaces it; falls back to the first widget that takes the
// focus. Returns the widget focused, or nullptr when there is none.
QWidget* FocusFirstField(QWidget* within);

}  // namespace ox
