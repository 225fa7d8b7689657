#pragma once

#include "messagebox.h"

#include <QList>

namespace testsupport {

// Answers every message box while it lives and remembers what was asked.
class MessageRecorder {
public:
    explicit MessageRecorder(QMessageBox::StandardButton answer = QMessageBox::NoButton);
    ~MessageRecorder();

    // The button pressed from now on; NoButton presses the box's default.
    void setAnswer(QMessageBox::StandardButton answer) { answer_ = answer; }
    const QList<ui::MessageRequest> &messages() const { return messages_; }
    QStringList texts() const;
    void clear() { messages_.clear(); }

private:
    QList<ui::MessageRequest> messages_;
    QMessageBox::StandardButton answer_;
    ui::MessageHandler previous_;
};

} // namespace testsupport
