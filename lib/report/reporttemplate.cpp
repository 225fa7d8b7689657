/*
 * Looks up an object by name across every page, band and object in stored order, returning the
 * first match regardless of case.
 */
#include "reporttemplate.h"

namespace report {

ReportObject *ReportTemplate::findObject(const QString &name)
{
    for (ReportPage &page : pages)
        for (ReportBand &band : page.bands)
            for (ReportObject &object : band.objects)
                if (object.name.compare(name, Qt::CaseInsensitive) == 0)
                    return &object;
    return nullptr;
}

} // namespace report
