#include "messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>

namespace ui {

namespace {
MessageHandler &handler()
{
    static MessageHandler h;
    return h;
}
} // namespace

MessageHandler setMessageHandler(MessageHandler h)
{
    MessageHandler old = std::move(handler());
    handler() = std::move(h);
    return old;
}

namespace {
QString &title()
{
    static QString t;
    return t;
}
} // namespace

void setApplicationTitle(const QString &t)
{
    title() = t;
}

QString applicationTitle()
{
    return title().isEmpty() ? QApplication::applicationName() : title();
}

QMessageBox::StandardButton showMessage(const MessageRequest &request)
{
    if (handler())
        return handler()(request);
    return static_cast<QMessageBox::StandardButton>(makeMessageBox(request)->exec());
}

namespace {

// The window frame draws the title beside its icon and buttons, often in
// bold; Qt leaves 50 pixels for all of that, so a short message cut the
// title ("Тарве…тевая"). The box is made wide enough for the whole title
// with room for the frame's buttons on both sides (some frames centre it).
void keepTitleWhole(QMessageBox &box)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    // A strut under the buttons: a longer text still widens and wraps the box as usual.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(metrics.horizontalAdvance(box.windowTitle()) + 10 * metrics.height(), 0),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

std::unique_ptr<QMessageBox> makeMessageBox(const MessageRequest &request)
{
    auto box = std::make_unique<QMessageBox>(request.icon, request.title, request.text, request.buttons,
                                             QApplication::activeWindow());
    if (request.defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(request.defaultButton);
    for (auto it = request.buttonTexts.begin(); it != request.buttonTexts.end(); ++it)
        if (QAbstractButton *b = box->button(it.key()))
            b->setText(it.value());
    keepTitleWhole(*box);
    return box;
}

void inform(const QString &text)
{
    showMessage({QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, QMessageBox::Ok});
}

void showErrorBox(const QString &text)
{
    showMessage({QMessageBox::Critical, applicationTitle(), text, QMessageBox::Ok, QMessageBox::Ok});
}

bool confirm(const QString &text)
{
    return showMessage({QMessageBox::Question, applicationTitle(), text,
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes})
        == QMessageBox::Yes;
}

} // namespace ui
