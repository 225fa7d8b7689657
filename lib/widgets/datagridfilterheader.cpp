/*
 * Builds a horizontal header whose sections are taller by filterHeight_: the upper part shows the
 * usual title plus a painted sort arrow, and the strip below holds one editor widget per logical
 * column. setEditors creates the editors, and updateEditors places them again after every resize,
 * move, count change, geometry change and show. Their text changes come out as filterChanged.
 * Presses in the editor strip are swallowed, while title clicks come out as titleClicked with the
 * Ctrl state. That state is captured in the mouse handlers before the base class emits
 * sectionClicked. List-column combos ask values_ for their items each time they open.
 */
#include "datagridfilterheader.h"

#include "typedtext.h"

#include <QComboBox>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleOptionComplex>
#include <QSignalBlocker>

namespace ui {

namespace {

// Filter cells are as narrow as their columns: the drop-down arrow takes a
// slim strip so the typed text keeps the room.
class FilterComboStyle : public QProxyStyle {
public:
    // Only combo boxes are changed. The arrow becomes a strip two thirds of a text line wide, at
    // least 9 pixels, flush right, and the edit field takes the width left of it less 3 pixels.
    // For example, a font height of 15 gives a 10-pixel arrow, so a 60-pixel cell leaves 47 pixels
    // for text.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget) const override
    {
        QRect r = QProxyStyle::subControlRect(control, option, sub, widget);
        if (control != CC_ComboBox)
            return r;
        const QRect full = option->rect;
        const int arrow = qMax(9, option->fontMetrics.height() * 2 / 3);
        if (sub == SC_ComboBoxArrow)
            return QRect(full.right() - arrow + 1, full.top() + 1, arrow - 1, full.height() - 2);
        if (sub == SC_ComboBoxEditField)
            return QRect(full.left() + 2, r.top(), full.width() - arrow - 3, r.height());
        return r;
    }
};

QStyle *filterComboStyle()
{
    // One style object, created on first use, is shared by all filter combos; setStyle does not
    // take ownership of it.
    static FilterComboStyle *style = new FilterComboStyle;
    return style;
}

// Refreshes its items each time it drops down, so the list follows the rows
// loaded at that moment.
class ValueCombo : public QComboBox {
public:
    ValueCombo(std::function<QStringList()> values, QWidget *parent)
        : QComboBox(parent), values_(std::move(values))
    {
        setEditable(true);
        // A filter holds what was typed: "б" must not become a listed "бета".
        keepTypedText(this);
        setStyle(filterComboStyle());
    }

    void showPopup() override
    {
        // Refilling right before the list opens means the list always reflects the values at that
        // moment.
        refresh();
        QComboBox::showPopup();
    }

private:
    void refresh()
    {
        if (!values_)
            return;
        // Signals are blocked while the items are replaced, so clearing and refilling report no
        // filter change. The current index becomes an exact case-sensitive match or -1, and the
        // typed text is then put back unchanged.
        const QString text = currentText();
        const QSignalBlocker blocker(this);
        clear();
        addItems(values_());
        setCurrentIndex(findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive));
        setEditText(text);
    }

    std::function<QStringList()> values_;
};

} // namespace

FilterHeader::FilterHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    setStretchLastSection(false);
    setSortIndicatorShown(false);
    // Throwaway widgets measure the taller of a line edit and an editable combo, so either kind of
    // editor fits the strip.
    QLineEdit probeEdit;
    QComboBox probeCombo;
    probeCombo.setEditable(true);
    filterHeight_ = qMax(probeEdit.sizeHint().height(), probeCombo.sizeHint().height());

    // Any change to section sizes, order, count or header geometry places the editors again.
    connect(this, &QHeaderView::sectionResized, this, &FilterHeader::updateEditors);
    connect(this, &QHeaderView::sectionMoved, this, &FilterHeader::updateEditors);
    connect(this, &QHeaderView::sectionCountChanged, this, &FilterHeader::updateEditors);
    connect(this, &QHeaderView::geometriesChanged, this, &FilterHeader::updateEditors);
    connect(this, &QHeaderView::sectionClicked, this, [this](int logical) {
        // clickModifiers_ was stored by the press or release handler just before the base class
        // emits sectionClicked, so it holds this click's modifiers.
        emit titleClicked(logical, clickModifiers_.testFlag(Qt::ControlModifier));
    });
}

void FilterHeader::setEditors(const QList<bool> &listColumns)
{
    // Editors are rebuilt from scratch, and the index in listColumns is the logical column each
    // one serves.
    for (QWidget *w : editors_)
        delete w;
    editors_.clear();
    for (int logical = 0; logical < listColumns.size(); ++logical) {
        QWidget *editor = nullptr;
        if (listColumns[logical]) {
            // logical is captured by value, so each combo asks the provider for its own column;
            // with no provider set, the list is empty.
            auto *combo = new ValueCombo([this, logical] { return values_ ? values_(logical) : QStringList(); }, this);
            // Typing reports exact as false, while picking an item from the list reports that
            // item's text with exact as true.
            connect(combo, &QComboBox::editTextChanged, this,
                    [this, logical](const QString &text) { emit filterChanged(logical, text, false); });
            connect(combo, &QComboBox::activated, this, [this, logical, combo](int index) {
                if (index >= 0)
                    emit filterChanged(logical, combo->itemText(index), true);
            });
            editor = combo;
        } else {
            auto *edit = new QLineEdit(this);
            connect(edit, &QLineEdit::textChanged, this,
                    [this, logical](const QString &text) { emit filterChanged(logical, text, false); });
            editor = edit;
        }
        editor->setObjectName(QStringLiteral("filter%1").arg(logical));
        // For a combo, the filter goes on its inner line edit, which receives the keys, so
        // eventFilter sees a QLineEdit for either kind of editor.
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            combo->lineEdit()->installEventFilter(this);
        else
            editor->installEventFilter(this);
        editors_.push_back(editor);
    }
    nameEditors();
    updateEditors();
}

void FilterHeader::setModel(QAbstractItemModel *model)
{
    // The old model's title-change signal is disconnected before switching, so it no longer
    // renames these editors.
    if (this->model())
        disconnect(this->model(), &QAbstractItemModel::headerDataChanged, this, &FilterHeader::nameEditors);
    QHeaderView::setModel(model);
    if (model)
        connect(model, &QAbstractItemModel::headerDataChanged, this, &FilterHeader::nameEditors);
}

// Each editor is read out as the filter of its column's title; the line
// edit inside a combo box as well, since it is what takes the typing.
void FilterHeader::nameEditors()
{
    for (size_t logical = 0; logical < editors_.size(); ++logical) {
        // The title is empty when there is no model; the accessible name is the fixed prefix
        // followed by the title.
        const QString title = model() ? model()->headerData(int(logical), Qt::Horizontal).toString() : QString();
        const QString name = QStringLiteral("Фильтр: ") + title;
        QWidget *w = editors_[logical];
        QList<QWidget *> named{w};
        if (auto *combo = qobject_cast<QComboBox *>(w))
            named << combo->lineEdit();
        // The setter is skipped when the name is already the same.
        for (QWidget *n : named)
            if (n->accessibleName() != name)
                n->setAccessibleName(name);
    }
}

// Esc empties a filter cell, in place of clear buttons the narrow cells have no room for.
bool FilterHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Esc on an empty field is not consumed and goes on to the base handling. Clearing emits
        // textChanged, which reports an empty filter.
        if (auto *edit = qobject_cast<QLineEdit *>(watched); edit && !edit->text().isEmpty()) {
            edit->clear();
            return true;
        }
    }
    return QHeaderView::eventFilter(watched, event);
}

QWidget *FilterHeader::editor(int logical) const
{
    // A negative or out-of-range column gives null.
    return logical >= 0 && size_t(logical) < editors_.size() ? editors_[size_t(logical)] : nullptr;
}

void FilterHeader::setEditorText(int logical, const QString &text)
{
    QWidget *w = editor(logical);
    // The blocker keeps setText and setEditText from emitting filterChanged. With a null editor,
    // both casts fail and nothing happens.
    const QSignalBlocker blocker(w);
    if (auto *combo = qobject_cast<QComboBox *>(w))
        combo->setEditText(text);
    else if (auto *edit = qobject_cast<QLineEdit *>(w))
        edit->setText(text);
}

void FilterHeader::setSortMarkers(const std::vector<Marker> &markers)
{
    markers_ = markers;
    // Markers are drawn by paintSection, so a repaint is all that is needed.
    viewport()->update();
}

void FilterHeader::updateEditors()
{
    // Editors occupy the bottom filterHeight_ pixels, the strip that sectionSizeFromContents adds.
    const int top = height() - filterHeight_;
    for (size_t logical = 0; logical < editors_.size(); ++logical) {
        QWidget *w = editors_[logical];
        // An editor whose column lies beyond the header's count, or is hidden, is hidden as well.
        if (int(logical) >= count() || isSectionHidden(int(logical))) {
            w->hide();
            continue;
        }
        // sectionViewportPosition accounts for scrolling and moved sections, so each editor stays
        // under its own title.
        w->setGeometry(sectionViewportPosition(int(logical)), top, sectionSize(int(logical)), filterHeight_);
        w->show();
    }
}

QSize FilterHeader::sectionSizeFromContents(int logical) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logical);
    // Every section is made taller by the strip, so the header is high enough for both titles and
    // editors.
    size.setHeight(size.height() + filterHeight_);
    return size;
}

void FilterHeader::paintSection(QPainter *painter, const QRect &rect, int logical) const
{
    // The base class paints only the title part. The painter is saved around that call so its pen
    // and font changes do not leak into the code below.
    const QRect title(rect.left(), rect.top(), rect.width(), rect.height() - filterHeight_);
    painter->save();
    QHeaderView::paintSection(painter, title, logical);
    painter->restore();
    // The strip is filled with the button brush, and the editors cover it over every shown column.
    painter->fillRect(QRect(rect.left(), title.bottom() + 1, rect.width(), filterHeight_), palette().button());
    drawMarker(painter, title, logical);
}

void FilterHeader::drawMarker(QPainter *painter, const QRect &title, int logical) const
{
    // key is this column's position among the markers, or -1 when it has none; if a column appears
    // twice, the last match wins.
    int key = -1;
    for (size_t i = 0; i < markers_.size(); ++i)
        if (markers_[i].logical == logical)
            key = int(i);
    if (key < 0)
        return;
    const bool ascending = markers_[size_t(key)].order == Qt::AscendingOrder;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const int w = 8, h = 5;
    int right = title.right() - 4;
    // For example, with three markers and this column second, "2" is drawn at the right edge and
    // the arrow moves left by the number's width plus 2.
    if (markers_.size() > 1) {
        // The key's place among several: a small number after the arrow.
        QFont small = font();
        small.setPointSizeF(small.pointSizeF() * 0.75);
        painter->setFont(small);
        const QString number = QString::number(key + 1);
        const int nw = QFontMetrics(small).horizontalAdvance(number);
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->drawText(QRect(right - nw, title.top(), nw, title.height()), Qt::AlignVCenter, number);
        right -= nw + 2;
    }
    const int cy = title.center().y();
    QPainterPath arrow;
    // Ascending draws a triangle with its base below and its point up, and descending the reverse;
    // each is 8 by 5 pixels, centred on the title's vertical middle.
    if (ascending) {
        arrow.moveTo(right - w, cy + h / 2.0);
        arrow.lineTo(right, cy + h / 2.0);
        arrow.lineTo(right - w / 2.0, cy - h / 2.0);
    } else {
        arrow.moveTo(right - w, cy - h / 2.0);
        arrow.lineTo(right, cy - h / 2.0);
        arrow.lineTo(right - w / 2.0, cy + h / 2.0);
    }
    arrow.closeSubpath();
    painter->fillPath(arrow, palette().color(QPalette::ButtonText));
    painter->restore();
}

void FilterHeader::mousePressEvent(QMouseEvent *event)
{
    // The strip under the titles belongs to the editors, not to sorting.
    if (event->position().y() >= height() - filterHeight_) {
        // Accepting without calling the base class keeps a press in the editor strip from sorting
        // or starting a section drag.
        event->accept();
        return;
    }
    // These are read by the sectionClicked lambda set up in the constructor.
    clickModifiers_ = event->modifiers();
    QHeaderView::mousePressEvent(event);
}

void FilterHeader::mouseReleaseEvent(QMouseEvent *event)
{
    clickModifiers_ = event->modifiers();
    QHeaderView::mouseReleaseEvent(event);
}

void FilterHeader::resizeEvent(QResizeEvent *event)
{
    QHeaderView::resizeEvent(event);
    updateEditors();
}

void FilterHeader::showEvent(QShowEvent *event)
{
    QHeaderView::showEvent(event);
    updateEditors();
}

} // namespace ui
