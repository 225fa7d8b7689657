#include "reportrun.h"

#include "datacon.h"
#include "main.h"
#include "reportdatasets.h"
#include "reportpreview.h"
#include "templatecolumns.h"

#include "dblookupcombobox.h"
#include "handler.h"

#include <QDir>
#include <QLocale>

void loadReportTemplate(TDM &dm, const TfrmMain &frmMain, const QString &name)
{
    dm.Report.loadFromFile(frmMain.programFolder() + QStringLiteral("reports") + QDir::separator() + name);
}

void leaveOutHiddenColumns(TDM &dm, const ShownRowsReportSource &source)
{
    for (const QString &field : source.hiddenFields())
        report::removeFieldColumn(dm.Report.reportTemplate(), source.userName(), field);
}

QString periodTitle(const QDate &start, const QDate &end)
{
    const QLocale locale;
    return QStringLiteral("Отчет за период с ") + locale.toString(start, QLocale::ShortFormat) +
           QStringLiteral(" по ") + locale.toString(end, QLocale::ShortFormat);
}

void showReport(TDM &dm, QWidget *owner)
{
    report::ShowReport(dm.Report, owner);
}

void chooseRowsOf(ui::DBLookupComboBox *box, data::DataSource &source, const QString &keyField,
                  const QString &listField)
{
    box->setKeyField(keyField);
    box->setListField(listField);
    box->setListSource(&source);
    QObject::connect(box, &QComboBox::activated, box, [box, &source, keyField] {
        ui::runGuarded([&] {
            data::Dataset &table = *source.dataset();
            const QVariant key = box->selectedKey();
            if (key.isNull() || !table.isOpen())
                return;
            const int field = table.fieldIndex(keyField);
            for (int row = 0; row < table.rowCount(); ++row)
                if (table.value(row, field) == key) {
                    table.setCurrentRow(row);
                    return;
                }
        });
    });
}
