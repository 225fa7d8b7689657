/*
 * Holds one template read from a file, lets callers set text objects and register datasets by user
 * name, and lays the template out into prepared pages with those datasets and the report's locale.
 */
#include "report.h"

#include "layout.h"
#include "reporterror.h"
#include "templatereader.h"

#include <QFileInfo>

namespace report {

bool Report::loadFromFile(const QString &path)
{
    // Clearing first means a missing file, or a read that raises, leaves no earlier template
    // behind.
    clear();
    fileName_ = path;
    if (!QFileInfo(path).isFile())
        return false;
    template_ = readTemplate(path);
    return true;
}

void Report::clear()
{
    template_ = ReportTemplate();
    prepared_.clear();
}

void Report::missingTemplate() const
{
    throw ReportError(QStringLiteral("Не найден файл шаблона отчета \"%1\"").arg(fileName_));
}

void Report::setText(const QString &objectName, const QString &text)
{
    if (isEmpty())
        missingTemplate();
    ReportObject *object = findObject(objectName);
    if (!object || object->kind != ObjectKind::Memo)
        throw ReportError(
            QStringLiteral("В шаблоне отчета \"%1\" нет текстового объекта \"%2\"").arg(fileName_, objectName));
    object->setText(text);
}

void Report::addDataset(ReportDataset *dataset)
{
    datasets_.push_back(dataset);
}

ReportDataset *Report::findDataset(const QString &userName) const
{
    for (ReportDataset *d : datasets_)
        if (d->userName().compare(userName, Qt::CaseInsensitive) == 0)
            return d;
    return nullptr;
}

void Report::prepare()
{
    prepared_.clear();
    if (isEmpty())
        missingTemplate();
    // Cleared before the check and the layout, so a raised error leaves no pages from an earlier
    // run; datasets are looked up by name as the layout asks.
    prepared_ = layoutReport(template_, [this](const QString &name) { return findDataset(name); }, locale());
}

} // namespace report
