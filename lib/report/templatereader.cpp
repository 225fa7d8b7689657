/*
 * Parses a template's XML into a ReportTemplate using QXmlStreamReader. The root must be
 * TfrxReport; each TfrxReportPage becomes a ReportPage, known band elements become ReportBands,
 * and memo, line and shape elements become ReportObjects, while any other element is skipped with
 * its whole subtree. `Reader` holds the stream and the file name. Its attribute helpers read the
 * current start element, so each element's attributes are read before its children are entered.
 * Missing attributes take defaults, while unparsable numbers and XML errors throw ReportError with
 * the file name and the current line.
 */
#include "templatereader.h"

#include "reporterror.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>

namespace report {

namespace {

// Built once on first use. A page child whose element name is not a key here is skipped whole.
const QHash<QString, BandKind> &bandKinds()
{
    static const QHash<QString, BandKind> kinds{
        {QStringLiteral("TfrxReportTitle"), BandKind::ReportTitle},
        {QStringLiteral("TfrxPageHeader"), BandKind::PageHeader},
        {QStringLiteral("TfrxHeader"), BandKind::Header},
        {QStringLiteral("TfrxMasterData"), BandKind::MasterData},
        {QStringLiteral("TfrxFooter"), BandKind::Footer},
        {QStringLiteral("TfrxReportSummary"), BandKind::ReportSummary},
        {QStringLiteral("TfrxPageFooter"), BandKind::PageFooter},
    };
    return kinds;
}

class Reader {
public:
    // The device is only referenced and must stay open while `read` runs.
    Reader(QIODevice &device, const QString &fileName) : xml_(&device), fileName_(fileName) {}

    ReportTemplate read()
    {
        ReportTemplate t;
        t.fileName = fileName_;
        // The first start element must be the root and be named TfrxReport.
        if (!xml_.readNextStartElement() || xml_.name() != QLatin1String("TfrxReport"))
            fail(QStringLiteral("это не шаблон отчета (нет элемента TfrxReport)"));
        while (xml_.readNextStartElement()) {
            if (xml_.name() == QLatin1String("TfrxReportPage"))
                t.pages.push_back(readPage());
            else
                xml_.skipCurrentElement();
        }
        // A parse error makes every `readNextStartElement` loop stop early. Checking here turns
        // malformed or truncated XML into an exception instead of a partial template.
        if (xml_.hasError())
            fail(xml_.errorString());
        return t;
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        // `lineNumber` is the reader's position when the fault is found, so the message points at
        // the offending element.
        throw ReportError(QStringLiteral("Шаблон отчета \"%1\" не прочитан (строка %2): %3")
                              .arg(fileName_)
                              .arg(xml_.lineNumber())
                              .arg(what));
    }

    // Returns an empty string when the attribute is absent; `has` tells absent apart from empty.
    QString attr(const char *name) const { return xml_.attributes().value(QLatin1String(name)).toString(); }
    bool has(const char *name) const { return xml_.attributes().hasAttribute(QLatin1String(name)); }

    // Numbers come with "." or "," as the separator, as the writer's locale had it.
    double number(const char *name, double fallback) const
    {
        // Only a missing attribute falls back. A present but empty or non-numeric value throws;
        // "12,5" reads as 12.5.
        if (!has(name))
            return fallback;
        QString text = attr(name).trimmed();
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("%1=\"%2\" не число").arg(QLatin1String(name), attr(name)));
        return v;
    }

    // Rounds to the nearest integer, so "2.6" gives 3.
    int integer(const char *name, int fallback) const { return int(std::lround(number(name, fallback))); }

    bool boolean(const char *name, bool fallback) const
    {
        if (!has(name))
            return fallback;
        // Any value other than "True" in any case, "1" included, reads as false.
        return attr(name).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    }

    // 0x00BBGGRR; the system's window text is black, "none" is transparent.
    QColor colour(const char *name, const QColor &fallback) const
    {
        if (!has(name))
            return fallback;
        // The value is parsed as a decimal number, and the low byte is red. For example 255 gives
        // (255,0,0) and 65280 gives (0,255,0).
        const qint64 v = qint64(number(name, 0));
        // This sentinel yields an invalid QColor. `readObject` turns that into black for font
        // colour but keeps it for the fill.
        if (v == 536870911)
            return QColor();
        // Every negative value maps to black.
        if (v < 0)
            return QColor(Qt::black);
        return QColor(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff));
    }

    ReportPage readPage()
    {
        ReportPage page;
        page.name = attr("Name");
        // Orientation is read first because the paper defaults swap width and height when it is
        // landscape.
        page.landscape = attr("Orientation") == QLatin1String("poLandscape");
        page.paperWidth = number("PaperWidth", page.landscape ? 297 : 210);
        page.paperHeight = number("PaperHeight", page.landscape ? 210 : 297);
        page.leftMargin = number("LeftMargin", 10);
        page.rightMargin = number("RightMargin", 10);
        page.topMargin = number("TopMargin", 10);
        page.bottomMargin = number("BottomMargin", 10);
        while (xml_.readNextStartElement()) {
            const auto kind = bandKinds().constFind(xml_.name().toString());
            if (kind == bandKinds().cend()) {
                xml_.skipCurrentElement();
                continue;
            }
            page.bands.push_back(readBand(*kind));
        }
        // Bands are reordered by their top edge. The stable sort keeps file order for bands with
        // equal tops.
        std::stable_sort(page.bands.begin(), page.bands.end(),
                         [](const ReportBand &a, const ReportBand &b) { return a.top < b.top; });
        return page;
    }

    ReportBand readBand(BandKind kind)
    {
        ReportBand band;
        band.kind = kind;
        band.name = attr("Name");
        band.left = number("Left", 0);
        band.top = number("Top", 0);
        band.height = number("Height", 0);
        band.stretched = boolean("Stretched", false);
        // A present DataSetName wins over DataSet even when it is empty.
        band.dataSetName = has("DataSetName") ? attr("DataSetName") : attr("DataSet");
        band.rowCount = integer("RowCount", 0);
        while (xml_.readNextStartElement()) {
            const auto name = xml_.name();
            if (name == QLatin1String("TfrxMemoView") || name == QLatin1String("TfrxSysMemoView"))
                band.objects.push_back(readObject(ObjectKind::Memo));
            else if (name == QLatin1String("TfrxLineView"))
                band.objects.push_back(readObject(ObjectKind::Line));
            else if (name == QLatin1String("TfrxShapeView"))
                band.objects.push_back(readObject(ObjectKind::Shape));
            else
                xml_.skipCurrentElement();
        }
        return band;
    }

    ReportObject readObject(ObjectKind kind)
    {
        ReportObject o;
        o.kind = kind;
        o.name = attr("Name");
        // All attributes are read here before `skipCurrentElement` below moves the reader past
        // this element.
        o.rect = QRectF(number("Left", 0), number("Top", 0), number("Width", 0), number("Height", 0));
        o.text = attr("Text");
        // CRLF is folded to LF, so later code can split lines on '\n' alone.
        o.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        o.font.name = has("Font.Name") ? attr("Font.Name") : o.font.name;
        // The height is taken as an absolute value; the default -13 gives 13 px.
        o.font.pixelSize = std::abs(number("Font.Height", -13));
        o.font.style = integer("Font.Style", 0);
        o.font.color = colour("Font.Color", Qt::black);
        // The colour sentinel in Font.Color would leave the text invisible, so it becomes black.
        if (!o.font.color.isValid())
            o.font.color = Qt::black;
        const QString h = attr("HAlign");
        // A missing or unknown value falls to Left; VAlign and StretchMode do the same with Top
        // and DontStretch.
        o.hAlign = h == QLatin1String("haCenter") ? HAlign::Center
                   : h == QLatin1String("haRight") ? HAlign::Right
                   : h == QLatin1String("haBlock") ? HAlign::Block
                                                   : HAlign::Left;
        const QString v = attr("VAlign");
        o.vAlign = v == QLatin1String("vaCenter") ? VAlign::Center
                   : v == QLatin1String("vaBottom") ? VAlign::Bottom
                                                    : VAlign::Top;
        o.wordWrap = boolean("WordWrap", true);
        o.gapX = number("GapX", 2);
        o.gapY = number("GapY", 1);
        const QString s = attr("StretchMode");
        o.stretch = s == QLatin1String("smActualHeight") ? StretchMode::ActualHeight
                    : s == QLatin1String("smMaxHeight")  ? StretchMode::MaxHeight
                                                         : StretchMode::DontStretch;
        // Only the low four bits of Frame.Typ are kept as sides.
        o.frame.sides = integer("Frame.Typ", 0) & 15;
        o.frame.width = number("Frame.Width", 1);
        o.frame.color = colour("Frame.Color", Qt::black);
        // With no Fill.BackColor the fill defaults to an invalid QColor, so no fill.
        o.fill = colour("Fill.BackColor", QColor());
        o.dataSetName = attr("DataSetName");
        o.dataField = attr("DataField");
        const QString k = attr("DisplayFormat.Kind");
        o.display.kind = k == QLatin1String("fkNumeric")    ? FormatKind::Numeric
                         : k == QLatin1String("fkDateTime") ? FormatKind::DateTime
                         : k == QLatin1String("fkText")     ? FormatKind::Text
                                                            : FormatKind::Default;
        o.display.format = attr("DisplayFormat.FormatStr");
        // A format string given without a kind is classed by its characters. "#,##0.00" contains
        // '#' or '0' and becomes Numeric; "dd.mm.yyyy" has none of %, # or 0 and becomes DateTime.
        if (o.display.kind == FormatKind::Default && !o.display.format.isEmpty())
            o.display.kind = o.display.format.contains(QRegularExpression(QStringLiteral("[%#0]")))
                                 ? FormatKind::Numeric
                                 : FormatKind::DateTime;
        // This skips the object's children and its end tag, so `readBand`'s next
        // `readNextStartElement` sees the next sibling.
        xml_.skipCurrentElement();
        return o;
    }

    QXmlStreamReader xml_;
    QString fileName_;
};

} // namespace

ReportTemplate readTemplate(QIODevice &device, const QString &fileName)
{
    return Reader(device, fileName).read();
}

ReportTemplate readTemplate(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Шаблон отчета \"%1\" не открыт: %2").arg(fileName, file.errorString()));
    return readTemplate(file, fileName);
}

} // namespace report
