#include "about.h"
#include "ui_about.h"

#include "connection.h"
#include "desktop.h"
#include "handler.h"
#include "labelfit.h"
#include "versions.h"

#include <QMouseEvent>
#include <QShowEvent>

TfrmAbout::TfrmAbout(data::Connection &connection, QWidget *parent)
    : ui::FixedDialog(parent),
      ui(std::make_unique<Ui::TfrmAbout>()), UniMySql(connection)
{
    ui->setupUi(this);
    setFixedSize(size());
    setModal(false);
    ui::fitCaptionsToText(this);
    ui->Label4->installEventFilter(this);
    ui->Label8->installEventFilter(this);
    ui::connectHandler(ui->SpeedButton1, &QToolButton::clicked, this, &TfrmAbout::SpeedButton1Click);
}

TfrmAbout::~TfrmAbout() = default;

void TfrmAbout::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        ui::runGuarded([this] { FormShow(); });
}

// Both texts come from the connection as it was opened; nothing is asked of the server.
void TfrmAbout::FormShow()
{
    if (!UniMySql.isOpen())
        return;
    ui->Label9->setText(QStringLiteral("Версия клиента : ") + data::clientVersion(UniMySql));
    ui->Label10->setText(QStringLiteral("Версия сервера : ") + data::serverVersion(UniMySql));
}

// The two links are labels: a left click released over one opens it.
bool TfrmAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && (watched == ui->Label4 || watched == ui->Label8)) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        auto *label = static_cast<QWidget *>(watched);
        if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())) {
            ui::runGuarded([this, label] { label == ui->Label4 ? Label4Click() : Label8Click(); });
            return true;
        }
    }
    return ui::FixedDialog::eventFilter(watched, event);
}

void TfrmAbout::Label4Click()
{
    ui::openUrl(QUrl(QStringLiteral("mailto:") + ui->Label4->text()
                     + QStringLiteral("?subject=Программа%20Тарвеск%20сетевая&Body=Укажите%20версию%20программы:")));
}

void TfrmAbout::Label8Click()
{
    ui::openUrl(QUrl(QStringLiteral("http://") + ui->Label8->text() + QStringLiteral("/")));
}

void TfrmAbout::SpeedButton1Click()
{
    close();
}
