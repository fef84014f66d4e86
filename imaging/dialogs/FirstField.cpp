// FocusFirstField: walks the tab chain of a dialog part for its first input.
#include "imaging/dialogs/FirstField.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

namespace ox {

namespace {

bool TakesFocus(const QWidget* w, const QWidget* within) {
  return w->isVisibleTo(within->window()) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
         within->isAncestorOf(w);
}

bool IsInput(const QWidget* w) {
  if (auto* edit = qobject_cast<const QLineEdit*>(w)) return !edit->isReadOnly();
  return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QCheckBox*>(w) ||
         qobject_cast<const QRadioButton*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
         qobject_cast<const QTextEdit*>(w) || qobject_cast<const QAbstractItemView*>(w);
}

}  // namespace

QWidget* FocusFirstField(QWidget* within) {
  if (!within) return nullptr;
  QWidget* fallback = nullptr;
  QWidget* chosen = nullptr;
  // The chain is circular over the whole window; one lap from `within` visits every child once.
  for (QWidget* w = within->nextInFocusChain(); w && w != within; w = w->nextInFocusChain()) {
    if (!TakesFocus(w, within)) continue;
    // A combo box's own edit is reached through the box.
    if (qobject_cast<QComboBox*>(w->parentWidget()) && qobject_cast<QLineEdit*>(w)) continue;
    if (IsInput(w)) {
      chosen = w;
      break;
    }
    if (!fallback) fallback = w;
  }
  if (!chosen) chosen = fallback;
  if (!chosen) return nullptr;
  chosen->setFocus(Qt::TabFocusReason);
  if (auto* edit = qobject_cast<QLineEdit*>(chosen)) edit->selectAll();
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(chosen)) spin->selectAll();
  return chosen;
}

}  // namespace ox
