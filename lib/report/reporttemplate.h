#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <vector>

namespace report {

enum class HAlign { Left, Center, Right, Block };
enum class VAlign { Top, Center, Bottom };
enum class StretchMode { DontStretch, ActualHeight, MaxHeight };
enum class ObjectKind { Memo, Line, Shape };
enum class FormatKind { Default, Text, Numeric, DateTime };

// Frame sides, as the template writes them.
enum FrameSide { FrameLeft = 1, FrameRight = 2, FrameTop = 4, FrameBottom = 8 };
// Font styles, as the template writes them.
enum FontStyleBit { FontBold = 1, FontItalic = 2, FontUnderline = 4, FontStrikeOut = 8 };

struct FontSpec {
    QString name = QStringLiteral("Arial");
    double pixelSize = 13; // em size in pixels at 96 dpi
    int style = 0;
    QColor color = Qt::black;
};

struct FrameSpec {
    int sides = 0;
    double width = 1; // pixels at 96 dpi
    QColor color = Qt::black;
};

struct DisplayFormat {
    FormatKind kind = FormatKind::Default;
    QString format;
};

// One object of a band; geometry in pixels at 96 dpi, relative to the band.
struct ReportObject {
    ObjectKind kind = ObjectKind::Memo;
    QString name;
    QRectF rect;
    QString text;
    bool literalText = false; // set by the program: never scanned for expressions
    FontSpec font;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    double gapX = 2;
    double gapY = 1;
    StretchMode stretch = StretchMode::DontStretch;
    FrameSpec frame;
    QColor fill; // invalid: transparent
    QString dataSetName;
    QString dataField;
    DisplayFormat display;

    // Replaces the whole text; the new text is shown as it is.
    void setText(const QString &value)
    {
        text = value;
        literalText = true;
    }
};

enum class BandKind { ReportTitle, PageHeader, Header, MasterData, Footer, ReportSummary, PageFooter };

struct ReportBand {
    BandKind kind = BandKind::MasterData;
    QString name;
    double left = 0;
    double top = 0; // orders the bands only
    double height = 0;
    bool stretched = false;
    QString dataSetName;
    int rowCount = 0; // master data: 0 means every row of the dataset
    std::vector<ReportObject> objects;
};

// Paper and margins in millimetres; paper already in its orientation.
struct ReportPage {
    QString name;
    double paperWidth = 210;
    double paperHeight = 297;
    bool landscape = false;
    double leftMargin = 10;
    double rightMargin = 10;
    double topMargin = 10;
    double bottomMargin = 10;
    std::vector<ReportBand> bands; // in the order of their Top
};

// A loaded template: pages, bands and objects, as the file gives them.
struct ReportTemplate {
    QString fileName;
    std::vector<ReportPage> pages;

    bool isEmpty() const { return pages.empty(); }
    // By name, without regard to case; nullptr when there is none.
    ReportObject *findObject(const QString &name);
};

// Millimetres and pixels at 96 dpi, the template's two units.
constexpr double pxPerMm = 96.0 / 25.4;
inline double mmToPx(double mm) { return mm * pxPerMm; }

} // namespace report
