/*
 * Installs a message handler that records each request and answers with the set button, else the
 * box's default, else Ok. The destructor puts back the handler it replaced, so recorders must end
 * in the reverse order they began.
 */
#include "messagerecorder.h"

namespace testsupport {

MessageRecorder::MessageRecorder(QMessageBox::StandardButton answer) : answer_(answer)
{
    previous_ = ui::setMessageHandler([this](const ui::MessageRequest &r) {
        messages_ << r;
        if (answer_ != QMessageBox::NoButton)
            return answer_;
        return r.defaultButton != QMessageBox::NoButton ? r.defaultButton : QMessageBox::Ok;
    });
}

MessageRecorder::~MessageRecorder()
{
    ui::setMessageHandler(std::move(previous_));
}

QStringList MessageRecorder::texts() const
{
    QStringList t;
    for (const auto &m : messages_)
        t << m.text;
    return t;
}

} // namespace testsupport
