#include "diapaz.h"
#include "ui_diapaz.h"

#include "datacon.h"
#include "handler.h"
#include "main.h"

#include <QLocale>

TfrmUslov::TfrmUslov(TfrmMain &frmMain)
    : ui::FixedDialog(&frmMain, Qt::WindowStaysOnTopHint),
      ui(std::make_unique<Ui::TfrmUslov>()), frmMain_(frmMain)
{
    ui->setupUi(this);
    setFixedSize(size());
    const QString shortDate = QLocale().dateFormat(QLocale::ShortFormat);
    ui->startDT->setDisplayFormat(shortDate);
    ui->EndDT->setDisplayFormat(shortDate);
    ui::connectHandler(ui->SpeedButton1, &QToolButton::clicked, this, &TfrmUslov::SpeedButton1Click);
}

TfrmUslov::~TfrmUslov() = default;

void TfrmUslov::SpeedButton1Click()
{
    data::Query &register_ = frmMain_.dataModule()->tarveskQuery;
    // A request still pending in an open card is posted (or dropped when
    // untouched) first, so typed work is never thrown away by the reopen.
    register_.endPendingChange();
    register_.close();
    const QDateTime start(ui->startDT->date(), QTime(0, 0));
    const QDateTime end(ui->EndDT->date(), QTime(23, 59, 59, 999));
    frmMain_.setRange(start, end);
    register_.setParam(QStringLiteral("ds"), start);
    register_.setParam(QStringLiteral("de"), end);
    register_.open();
    accept();
}
