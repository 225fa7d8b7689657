/*
 * Client card. Its edits are bound column by column to the clients source. "ОК" posts the pending
 * row through the shared dbforms step and closes unless the post asks to keep editing. The other
 * button cancels the pending row and closes.
 */
#include "edkl.h"
#include "ui_edkl.h"

#include "datacon.h"
#include "dbforms.h"
#include "handler.h"

TfrmEdklient::TfrmEdklient(TDM &dm, QWidget *parent)
    : ui::FixedDialog(parent),
      ui(std::make_unique<Ui::TfrmEdklient>()), DM(dm)
{
    ui->setupUi(this);
    setFixedSize(size());
    setModal(false);

    // Each pair binds one edit to one column of the clients table through DM.KlientsSource.
    const std::pair<ui::DBEdit *, const char *> fields[] = {
        {ui->dbedtid_kli, "id_kli"},           {ui->dbedtname_kli, "name_kli"}, {ui->dbedtadress_kli, "adress_kli"},
        {ui->dbedtkontakt_kli, "kontakt_kli"}, {ui->dbedttelefon, "telefon"},   {ui->dbedtkament_kli, "kament_kli"},
    };
    for (const auto &[edit, field] : fields) {
        edit->setDataSource(&DM.KlientsSource);
        edit->setDataField(QLatin1String(field));
    }

    ui::connectHandler(ui->btn1, &QToolButton::clicked, this, &TfrmEdklient::btn1Click);
    ui::connectHandler(ui->btn2, &QToolButton::clicked, this, &TfrmEdklient::btn2Click);
}

TfrmEdklient::~TfrmEdklient() = default;

void TfrmEdklient::btn1Click()
{
    if (postFromDialog(this, DM.TableKlients) != ui::PostOutcome::KeepEditing)
        close();
}

void TfrmEdklient::btn2Click()
{
    // Cancelling before closing means the row no longer stays pending for a later post.
    DM.TableKlients.cancel();
    close();
}
