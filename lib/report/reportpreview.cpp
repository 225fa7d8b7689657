/*
 * Runs the preview dialog: a toolbar, a hidden page list and a PreviewPages view over one shown
 * PreparedReport. shown_ points either at the report's own prepared pages or at opened_, a report
 * loaded from a file, and showReport() resets the view, search state, page box and outline for it.
 * Printing, saving, export and search all read shown_; page setup edits the template's pages and
 * prepares again. The view's page and zoom signals update the page box, outline and zoom box under
 * signal blockers so the updates do not loop back.
 */
#include "reportpreview.h"

#include "handler.h"
#include "pagepainter.h"
#include "exportdialog.h"
#include "previewpages.h"
#include "report.h"
#include "reporterror.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace report {

namespace {

const QString preparedFilter = QStringLiteral("Подготовленный отчет (*.trp)");
const QString pdfFilter = QStringLiteral("Документ PDF (*.pdf)");

QSizeF pageSizeMm(const PreparedPage &page) { return page.size / pxPerMm; }

} // namespace

void ShowReport(Report &report, QWidget *parent)
{
    // Preparing before the dialog exists lets a ReportError reach the caller with no window shown;
    // exec() then blocks until the preview closes.
    report.prepare();
    ReportPreview preview(report, parent);
    preview.setWindowState(Qt::WindowMaximized);
    preview.exec();
}

ReportPreview::ReportPreview(Report &report, QWidget *parent) : QDialog(parent), report_(report)
{
    setWindowTitle(QStringLiteral("Предварительный просмотр"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolBar = new QToolBar(this);
    layout->addWidget(toolBar);
    auto *splitter = new QSplitter(this);
    outline = new QListWidget(splitter);
    outline->setMaximumWidth(160);
    // Hidden until the Pages action is toggled; the stretch factor below gives the page view all
    // extra width.
    outline->hide();
    pages_ = new PreviewPages(splitter);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    buildToolBar();
    connect(pages_, &PreviewPages::currentPageChanged, this, &ReportPreview::pageChanged);
    // The blocker keeps the zoom box quiet while its text follows the view, e.g. zoom 1.21 shows
    // as 121 %.
    connect(pages_, &PreviewPages::zoomChanged, this, [this](double z) {
        QSignalBlocker block(zoomBox);
        zoomBox->setEditText(QStringLiteral("%1 %").arg(qRound(z * 100)));
    });
    connect(outline, &QListWidget::currentRowChanged, this, [this](int row) {
        // A cleared list reports row −1, which is ignored; a row equal to the current page needs
        // no scroll.
        if (row >= 0 && row != pages_->currentPage())
            pages_->goToPage(row);
    });
    resize(1000, 700);
    // Called last, because showReport() fills the page box, count label and outline and enables
    // page setup, all created in buildToolBar().
    showReport(&report_.prepared());
    pages_->setFocus();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::buildToolBar()
{
    QStyle *s = style();
    toolBar->setIconSize(QSize(24, 24));
    // Adds a toolbar action whose trigger calls the given member function inside ui::runGuarded;
    // some actions below replace the standard icon.
    auto add = [this](QStyle::StandardPixmap icon, const QString &text, auto handler) {
        QAction *a = toolBar->addAction(style()->standardIcon(icon), text);
        connect(a, &QAction::triggered, this, [this, handler] { ui::runGuarded([&] { (this->*handler)(); }); });
        return a;
    };
    actPrint = add(QStyle::SP_DialogSaveButton, QStringLiteral("Печать"), &ReportPreview::print);
    actPrint->setIcon(QIcon(QStringLiteral(":/report/icons/print.svg")));
    actPrint->setShortcut(QKeySequence::Print);
    actOpen = add(QStyle::SP_DialogOpenButton, QStringLiteral("Открыть"), &ReportPreview::open);
    actSave = add(QStyle::SP_DialogSaveButton, QStringLiteral("Сохранить"), &ReportPreview::save);

    auto *exportMenu = new QMenu(this);
    for (const ExportFormat &format : exportFormats()) {
        QAction *action = exportMenu->addAction(format.menuText);
        connect(action, &QAction::triggered, this, [this, &format] { ui::runGuarded([&] { exportWithOptions(format); }); });
        exportActions << action;
        // The PDF entry is recognised by its writer function, the same test exportPdf() uses.
        if (format.write == &PdfExporter::write)
            actExportPdf = action;
    }
    exportButton = new QToolButton(toolBar);
    exportButton->setText(QStringLiteral("Экспорт"));
    exportButton->setIcon(QIcon(QStringLiteral(":/report/icons/export.svg")));
    exportButton->setMenu(exportMenu);
    exportButton->setPopupMode(QToolButton::InstantPopup);
    exportButton->setToolTip(QStringLiteral("Экспорт"));
    toolBar->addWidget(exportButton);
    actQuickPdf = add(QStyle::SP_FileIcon, QStringLiteral("PDF"), &ReportPreview::quickPdf);
    actQuickPdf->setToolTip(QStringLiteral("Быстрый экспорт в PDF"));
    actQuickPdf->setIcon(QIcon(QStringLiteral(":/report/icons/pdf.svg")));
    toolBar->addSeparator();

    zoomBox = new QComboBox(toolBar);
    zoomBox->setEditable(true);
    // The first two entries are not percentages; applyZoomText() matches them by text and computes
    // a zoom from the viewport.
    zoomBox->addItems({QStringLiteral("По ширине"), QStringLiteral("Страница целиком"), QStringLiteral("25 %"),
                       QStringLiteral("50 %"), QStringLiteral("75 %"), QStringLiteral("100 %"),
                       QStringLiteral("150 %"), QStringLiteral("200 %")});
    zoomBox->setCurrentText(QStringLiteral("100 %"));
    zoomBox->setToolTip(QStringLiteral("Масштаб"));
    zoomBox->setMinimumContentsLength(14);
    connect(zoomBox, &QComboBox::textActivated, this, &ReportPreview::applyZoomText);
    toolBar->addWidget(zoomBox);

    findEdit = new QLineEdit(toolBar);
    findEdit->setPlaceholderText(QStringLiteral("Найти"));
    findEdit->setClearButtonEnabled(true);
    findEdit->setMaximumWidth(180);
    // Enter and Find Next search forward, Find Previous backward; a changed text starts a new
    // search in find().
    connect(findEdit, &QLineEdit::returnPressed, this, [this] { find(findEdit->text(), true); });
    toolBar->addWidget(findEdit);
    actFindPrevious = toolBar->addAction(s->standardIcon(QStyle::SP_ArrowUp), QStringLiteral("Найти предыдущее"));
    connect(actFindPrevious, &QAction::triggered, this, [this] { find(findEdit->text(), false); });
    actFindNext = toolBar->addAction(s->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("Найти далее"));
    actFindNext->setShortcut(QKeySequence::FindNext);
    connect(actFindNext, &QAction::triggered, this, [this] { find(findEdit->text(), true); });
    auto *findShortcut = new QAction(this);
    findShortcut->setShortcut(QKeySequence::Find);
    // A dialog-wide Find shortcut moves focus to the search field with its text selected.
    connect(findShortcut, &QAction::triggered, findEdit, [this] { findEdit->setFocus(); findEdit->selectAll(); });
    addAction(findShortcut);
    findStatus = new QLabel(toolBar);
    toolBar->addWidget(findStatus);
    toolBar->addSeparator();

    actOutline = toolBar->addAction(s->standardIcon(QStyle::SP_FileDialogListView), QStringLiteral("Страницы"));
    actOutline->setCheckable(true);
    connect(actOutline, &QAction::toggled, outline, &QWidget::setVisible);
    actPageSetup = add(QStyle::SP_FileDialogInfoView, QStringLiteral("Параметры страницы"), &ReportPreview::pageSetup);
    actEdit = toolBar->addAction(s->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("Редактировать"));
    actEdit->setEnabled(false); // no report designer ships with the program
    toolBar->addSeparator();

    actFirst = toolBar->addAction(s->standardIcon(QStyle::SP_MediaSkipBackward), QStringLiteral("Первая страница"));
    actPrevious = toolBar->addAction(s->standardIcon(QStyle::SP_MediaSeekBackward), QStringLiteral("Предыдущая страница"));
    pageBox = new QSpinBox(toolBar);
    pageBox->setToolTip(QStringLiteral("Страница"));
    toolBar->addWidget(pageBox);
    pageCountLabel = new QLabel(toolBar);
    toolBar->addWidget(pageCountLabel);
    actNext = toolBar->addAction(s->standardIcon(QStyle::SP_MediaSeekForward), QStringLiteral("Следующая страница"));
    actLast = toolBar->addAction(s->standardIcon(QStyle::SP_MediaSkipForward), QStringLiteral("Последняя страница"));
    connect(actFirst, &QAction::triggered, this, [this] { pages_->goToPage(0); });
    connect(actPrevious, &QAction::triggered, this, [this] { pages_->goToPage(pages_->currentPage() - 1); });
    connect(actNext, &QAction::triggered, this, [this] { pages_->goToPage(pages_->currentPage() + 1); });
    connect(actLast, &QAction::triggered, this, [this] { pages_->goToPage(pages_->pageCount() - 1); });
    // The box counts from 1, the view from 0; a value the view already shows is not sent back.
    connect(pageBox, &QSpinBox::valueChanged, this, [this](int page) {
        if (page - 1 != pages_->currentPage())
            pages_->goToPage(page - 1);
    });
}

void ReportPreview::showReport(const PreparedReport *report)
{
    shown_ = report;
    // A newly shown report drops the previous search, so the next find() collects its hits again.
    hits_.clear();
    hit_ = -1;
    findText_.clear();
    pages_->setReport(report);
    const int count = int(report->pages.size());
    {
        QSignalBlocker block(pageBox);
        // With no pages the box runs 0–0; signals are blocked so filling it does not scroll the
        // view.
        pageBox->setRange(count ? 1 : 0, count);
        pageBox->setValue(count ? 1 : 0);
    }
    pageCountLabel->setText(QStringLiteral(" из %1 ").arg(count));
    QSignalBlocker block(outline);
    outline->clear();
    for (int p = 1; p <= count; ++p)
        outline->addItem(QStringLiteral("Страница %1").arg(p));
    outline->setCurrentRow(0);
    // Page setup rewrites the template and prepares again, so it is offered only while the
    // report's own pages are shown, not a file opened here.
    actPageSetup->setEnabled(report == &report_.prepared());
}

void ReportPreview::applyZoomText(const QString &text)
{
    // Other text is read as a percentage: "75 %" or "75" gives 0.75; text that does not parse to a
    // positive number changes nothing.
    if (text == QStringLiteral("По ширине"))
        pages_->setZoom(pages_->fitWidthZoom());
    else if (text == QStringLiteral("Страница целиком"))
        pages_->setZoom(pages_->wholePageZoom());
    else if (const int percent = QString(text).remove(QLatin1Char('%')).trimmed().toInt(); percent > 0)
        pages_->setZoom(percent / 100.0);
}

void ReportPreview::pageChanged(int page)
{
    // Blocked so moving the box and outline to the view's page does not call goToPage() back.
    QSignalBlocker a(pageBox), b(outline);
    pageBox->setValue(page + 1);
    outline->setCurrentRow(page);
}

bool ReportPreview::find(const QString &text, bool forward)
{
    if (text.isEmpty())
        return false;
    // A new text collects every item on every page whose text contains it, ignoring case, in page
    // and item order, and marks them in the view; repeating the same text only steps through the
    // collected hits.
    if (text != findText_) {
        findText_ = text;
        hits_.clear();
        hit_ = -1;
        QHash<int, QSet<int>> marks;
        for (int p = 0; p < int(shown_->pages.size()); ++p) {
            const auto &items = shown_->pages[size_t(p)].items;
            for (int i = 0; i < int(items.size()); ++i)
                if (items[size_t(i)].text.contains(text, Qt::CaseInsensitive)) {
                    hits_.append({p, i});
                    marks[p].insert(i);
                }
        }
        pages_->setHighlights(marks);
    }
    if (hits_.isEmpty()) {
        findStatus->setText(QStringLiteral(" Не найдено "));
        return false;
    }
    // Steps wrap around: with three hits, forward from the third goes to the first, and backward
    // from −1 or the first goes to the third; the first forward search moves from −1 to 0.
    hit_ = forward ? (hit_ + 1) % int(hits_.size()) : (hit_ <= 0 ? int(hits_.size()) - 1 : hit_ - 1);
    findStatus->setText(QStringLiteral(" %1 из %2 ").arg(hit_ + 1).arg(hits_.size()));
    pages_->goToPage(hits_[hit_].page);
    return true;
}

QString ReportPreview::suggestedFileName(const QString &suffix) const
{
    QString name = shown_->title.isEmpty() ? QStringLiteral("Отчет") : shown_->title;
    // Characters Windows forbids in file names become underscores, so a title "Sales 1/2" suggests
    // "Sales 1_2.pdf" in the home folder.
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_"));
    return QDir::home().filePath(name + suffix);
}

void ReportPreview::print()
{
    // The paper takes the first page's size in millimetres; full-page mode puts the origin at the
    // paper's corner, where page geometry starts.
    QPrinter printer(QPrinter::HighResolution);
    const QSizeF size = pageSizeMm(shown_->pages.front());
    printer.setPageSize(QPageSize(size, QPageSize::Millimeter));
    printer.setFullPage(true);
    printer.setDocName(shown_->title);
    QPrintDialog dialog(&printer, this);
    // The dialog's range counts pages from 1; printTo() reads the choice back from the printer.
    dialog.setMinMax(1, int(shown_->pages.size()));
    if (dialog.exec() == QDialog::Accepted)
        printTo(printer);
}

void ReportPreview::printTo(QPrinter &printer)
{
    printer.setFullPage(true);
    // Indexes count from 0: a chosen range 2–5 on a three-page report prints indexes 1–2. Without
    // a page range every page is printed.
    int from = 0, to = int(shown_->pages.size()) - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = printer.fromPage() - 1;
        to = qMin(to, printer.toPage() - 1);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("Принтер не готов к печати"));
    PagePainter pagePainter(*shown_);
    const double scale = PagePainter::scaleFor(printer.resolution());
    for (int p = from; p <= to; ++p) {
        if (p > from)
            printer.newPage();
        // Reset per page so the resolution scale does not multiply; newPage() comes only between
        // pages.
        painter.resetTransform();
        painter.scale(scale, scale);
        pagePainter.paint(painter, p);
    }
    painter.end();
}

void ReportPreview::open()
{
    const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Открыть отчет"), QDir::homePath(), preparedFilter);
    if (!f.isEmpty())
        openPrepared(f);
}

void ReportPreview::openPrepared(const QString &fileName)
{
    // Loaded into a local first: a raised load error or a file with no pages leaves opened_ and
    // the shown report as they were.
    PreparedReport loaded;
    loaded.loadFromFile(fileName); // raises and leaves the shown report alone
    if (loaded.pages.empty())
        throw ReportError(QStringLiteral("В файле \"%1\" нет страниц").arg(fileName));
    opened_ = std::move(loaded);
    showReport(&opened_);
}

void ReportPreview::save()
{
    const QString f = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить отчет"), suggestedFileName(QStringLiteral(".trp")),
                                                   preparedFilter);
    if (!f.isEmpty())
        savePrepared(f);
}

void ReportPreview::savePrepared(const QString &fileName) const
{
    // Saves whichever report is shown, including one opened from a file.
    shown_->saveToFile(fileName);
}

bool ReportPreview::exportTo(const ExportFormat &format, const ExportOptions &options, bool openAfter)
{
    ExportOptions o = options;
    // The creator is always the application's display name, over whatever the options held.
    o.creator = QApplication::applicationDisplayName();
    // Range 0–0 shows a busy indicator until the writer reports a total; the dialog appears only
    // if the export runs past 500 ms.
    QProgressDialog progress(format.title + QStringLiteral("..."), QStringLiteral("Отмена"), 0, 0, this);
    progress.setWindowTitle(QStringLiteral("Экспорт"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // The callback returns false once Cancel has been pressed; done is the writer's result and
    // alone decides whether the file is opened.
    const bool done = format.write(*shown_, o, [&](int steps, int total) {
        progress.setMaximum(total);
        progress.setValue(steps);
        return !progress.wasCanceled();
    });
    progress.reset();
    if (done && openAfter)
        QDesktopServices::openUrl(QUrl::fromLocalFile(o.fileName));
    return done;
}

bool ReportPreview::exportPdf(const PdfOptions &options, bool openAfter)
{
    // The PDF format is found by its writer function; without one nothing is exported and false is
    // returned.
    for (const ExportFormat &format : exportFormats())
        if (format.write == &PdfExporter::write)
            return exportTo(format, options, openAfter);
    return false;
}

void ReportPreview::exportWithOptions(const ExportFormat &format)
{
    // The options dialog gets the page count and a suggested name with the format's suffix.
    ExportDialog dialog(int(shown_->pages.size()), suggestedFileName(format.suffix), this, format.title, format.filter);
    if (dialog.exec() == QDialog::Accepted)
        exportTo(format, dialog.options(), dialog.openAfterExport());
}

void ReportPreview::quickPdf()
{
    const QString f = QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт в PDF"), suggestedFileName(QStringLiteral(".pdf")),
                                                   pdfFilter);
    // Skips the options dialog and does not open the file afterwards.
    if (!f.isEmpty())
        exportPdf({f, {}, {}}, false);
}

void ReportPreview::pageSetup()
{
    if (report_.isEmpty() || report_.reportTemplate().pages.empty())
        return;
    const ReportPage &page = report_.reportTemplate().pages.front();
    QPrinter printer;
    // The template's paper sides are sorted into a portrait page size and the orientation comes
    // from the longer side, so 297 × 210 mm becomes a 210 × 297 size in landscape.
    printer.setPageLayout(QPageLayout(
        QPageSize(QSizeF(qMin(page.paperWidth, page.paperHeight), qMax(page.paperWidth, page.paperHeight)), QPageSize::Millimeter),
        page.paperWidth > page.paperHeight ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(page.leftMargin, page.topMargin, page.rightMargin, page.bottomMargin), QPageLayout::Millimeter));
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        applyPageLayout(printer.pageLayout());
}

void ReportPreview::applyPageLayout(const QPageLayout &layout)
{
    // Page sizes are portrait, so landscape swaps width and height back into the template's paper
    // size.
    const QSizeF portrait = layout.pageSize().size(QPageSize::Millimeter);
    const bool landscape = layout.orientation() == QPageLayout::Landscape;
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    // Margins must leave more than 10 mm each way: on 210 mm wide portrait paper, left plus right
    // of 200 mm or more is refused before anything changes.
    if (m.left() + m.right() >= (landscape ? portrait.height() : portrait.width()) - 10 ||
        m.top() + m.bottom() >= (landscape ? portrait.width() : portrait.height()) - 10)
        throw ReportError(QStringLiteral("Поля не оставляют места на странице"));
    // Every template page gets the same paper and margins. The old pages are copied so a failing
    // prepare can restore them, prepare again and show that result before the error is raised on.
    const std::vector<ReportPage> before = report_.reportTemplate().pages;
    for (ReportPage &page : report_.reportTemplate().pages) {
        page.landscape = landscape;
        page.paperWidth = landscape ? portrait.height() : portrait.width();
        page.paperHeight = landscape ? portrait.width() : portrait.height();
        page.leftMargin = m.left();
        page.rightMargin = m.right();
        page.topMargin = m.top();
        page.bottomMargin = m.bottom();
    }
    try {
        report_.prepare();
    } catch (const ReportError &) {
        report_.reportTemplate().pages = before; // the report as it was stays shown
        report_.prepare();
        showReport(&report_.prepared());
        throw;
    }
    showReport(&report_.prepared());
}

} // namespace report
