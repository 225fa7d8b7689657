/*
 * Holds the table of export formats, built once on the first call as a function-local static, so
 * the returned reference stays valid for the program's life. Each entry pairs its menu text,
 * dialog title, file filter and suffix with the writer that produces the file.
 */
#include "exporters.h"

#include "pdfexport.h"
#include "rtfexport.h"
#include "xlsexport.h"
#include "xlsxexport.h"

namespace report {

const std::vector<ExportFormat> &exportFormats()
{
    // The entries are listed in menu order: XLSX, RTF, PDF, XLS.
    static const std::vector<ExportFormat> formats{
        {QStringLiteral("Excel (XLSX)..."), QStringLiteral("Экспорт в Excel"), QStringLiteral("Книга Excel (*.xlsx)"),
         QStringLiteral(".xlsx"), &XlsxExporter::write},
        {QStringLiteral("RTF..."), QStringLiteral("Экспорт в RTF"), QStringLiteral("Документ RTF (*.rtf)"),
         QStringLiteral(".rtf"), &RtfExporter::write},
        {QStringLiteral("PDF..."), QStringLiteral("Экспорт в PDF"), QStringLiteral("Документ PDF (*.pdf)"),
         QStringLiteral(".pdf"), &PdfExporter::write},
        {QStringLiteral("Excel 97-2003 (XLS)..."), QStringLiteral("Экспорт в Excel 97-2003"),
         QStringLiteral("Книга Excel 97-2003 (*.xls)"), QStringLiteral(".xls"), &XlsExporter::write},
    };
    return formats;
}

} // namespace report
