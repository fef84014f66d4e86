// platform::mail: a message with attached files handed to the user's mail client to finish and send.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct TMailMessage {
  std::string to, subject, body;
  std::vector<std::string> attachments;
};

class TMail {
 public:
  virtual ~TMail() = default;
  // False when no mail client took the message.
  virtual bool Send(const TMailMessage& message) = 0;
};

class TMailDouble : public TMail {
 public:
  std::vector<TMailMessage> Sent;
  bool Result = true;
  bool Send(const TMailMessage& message) override {
    Sent.push_back(message);
    return Result;
  }
};

// xdg-email with --subject, --body and one --attach per file, the recipient last.
class TMailXdg : public TMail {
 public:
  bool Send(const TMailMessage& message) override;
  // The arguments xdg-email is given.
  static std::vector<std::string> Arguments(const TMailMessage& message);
};

}  // namespace platform
