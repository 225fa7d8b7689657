#pragma once

#include <QHeaderView>
#include <functional>
#include <vector>

namespace ui {

// Column titles with a filter editor under each: a line edit, or for list
// columns an editable combo box dropping down the column's values. The
// editors follow the sections on resize, move and scroll.
class FilterHeader : public QHeaderView {
    Q_OBJECT
public:
    struct Marker {
        int logical;
        Qt::SortOrder order;
    };

    explicit FilterHeader(QWidget *parent = nullptr);

    // One editor per column; true in listColumns makes a combo box.
    void setEditors(const QList<bool> &listColumns);
    QWidget *editor(int logical) const;
    // Shows text in the editor without reporting it back.
    void setEditorText(int logical, const QString &text);
    // Fills a list column's drop-down; called whenever it opens.
    void setValuesProvider(std::function<QStringList(int logical)> provider) { values_ = std::move(provider); }
    void setSortMarkers(const std::vector<Marker> &markers);
    int filterHeight() const { return filterHeight_; }
    void setModel(QAbstractItemModel *model) override;

public slots:
    void updateEditors();

signals:
    void filterChanged(int logical, const QString &text, bool exact);
    // A click on a title; addKey when Ctrl was held.
    void titleClicked(int logical, bool addKey);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    QSize sectionSizeFromContents(int logical) const override;
    void paintSection(QPainter *painter, const QRect &rect, int logical) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void nameEditors();
    void drawMarker(QPainter *painter, const QRect &title, int logical) const;

    std::vector<QWidget *> editors_;
    std::vector<Marker> markers_;
    std::function<QStringList(int)> values_;
    int filterHeight_ = 0;
    Qt::KeyboardModifiers clickModifiers_;
};

} // namespace ui
