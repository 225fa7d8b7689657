#pragma once

#include "pagepainter.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QSet>
#include <memory>

namespace report {

// The pages of a prepared report one under another. Only the pages that
// scroll into view are painted.
class PreviewPages : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PreviewPages(QWidget *parent = nullptr);

    void setReport(const PreparedReport *report);
    const PreparedReport *report() const { return report_; }

    // 1.0 shows a page at its real size on a 96 dpi screen.
    void setZoom(double zoom);
    double zoom() const { return zoom_; }
    double fitWidthZoom() const;
    double wholePageZoom() const;

    int pageCount() const { return report_ ? int(report_->pages.size()) : 0; }
    int currentPage() const { return current_; }
    void goToPage(int page);

    // Find hits: items of a page drawn with a marker.
    void setHighlights(QHash<int, QSet<int>> hits);

    // Pages painted since the report was set (what lazy painting saves).
    const QSet<int> &paintedPages() const { return painted_; }

signals:
    void currentPageChanged(int page);
    void zoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    static constexpr int gap = 12;
    QRect pageRect(int page) const; // in content coordinates
    void relayout();
    void updateCurrentPage();

    const PreparedReport *report_ = nullptr;
    std::unique_ptr<PagePainter> painter_;
    std::vector<int> tops_; // each page's top at the present zoom
    double zoom_ = 1.0;
    int current_ = 0;
    QHash<int, QSet<int>> highlights_;
    QSet<int> painted_;
};

} // namespace report
