#include "info.h"
#include "ui_info.h"

#include "datacon.h"
#include "dbforms.h"
#include "handler.h"

TfrmInfo::TfrmInfo(TDM &dm, QWidget *parent)
    : ui::FixedDialog(parent),
      ui(std::make_unique<Ui::TfrmInfo>()), DM(dm)
{
    ui->setupUi(this);
    setFixedSize(size());
    setModal(false);

    const std::pair<ui::DBEdit *, const char *> fields[] = {
        {ui->dbedtnameorg, "nameorg"}, {ui->dbedtkontaktorg, "kontaktorg"}, {ui->dbedttelefon, "telefon"}};
    for (const auto &[edit, field] : fields) {
        edit->setDataSource(&DM.InfoSource);
        edit->setDataField(QLatin1String(field));
    }

    ui::connectHandler(ui->btn1, &QToolButton::clicked, this, &TfrmInfo::btn1Click);
}

TfrmInfo::~TfrmInfo() = default;

void TfrmInfo::btn1Click()
{
    data::Table &t = DM.TableInfo;
    // The field still being typed in counts too.
    writeControlsIntoRow(this);
    if (t.isEditing()) {
        // The table has no key: an untouched row must not go out as an
        // update (or an empty insert) and must not stay pending either.
        if (!t.modified())
            t.cancel();
        else if (ui::postResolvingConflicts(t) == ui::PostOutcome::KeepEditing)
            return;
    }
    close();
}
