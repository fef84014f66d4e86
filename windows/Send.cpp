// TSendFrm: the fields of one message on a white form, and the hand-over to the mail service.
#include "windows/Send.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace app {

TSendFrm::TSendFrm(const TSendFrmSetup& setup)
    : TSmallDialog(setup.owner, "Send", kWidth, kHeight), setup_(setup) {
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  QFont font("Tahoma");
  font.setPointSize(8);
  setFont(font);
  constexpr int kLeft = 12, kFieldWidth = kWidth - 2 * kLeft;
  auto label = [this](const char* text, int y) { (new QLabel(text, this))->setGeometry(kLeft, y, kFieldWidth, 16); };
  label("To:", 10);
  SendToEdit = new QLineEdit(this);
  SendToEdit->setGeometry(kLeft, 28, kFieldWidth, 22);
  label("Subject:", 58);
  SubjectEdit = new QLineEdit("<no subject>", this);
  SubjectEdit->setGeometry(kLeft, 76, kFieldWidth, 22);
  label("Attachment:", 106);
  AttachmentEdit = new QLineEdit(this);
  AttachmentEdit->setGeometry(kLeft, 124, kFieldWidth, 22);
  AttachmentEdit->setReadOnly(true);
  label("Message body:", 154);
  MessageMemo = new QPlainTextEdit(this);
  MessageMemo->setGeometry(kLeft, 172, kFieldWidth, 180);
  MessageMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  MessageMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MessageMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The OK and Cancel pair is 81 + 9 + 81 = 171 pixels wide, so x = 469 − 12 − 171 = 286 keeps
  // Close 12 pixels from the right edge. Passing false leaves Send unwired, so it runs SendClick
  // instead of closing.
  AddOkCancel(kWidth - kLeft - 171, kHeight - 42, Send, Cancel, false);
  Send->setText("Send");
  Cancel->setText("Close");
  connect(Send, &QPushButton::clicked, this, [this] { SendClick(); });
  connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSendFrm::showEvent(QShowEvent* e) {
  // The field is refilled on every showing, so it follows the main window's current file. Without
  // a currentFile callback it is emptied, and no attachment goes.
  AttachmentEdit->setText(QString::fromStdString(setup_.currentFile ? setup_.currentFile() : std::string()));
  TSmallDialog::showEvent(e);
}

platform::TMailMessage TSendFrm::Message() const {
  platform::TMailMessage m;
  // Only the recipient is trimmed; the subject and body go exactly as typed.
  m.to = SendToEdit->text().trimmed().toStdString();
  m.subject = SubjectEdit->text().toStdString();
  m.body = MessageMemo->toPlainText().toStdString();
  // An empty attachment field adds no entry, so a message can go without one.
  if (const std::string file = AttachmentEdit->text().toStdString(); !file.empty()) m.attachments.push_back(file);
  return m;
}

void TSendFrm::SendClick() {
  platform::TMail* mail = setup_.services.mail;
  // A missing mail service and a refused send end the same way: the return comes before accept, so
  // the dialog stays open with its text.
  if (!mail || !mail->Send(Message())) {
    if (setup_.services.ui)
      setup_.services.ui->MessageBox("Error", "Error while trying to send email", platform::TMsgButtons::Ok,
                                     platform::TMsgKind::Error);
    return;
  }
  accept();
}

}  // namespace app
