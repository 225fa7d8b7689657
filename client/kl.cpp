/*
 * Clients list: a grid over the clients source with a fixed column layout and a footer that labels
 * and counts the rows. Add and edit create a new card on each click, give it the list's role gate,
 * put the clients table into append or edit mode and show the card. Delete asks first. Column
 * widths are fitted to the contents each time the program shows the window.
 */
#include "kl.h"
#include "ui_kl.h"

#include "datacon.h"
#include "dbforms.h"
#include "edkl.h"
#include "handler.h"
#include "rolegate.h"

#include <QShowEvent>

namespace {
QList<ui::GridColumn> clientColumns()
{
    auto column = [](const char *field, const char *title) {
        ui::GridColumn c;
        c.field = QLatin1String(field);
        c.title = QString::fromUtf8(title);
        return c;
    };
    QList<ui::GridColumn> columns{
        column("id_kli", "Код"),          column("name_kli", "Наименование"), column("adress_kli", "Адрес"),
        column("kontakt_kli", "Контакт"), column("telefon", "Телефон"),       column("kament_kli", "Коментарий"),
    };
    // The code column is held at 45 pixels. The name column's footer carries the caption and the
    // address column's footer carries the row count, so together they read as a label and its
    // number.
    columns[0].width = 45;
    columns[0].maxWidth = 45;
    columns[1].footer = ui::FooterKind::Text;
    columns[1].footerText = QStringLiteral("Клиентов");
    columns[2].footer = ui::FooterKind::RowCount;
    // The phone column may only vary between 50 and 80 pixels when the widths are fitted.
    columns[4].minWidth = 50;
    columns[4].maxWidth = 80;
    return columns;
}
} // namespace

TfrmKlients::TfrmKlients(TDM &dm, QWidget *parent)
    : ui::FixedDialog(parent),
      ui(std::make_unique<Ui::TfrmKlients>()), DM(dm)
{
    ui->setupUi(this);
    setFixedSize(size());
    setModal(false);

    ui->DBGridEh1->setColumns(clientColumns());
    ui->DBGridEh1->setDataSource(&DM.KlientsSource);
    ui->DBGridEh1->setKeyboardDelete(true);
    ui->DBGridEh1->setStretchColumns(false); // widths are fitted to the contents on show
    ui->DBGridEh1->setFooterColor(palette().color(QPalette::Window));

    ui::connectHandler(ui->btnAdd, &QToolButton::clicked, this, &TfrmKlients::btnAddClick);
    ui::connectHandler(ui->btnEd, &QToolButton::clicked, this, &TfrmKlients::btnEdClick);
    ui::connectHandler(ui->btnDe, &QToolButton::clicked, this, &TfrmKlients::btnDeClick);
}

TfrmKlients::~TfrmKlients() = default;

void TfrmKlients::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only shows the program itself makes refit the columns, not ones the window system sends. Any
    // error from FormShow goes through the guard instead of escaping the event.
    if (!event->spontaneous())
        ui::runGuarded([this] { FormShow(); });
}

// Clients added since the last show may be wider than the columns were.
void TfrmKlients::FormShow()
{
    ui->DBGridEh1->fitColumnsToContents();
}

void TfrmKlients::btnAddClick()
{
    // Each click makes a new card, parented to the list's parent widget.
    auto *card = new TfrmEdklient(DM, parentWidget());
    gateLike(card, this);
    // Append comes after the card is gated and before it shows, so the card opens on the new row.
    DM.TableKlients.append();
    card->show();
}

void TfrmKlients::btnEdClick()
{
    // When the grid's current row is hidden, nothing is edited.
    if (ui->DBGridEh1->currentRowHidden())
        return;
    auto *card = new TfrmEdklient(DM, parentWidget());
    gateLike(card, this);
    DM.TableKlients.edit();
    card->show();
}

void TfrmKlients::btnDeClick()
{
    // When the grid's current row is hidden, nothing is deleted either.
    if (ui->DBGridEh1->currentRowHidden())
        return;
    confirmAndDelete(DM.TableKlients);
}
