#include "exporters.h"

#include "pdfexport.h"
#include "rtfexport.h"
#include "xlsxexport.h"

namespace report {

const std::vector<ExportFormat> &exportFormats()
{
    static const std::vector<ExportFormat> formats{
        {QStringLiteral("Excel (XLSX)..."), QStringLiteral("Экспорт в Excel"), QStringLiteral("Книга Excel (*.xlsx)"),
         QStringLiteral(".xlsx"), &XlsxExporter::write},
        {QStringLiteral("RTF..."), QStringLiteral("Экспорт в RTF"), QStringLiteral("Документ RTF (*.rtf)"),
         QStringLiteral(".rtf"), &RtfExporter::write},
        {QStringLiteral("PDF..."), QStringLiteral("Экспорт в PDF"), QStringLiteral("Документ PDF (*.pdf)"),
         QStringLiteral(".pdf"), &PdfExporter::write},
    };
    return formats;
}

} // namespace report
