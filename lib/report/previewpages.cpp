/*
 * Shows a prepared report's pages stacked top to bottom in a scroll area, each centred, shadowed
 * and scaled by the zoom. relayout() turns page sizes and zoom into tops_ and the scroll ranges,
 * and must run after any change of report, zoom or viewport size, because pageRect(), goToPage()
 * and paintEvent() index tops_. Scrolling repaints and recomputes the current page, which is
 * announced through currentPageChanged.
 */
#include "previewpages.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace report {

PreviewPages::PreviewPages(QWidget *parent) : QAbstractScrollArea(parent)
{
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

void PreviewPages::setReport(const PreparedReport *report)
{
    report_ = report;
    // A PagePainter is built for each report; with null both are null and pageCount() is 0, so
    // painting and navigation return early.
    painter_ = report ? std::make_unique<PagePainter>(*report) : nullptr;
    painted_.clear();
    highlights_.clear();
    current_ = 0;
    relayout();
    verticalScrollBar()->setValue(0);
    emit currentPageChanged(0);
}

void PreviewPages::setZoom(double zoom)
{
    // Clamped to 10%–800%. The current page is read before relayout so goToPage() can bring it
    // back into view at the new scale.
    zoom = qBound(0.1, zoom, 8.0);
    if (qFuzzyCompare(zoom, zoom_))
        return;
    const int page = current_;
    zoom_ = zoom;
    relayout();
    goToPage(page);
    emit zoomChanged(zoom_);
}

double PreviewPages::fitWidthZoom() const
{
    if (!pageCount())
        return 1.0;
    // Uses the first page only: a 794 px page in an 818 px viewport gives (818 − 24) / 794 = 1.0.
    return (viewport()->width() - 2.0 * gap) / report_->pages.front().size.width();
}

double PreviewPages::wholePageZoom() const
{
    if (!pageCount())
        return 1.0;
    const QSizeF s = report_->pages.front().size;
    return qMin((viewport()->width() - 2.0 * gap) / s.width(), (viewport()->height() - 2.0 * gap) / s.height());
}

QRect PreviewPages::pageRect(int page) const
{
    const QSizeF s = report_->pages[size_t(page)].size * zoom_;
    // The content is at least as wide as the viewport, so a narrower page is centred: a 794 px
    // page in a 1000 px viewport starts at x = 103.
    const int contentWidth = qMax(viewport()->width(), int(s.width()) + 2 * gap);
    return QRect(int((contentWidth - s.width()) / 2), tops_[size_t(page)], int(s.width()), int(s.height()));
}

void PreviewPages::relayout()
{
    tops_.clear();
    int y = gap, width = 0;
    for (int p = 0; p < pageCount(); ++p) {
        tops_.push_back(y);
        const QSizeF s = report_->pages[size_t(p)].size * zoom_;
        y += int(s.height()) + gap;
        width = qMax(width, int(s.width()) + 2 * gap);
    }
    // Two 1123 px pages at zoom 1 give tops 12 and 1147 and y = 2282, so a 700 px viewport scrolls
    // over 0–1582.
    verticalScrollBar()->setRange(0, qMax(0, y - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setRange(0, qMax(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    viewport()->update();
}

void PreviewPages::goToPage(int page)
{
    if (!pageCount())
        return;
    page = qBound(0, page, pageCount() - 1);
    // Leaves the gap above the page visible. Scrolling may already change current_ through
    // scrollContentsBy(); the check below then signals only if it still differs.
    verticalScrollBar()->setValue(tops_[size_t(page)] - gap);
    if (current_ != page) {
        current_ = page;
        emit currentPageChanged(page);
    }
}

void PreviewPages::setHighlights(QHash<int, QSet<int>> hits)
{
    highlights_ = std::move(hits);
    viewport()->update();
}

void PreviewPages::paintEvent(QPaintEvent *event)
{
    if (!pageCount())
        return;
    QPainter p(viewport());
    const QPoint offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const QRect exposed = event->rect();
    for (int page = 0; page < pageCount(); ++page) {
        const QRect r = pageRect(page).translated(offset);
        // Pages run top to bottom, so those above the exposed area are skipped and the loop stops
        // at the first one below it.
        if (r.bottom() < exposed.top())
            continue;
        if (r.top() > exposed.bottom())
            break;
        p.fillRect(r.translated(3, 3), QColor(0, 0, 0, 80));
        p.fillRect(r, Qt::white);
        p.save();
        p.setClipRect(r);
        p.translate(r.topLeft());
        p.scale(zoom_, zoom_);
        painter_->paint(p, page, highlights_.value(page));
        p.restore();
        painted_.insert(page);
    }
}

void PreviewPages::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void PreviewPages::scrollContentsBy(int, int)
{
    viewport()->update();
    updateCurrentPage();
}

void PreviewPages::updateCurrentPage()
{
    // The page that holds the upper third of the view.
    const int y = verticalScrollBar()->value() + viewport()->height() / 3;
    // Takes the last page whose top is at or above the line: scroll 1000 in a 600 px view puts it
    // at 1200, the second of tops 12, 1147, 2282.
    int page = 0;
    for (int p = 0; p < pageCount(); ++p)
        if (tops_[size_t(p)] <= y)
            page = p;
    if (page != current_) {
        current_ = page;
        emit currentPageChanged(page);
    }
}

void PreviewPages::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // One notch is 120 units and multiplies the zoom by 1.1, so two notches give 1.21; smaller
        // deltas give no step but are still consumed.
        const int steps = event->angleDelta().y() / 120;
        if (steps)
            setZoom(zoom_ * std::pow(1.1, steps));
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void PreviewPages::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageUp: goToPage(current_ - 1); break;
    case Qt::Key_PageDown: goToPage(current_ + 1); break;
    case Qt::Key_Home: goToPage(0); break;
    case Qt::Key_End: goToPage(pageCount() - 1); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
}

} // namespace report
