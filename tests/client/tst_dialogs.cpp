#include "addwoks.h"
#include "clientfixture.h"
#include "datagrid.h"
#include "datetimeedit.h"
#include "dbmemo.h"
#include "diapaz.h"
#include "edkl.h"
#include "edw.h"
#include "messagebox.h"
#include "repdats.h"
#include "repklits.h"
#include "repsotr.h"
#include "testmain.h"
#include "testserver.h"
#include "users.h"
#include "worker.h"

#include "ui_addwoks.h"
#include "ui_edkl.h"
#include "ui_edw.h"
#include "ui_users.h"
#include "ui_worker.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QtTest>

using namespace testsupport;

namespace {

// The dialog's control that holds the focus: an editable box's line edit counts as the box.
QString focusedControl(QWidget *dialog, const QStringList &names)
{
    for (QWidget *w = QApplication::focusWidget(); w && w != dialog; w = w->parentWidget())
        if (names.contains(w->objectName()))
            return w->objectName();
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
}

struct DialogCase {
    QString name;
    QWidget *dialog;
    int page; // the card's page, -1 for dialogs without pages
    QStringList tabOrder;
};

// Every dialog with typed-in fields, open on a pending row, as the commands open them.
QList<DialogCase> openDialogs(ClientFixture &f)
{
    TDM &dm = *f.dm;
    f.frmMain->AddZayavka();
    auto *card = f.frmMain->findChild<TfrmZayavka *>();
    auto *shortForm = new TfrmAddWork(dm, f.frmMain.get());
    dm.TableKlients.append();
    auto *clientCard = new TfrmEdklient(dm, f.frmMain.get());
    dm.TableSotrud.edit();
    auto *employeeCard = new TfrmEdWork(dm, f.frmMain.get());
    return {
        {"request card, page Задание", card, 0,
         {"DBComboBox1", "DBDateTimeEditEh1", "DBLookupComboboxEh1", "DBMemo1"}},
        {"request card, page Результат", card, 1,
         {"DBMemo2", "DBLookupComboboxEh2", "DBDateTimeEditEh2", "DBComboBox2", "DBEdit1"}},
        {"short form", shortForm, -1, {"DBEdit1", "DBEdit2", "DBLookupComboBox1", "DBMemo1"}},
        {"client card", clientCard, -1,
         {"dbedtname_kli", "dbedtadress_kli", "dbedtkontakt_kli", "dbedttelefon", "dbedtkament_kli"}},
        {"employee card", employeeCard, -1, {"DBEdit1", "DBEdit2", "DBComboBox1"}},
    };
}

void showOn(const DialogCase &c)
{
    if (auto *pages = c.dialog->findChild<QTabWidget *>(); pages && c.page >= 0)
        pages->setCurrentIndex(c.page);
    c.dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(c.dialog));
    // The offscreen platform hands activation back to no one after the sign-in box.
    QApplication::setActiveWindow(c.dialog);
    QVERIFY(QTest::qWaitForWindowActive(c.dialog));
}

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void tabMovesThroughTheFieldsInOrder();
    void ctrlTabTypesATabInAMemo();
    void everyTextIsReadWhole();
    void userPanelAndBoxTitleAreWhole();
    void everyDatePickerTakesTypedDates();
};

void TestDialogs::init()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

// Tab goes from field to field in each dialog's order; memos let it through
// without keeping a tab character.
void TestDialogs::tabMovesThroughTheFieldsInOrder()
{
    ClientFixture f;
    f.signIn(kAdmin, kAdmin);
    for (const DialogCase &c : openDialogs(f)) {
        showOn(c);
        auto *first = c.dialog->findChild<QWidget *>(c.tabOrder.first());
        first->setFocus(Qt::TabFocusReason);
        QStringList visited{focusedControl(c.dialog, c.tabOrder)};
        for (int i = 1; i < c.tabOrder.size(); ++i) {
            QWidget *at = QApplication::focusWidget();
            if (auto *memo = qobject_cast<ui::DBMemo *>(at))
                typeText(memo, QStringLiteral("текст"));
            QTest::keyClick(at, Qt::Key_Tab);
            visited << focusedControl(c.dialog, c.tabOrder);
        }
        QVERIFY2(visited == c.tabOrder, qPrintable(c.name + ": " + visited.join(", ")));
        for (ui::DBMemo *memo : c.dialog->findChildren<ui::DBMemo *>())
            QVERIFY2(!memo->toPlainText().contains(QLatin1Char('\t')), qPrintable(c.name));
        c.dialog->hide();
    }
    for (const char *field : {"zaktext", "rezult"})
        QVERIFY(!f.dm->tarveskQuery.fieldText(QLatin1String(field)).contains(QLatin1Char('\t')));
}

void TestDialogs::ctrlTabTypesATabInAMemo()
{
    ClientFixture f;
    f.signIn(kAdmin, kAdmin);
    f.frmMain->AddZayavka();
    auto *card = f.frmMain->findChild<TfrmZayavka *>();
    ui::DBMemo *memo = card->form()->DBMemo1;
    memo->setFocus();
    typeText(memo, QStringLiteral("а"));
    QTest::keyClick(memo, Qt::Key_Tab, Qt::ControlModifier);
    typeText(memo, QStringLiteral("б"));
    QCOMPARE(f.dm->tarveskQuery.fieldText(QStringLiteral("zaktext")), QStringLiteral("а\tб"));
}

// Labels, role names and the register's filter cells show their whole text
// in the fonts this machine has.
void TestDialogs::everyTextIsReadWhole()
{
    ClientFixture f;
    f.signIn(kAdmin, kAdmin);
    for (const DialogCase &c : openDialogs(f)) {
        showOn(c);
        for (QLabel *label : c.dialog->findChildren<QLabel *>()) {
            if (!label->isVisible() || label->text().isEmpty() || label->metaObject() != &QLabel::staticMetaObject)
                continue;
            const QString what = c.name + ": " + label->text();
            QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()), qPrintable(what));
            for (QWidget *other : label->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (other != label && other->isVisible() && !qobject_cast<QLabel *>(other))
                    QVERIFY2(!label->geometry().intersects(other->geometry()), qPrintable(what + " / " + other->objectName()));
        }
        // A date picker shows its date and time whole (a line edit keeps 2 pixels each side).
        for (QDateTimeEdit *picker : c.dialog->findChildren<QDateTimeEdit *>()) {
            auto *edit = picker->findChild<QLineEdit *>();
            if (picker->isVisible())
                QVERIFY2(edit->width() >= edit->fontMetrics().horizontalAdvance(QStringLiteral("31.12.2026 23:59")) + 4,
                         qPrintable(c.name + ": " + picker->objectName()));
        }
        c.dialog->hide();
    }

    auto *employees = new TfrmUsers(*f.dm, f.frmMain.get());
    employees->show();
    QVERIFY(QTest::qWaitForWindowExposed(employees));
    ui::DataGrid *grid = employees->form()->DBGridEh1;
    const int roles = grid->columnIndexOfField(QStringLiteral("rull_sot"));
    for (const QString role : {"Администратор", "Пользователь", "Сотрудник"})
        QVERIFY2(grid->columnWidth(roles) >= grid->fontMetrics().horizontalAdvance(role) + 6, qPrintable(role));

    // Each filter cell of the register, at the window's designed size, holds a few typed characters.
    f.frmMain->showNormal();
    f.frmMain->resize(850, 566);
    QTRY_COMPARE(f.frmMain->width(), 850);
    ui::DataGrid *register_ = f.frmMain->DBGridEh1;
    for (int c = 0; c < register_->columnCount(); ++c) {
        QWidget *editor = register_->filterEditor(register_->column(c).field);
        if (!editor->isVisible())
            continue;
        auto *combo = qobject_cast<QComboBox *>(editor);
        QLineEdit *edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit *>(editor);
        QVERIFY2(edit->width() >= edit->fontMetrics().horizontalAdvance(QStringLiteral("12345")),
                 qPrintable(register_->column(c).title + ": " + QString::number(edit->width())));
    }
}

// A long full name widens its status panel; a short message still shows
// the whole application title beside the frame's buttons.
void TestDialogs::userPanelAndBoxTitleAreWhole()
{
    ClientFixture f;
    const QString name = QStringLiteral("Смирнов Игорь Валентинович");
    f.signIn(name, QStringLiteral("Сотрудник"));
    QLabel *panel = f.frmMain->statusPanel(1);
    QCOMPARE(panel->text(), QStringLiteral("Пользователь: ") + name);
    const QMargins margins = panel->contentsMargins();
    QTRY_VERIFY2(panel->width() >= panel->fontMetrics().horizontalAdvance(panel->text()) + margins.left() + margins.right(),
                 qPrintable(QString::number(panel->width())));
    QVERIFY(panel->width() >= 200); // as designed, at least
    QCOMPARE(f.frmMain->statusPanel(0)->width(), 150);

    auto box = ui::makeMessageBox({QMessageBox::Information, TfrmMain::applicationTitle, QStringLiteral("Готово."),
                                   QMessageBox::Ok, QMessageBox::Ok});
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    // A close box (46 pixels on Windows) on either side of a centred title.
    QVERIFY2(box->width() >= QFontMetrics(titleFont).horizontalAdvance(TfrmMain::applicationTitle) + 2 * 46,
             qPrintable(QString::number(box->width())));

    // A long message still wraps into the box's lines, read whole.
    auto longBox = ui::makeMessageBox({QMessageBox::Critical, TfrmMain::applicationTitle,
                                       QStringLiteral("Не удалось обновить заявки: ").repeated(6), QMessageBox::Ok,
                                       QMessageBox::Ok});
    longBox->show();
    QVERIFY(QTest::qWaitForWindowExposed(longBox.get()));
    auto *label = longBox->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label && label->wordWrap());
    QVERIFY(label->geometry().right() < longBox->width());
    QVERIFY(label->height() >= label->heightForWidth(label->width()));
}

// The card's, the range dialog's and the report dialogs' pickers are the
// shared picker that takes a date typed whole.
void TestDialogs::everyDatePickerTakesTypedDates()
{
    ClientFixture f;
    f.signIn(kAdmin, kAdmin);
    QList<QWidget *> windows;
    for (const DialogCase &c : openDialogs(f))
        if (!windows.contains(c.dialog))
            windows << c.dialog;
    TfrmUslov range(*f.frmMain);
    TfrmRepDat period(*f.frmMain);
    TfrmRepKlient client(*f.frmMain);
    TfrmRepSotru employee(*f.frmMain);
    windows << &range << &period << &client << &employee;
    int pickers = 0;
    for (QWidget *w : windows)
        for (QDateTimeEdit *picker : w->findChildren<QDateTimeEdit *>()) {
            QVERIFY2(qobject_cast<ui::DateTimeEdit *>(picker), qPrintable(picker->objectName()));
            ++pickers;
        }
    QCOMPARE(pickers, 2 * 5); // two in the card and in each dialog
}

TARVESK_TEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
