#include "users.h"
#include "ui_users.h"

#include "datacon.h"
#include "dbforms.h"
#include "edw.h"
#include "handler.h"
#include "rolegate.h"

namespace {
// The role column is never narrower than a role name in the grid's font.
QList<ui::GridColumn> employeeColumns(const QFontMetrics &metrics)
{
    auto column = [](const char *field, const char *title, int width) {
        ui::GridColumn c;
        c.field = QLatin1String(field);
        c.title = QString::fromUtf8(title);
        c.width = width;
        return c;
    };
    QList<ui::GridColumn> columns{column("id_sot", "№", 102), column("name_sot", "ФИО", 138),
                                  column("rull_sot", "Права", -1)};
    columns[0].stretch = false; // the others share what it leaves
    int widest = metrics.horizontalAdvance(columns[2].title);
    for (const char *role : {"Администратор", "Сотрудник", "Пользователь"})
        widest = qMax(widest, metrics.horizontalAdvance(QString::fromUtf8(role)));
    columns[2].width = columns[2].minWidth = widest + 12;
    return columns;
}
} // namespace

TfrmUsers::TfrmUsers(TDM &dm, QWidget *parent)
    : ui::FixedDialog(parent),
      ui(std::make_unique<Ui::TfrmUsers>()), DM(dm)
{
    ui->setupUi(this);
    setFixedSize(size());
    setModal(false);

    ui->DBGridEh1->setColumns(employeeColumns(ui->DBGridEh1->fontMetrics()));
    ui->DBGridEh1->setDataSource(&DM.SotrudSource);
    ui->DBGridEh1->setKeyboardDelete(true);

    ui::connectHandler(ui->btn1, &QToolButton::clicked, this, &TfrmUsers::btn1Click);
    ui::connectHandler(ui->ToolButton1, &QToolButton::clicked, this, &TfrmUsers::ToolButton1Click);
    ui::connectHandler(ui->btn2, &QToolButton::clicked, this, &TfrmUsers::btn2Click);
}

TfrmUsers::~TfrmUsers() = default;

void TfrmUsers::btn1Click()
{
    auto *card = new TfrmEdWork(DM, parentWidget());
    gateLike(card, this);
    DM.TableSotrud.append();
    card->show();
}

void TfrmUsers::ToolButton1Click()
{
    if (ui->DBGridEh1->currentRowHidden())
        return;
    auto *card = new TfrmEdWork(DM, parentWidget());
    gateLike(card, this);
    DM.TableSotrud.edit();
    card->show();
}

void TfrmUsers::btn2Click()
{
    if (ui->DBGridEh1->currentRowHidden())
        return;
    confirmAndDelete(DM.TableSotrud);
}
