// TSendFrm ("Send"): recipient, subject and message for the current file, handed to the mail client.
#pragma once

#include <functional>
#include <string>

#include "windows/SmallDialog.h"
#include "windows/WindowSetup.h"

class QLineEdit;
class QPlainTextEdit;

namespace app {

struct TSendFrmSetup : TWindowSetup {
  // The main window's current file, attached when the window is shown.
  std::function<std::string()> currentFile;
};

class TSendFrm : public TSmallDialog {
 public:
  explicit TSendFrm(const TSendFrmSetup& setup);

  static constexpr int kWidth = 469, kHeight = 405;

  QLineEdit* SendToEdit;
  QLineEdit* SubjectEdit;
  QLineEdit* AttachmentEdit;
  QPlainTextEdit* MessageMemo;
  QPushButton* Send;
  QPushButton* Cancel;

  // Hands the message to the mail client and closes with OK; when no client takes it, says so and stays
  // open with the message as typed.
  void SendClick();
  // The message the controls describe: the attachment only when there is a current file.
  platform::TMailMessage Message() const;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  TSendFrmSetup setup_;
};

}  // namespace app
