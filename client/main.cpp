#include "main.h"

#include "datacon.h"
#include "engine.h"
#include "handler.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>

std::pair<QDateTime, QDateTime> monthRange(const QDate &day)
{
    const QDate first(day.year(), day.month(), 1);
    const QDate last(day.year(), day.month(), day.daysInMonth());
    return {QDateTime(first, QTime(0, 0)), QDateTime(last, QTime(23, 59, 59, 999))};
}

TfrmMain::TfrmMain(const QDate &today, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(captionTemplate);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);
    resize(850, 566);
    buildToolBar();
    setCentralWidget(new QWidget(this));
    buildStatusBar();
    FormCreate(today);
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::FormCreate(const QDate &today)
{
    programFolder_ = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    std::tie(rangeStart_, rangeEnd_) = monthRange(today);
}

void TfrmMain::buildToolBar()
{
    auto *bar = addToolBar(QStringLiteral("ToolBar1"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(32, 32));
    bar->setMovable(false);
    auto add = [&](QAction *&action, const char *name, const QString &caption, bool enabled) {
        action = bar->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setEnabled(enabled);
        if (QWidget *w = bar->widgetForAction(action))
            w->setMinimumWidth(86);
    };
    add(ToolButton8, "ToolButton8", QStringLiteral("Подключится"), true);
    add(btnAddz, "btnAddz", QStringLiteral("Добавить"), false);
    add(btnEdZ, "btnEdZ", QStringLiteral("Изменить"), false);
    add(btnDelZ, "btnDelZ", QStringLiteral("Удалить"), false);
    add(btnDia, "btnDia", QStringLiteral("     Диапазон   "), false);
    add(btnRep, "btnRep", QStringLiteral("Отчеты"), false);
    add(btnPrint, "btnPrint", QStringLiteral("Печать"), false);
    add(ToolButton6, "ToolButton6", QStringLiteral("Выход"), true);
    ui::connectHandler(ToolButton8, &QAction::triggered, this, &TfrmMain::ToolButton8Click);
    ui::connectHandler(ToolButton6, &QAction::triggered, this, &TfrmMain::ToolButton6Click);
}

void TfrmMain::buildStatusBar()
{
    const int widths[3] = {150, 200, 50};
    const QString texts[3] = {QStringLiteral("Не подключен"), QStringLiteral("Пользователь"), QString()};
    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(texts[i], this);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panels_[i]->setFixedWidth(widths[i]);
        statusBar()->addWidget(panels_[i]);
    }
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setSizeGripEnabled(false);
}

void TfrmMain::setConnectionStatus(const QString &text)
{
    panels_[0]->setText(text);
}

void TfrmMain::ToolButton8Click()
{
    DM->ConnectToBase();
    if (DM->UniMySql.isOpen()) {
        panels_[1]->setText(QStringLiteral("Пользователь: ") + myUser.tname);
        for (QAction *a : {btnAddz, btnEdZ, btnDelZ, btnPrint, btnDia, btnRep})
            a->setEnabled(true);
    }
}

void TfrmMain::ToolButton6Click()
{
    QApplication::quit();
}
