// Renders the programs' windows to PNG files, so they can be looked at
// without a display:
//   snapshots OUTPUT_FOLDER [CLIENT_FOLDER]
// With a client folder (holding connect.ini) the client signs in as the first
// administrator and every window of the client is rendered over the data the
// database holds.
#include "../client/main.h"
#include "../installer/main.h"
#include "about.h"
#include "addwoks.h"
#include "application.h"
#include "datacon.h"
#include "datagrid.h"
#include "diapaz.h"
#include "edkl.h"
#include "edw.h"
#include "info.h"
#include "kl.h"
#include "messagebox.h"
#include "paymon.h"
#include "postprompt.h"
#include "prmtr.h"
#include "repdats.h"
#include "repklits.h"
#include "reportpreview.h"
#include "repsotr.h"
#include "ui_repdats.h"
#include "ui_repklits.h"
#include "ui_repsotr.h"
#include "ui_main.h"
#include "ui_paymon.h"
#include "ui_vxod.h"
#include "ui_worker.h"
#include "toolbarcustomizer.h"
#include "ui_diapaz.h"
#include "users.h"
#include "vxod.h"
#include "worker.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QMouseEvent>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

namespace {

// Set once in main before anything is rendered; every PNG this tool writes, including the login
// and range shots saved outside saveImage, lands in this folder.
QString outputFolder;

void saveImage(const QPixmap &image, const QString &name)
{
    // The name gets ".png" appended and is joined to the output folder, so "clients" becomes
    // OUTPUT_FOLDER/clients.png.
    image.save(QDir(outputFolder).filePath(name + QStringLiteral(".png")));
}

void save(QWidget &w, const QString &name)
{
    // Showing the widget and then handling pending events lets layout and resize run before the
    // grab; grabbing first could capture a window that has not been laid out yet.
    w.show();
    QCoreApplication::processEvents();
    saveImage(w.grab(), name);
}

// A message box under a title bar as window frames draw it: the title bold
// and centred between a close box on either side, cut with "…" when the box
// is too narrow for it.
void saveBox(QMessageBox &box, const QString &name)
{
    box.show();
    QCoreApplication::processEvents();
    const QPixmap body = box.grab();
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    // The bar is twice the bold title font's height, so a font 16 px high gives a 32 px bar above
    // the box.
    const int barHeight = metrics.height() * 2;
    // A strip this wide is kept free at each end, so a 400 px box leaves a title rectangle from 46
    // to 354, 308 px wide; a longer title is cut in the middle to fit.
    const int closeBox = 46;
    const qreal ratio = body.devicePixelRatio();
    // The canvas is sized in device pixels and then given the grab's ratio, so later drawing in
    // logical units lines up with the body on high-DPI screens; at ratio 2, a 400×200 box under a
    // 32 px bar gives 800×464 pixels.
    QPixmap shot(QSize(box.width(), box.height() + barHeight) * ratio);
    shot.setDevicePixelRatio(ratio);
    // The grey fill is the only title-bar background; the body drawn at barHeight covers
    // everything below the bar.
    shot.fill(QColor(222, 222, 222));
    QPainter p(&shot);
    p.setFont(font);
    const QRect title(closeBox, 0, box.width() - 2 * closeBox, barHeight);
    p.drawText(title, Qt::AlignCenter, metrics.elidedText(box.windowTitle(), Qt::ElideMiddle, title.width()));
    // Only the right-hand strip gets a "×"; the left strip stays blank and only keeps the title
    // centred over the whole width.
    p.drawText(QRect(box.width() - closeBox, 0, closeBox, barHeight), Qt::AlignCenter, QStringLiteral("×"));
    p.drawPixmap(0, barHeight, body);
    p.end();
    saveImage(shot, name);
}

// The window with a menu drawn over it where it would drop down.
void saveWithMenu(QWidget &window, QMenu *menu, QPoint at, const QString &name)
{
    QPixmap shot = window.grab();
    // The menu is never shown, so it has to be sized and polished by hand before grab will draw it
    // as it would look when dropped down; at is in the window's coordinates.
    menu->adjustSize();
    menu->ensurePolished();
    const QPixmap menuShot = menu->grab();
    QPainter p(&shot);
    p.drawPixmap(at, menuShot);
    p.end();
    saveImage(shot, name);
}

void renderInstaller()
{
    TfrmIB installer;
    // Sample log lines and a filled-in password make the installer look as it does after a
    // finished run.
    installer.form()->memLog->appendPlainText(QStringLiteral("Подключение к серверу"));
    installer.form()->memLog->appendPlainText(QStringLiteral("Успешное подключение"));
    installer.form()->memLog->appendPlainText(QStringLiteral("База успешно создана"));
    installer.form()->edtPas->setText(QStringLiteral("secret"));
    save(installer, QStringLiteral("ostrivel"));
}

void signInWhenAsked()
{
    // The timer re-arms itself every 50 ms until a login dialog is the active modal widget, which
    // is why renderClient arms it just before ToolButton8Click; if no such dialog ever comes up,
    // the polling never stops.
    QTimer::singleShot(50, [] {
        auto *login = qobject_cast<TfrmLogin *>(QApplication::activeModalWidget());
        if (!login) {
            signInWhenAsked();
            return;
        }
        // findText gives -1 when no entry has that text, and setting index -1 leaves the combo box
        // with no selection.
        login->form()->logBox->setCurrentIndex(login->form()->logBox->findText(QStringLiteral("Администратор")));
        login->form()->logPas->setText(QStringLiteral("735"));
        // The login shot is saved here, before SpeedButton1Click signs in and the dialog goes
        // away.
        login->grab().save(QDir(outputFolder).filePath(QStringLiteral("login.png")));
        login->SpeedButton1Click();
    });
}

void renderRangeWhenAsked()
{
    QTimer::singleShot(50, [] {
        // Same polling as signInWhenAsked; closing the range dialog after the shot lets
        // btnDiaClick in renderClient carry on.
        auto *range = qobject_cast<TfrmUslov *>(QApplication::activeModalWidget());
        if (!range) {
            renderRangeWhenAsked();
            return;
        }
        range->grab().save(QDir(outputFolder).filePath(QStringLiteral("range.png")));
        range->close();
    });
}

// A dialog with the calendar of one of its pickers dropped down beneath it.
void saveWithCalendar(QWidget &dialog, QDateTimeEdit *picker, const QString &name)
{
    dialog.show();
    QCoreApplication::processEvents();
    // The point 4 px in from the right edge at mid-height is where the date edit's drop-down arrow
    // sits; a synthetic press there opens its calendar popup.
    const QPoint arrow(picker->width() - 4, picker->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, arrow, picker->mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(picker, &press);
    QCoreApplication::processEvents();
    // The calendar's top-level window is the popup frame around it, which is what has to be
    // grabbed.
    QWidget *popup = picker->calendarWidget()->window();
    const QPixmap dialogShot = dialog.grab();
    const QPixmap popupShot = popup->grab();
    // The popup is placed at the picker's bottom-left corner, translated into the dialog's
    // coordinates.
    const QPoint at = picker->mapTo(&dialog, QPoint(0, picker->height()));
    const qreal ratio = dialogShot.devicePixelRatio();
    // The canvas grows to hold a popup that reaches past the dialog: a 300×200 dialog with the
    // popup at (20,180) and 250×180 in size needs 300×360.
    const QSize size(std::max(dialog.width(), at.x() + popup->width()), std::max(dialog.height(), at.y() + popup->height()));
    QPixmap shot(size * ratio);
    shot.setDevicePixelRatio(ratio);
    // White shows wherever the popup extends beyond the dialog's own area.
    shot.fill(Qt::white);
    QPainter p(&shot);
    p.drawPixmap(0, 0, dialogShot);
    p.drawPixmap(at, popupShot);
    p.end();
    // The popup is hidden again so it does not stay open into later shots.
    popup->hide();
    saveImage(shot, name);
}

// The report preview, once it is up, at 100 % and at the whole page; then closed.
void renderPreviewWhenShown(const QString &name)
{
    // The name is captured by value because the lambda runs after this function has returned.
    QTimer::singleShot(50, [name] {
        auto *preview = qobject_cast<report::ReportPreview *>(QApplication::activeModalWidget());
        if (!preview) {
            renderPreviewWhenShown(name);
            return;
        }
        // Un-maximising the preview and giving it a fixed size makes both shots the same size
        // whatever the screen is.
        preview->setWindowState(Qt::WindowNoState);
        preview->resize(1200, 800);
        QCoreApplication::processEvents();
        saveImage(preview->grab(), name);
        // The signal is emitted as if the user had picked whole-page zoom in the box; the second
        // shot gets the suffix "-page".
        emit preview->zoomBox->textActivated(QStringLiteral("Страница целиком"));
        QCoreApplication::processEvents();
        saveImage(preview->grab(), name + QStringLiteral("-page"));
        // Rejecting the preview ends its modal run, so the button call that opened it can return.
        preview->reject();
    });
}

// The three report dialogs and the printout, over the data signed in to.
void renderReports(TfrmMain &frmMain)
{
    // The templates beside the client this tool was built with.
    frmMain.setProgramFolder(QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../client")).absolutePath() +
                             QDir::separator());
    // Each report's start date is set to January 1 of the current year.
    const QDate first(QDate::currentDate().year(), 1, 1);
    frmMain.J1->trigger();
    // value(0) yields nullptr when triggering the action produced no such dialog, so that report
    // is skipped.
    if (auto *d = frmMain.findChildren<TfrmRepDat *>().value(0)) {
        save(*d, QStringLiteral("report-period-dialog"));
        d->form()->DateTime1->setDate(first);
        // The preview watcher has to be armed before SpeedButton1Click brings the preview up.
        renderPreviewWhenShown(QStringLiteral("report-period"));
        d->SpeedButton1Click();
    }
    frmMain.N29->trigger();
    if (auto *d = frmMain.findChildren<TfrmRepKlient *>().value(0)) {
        d->form()->DBLookupComboBox1->setCurrentIndex(1);
        // setCurrentIndex alone does not emit activated, so the signal is sent by hand to make the
        // dialog react as it would to a user's choice.
        emit d->form()->DBLookupComboBox1->activated(1);
        save(*d, QStringLiteral("report-client-dialog"));
        d->form()->DateT1->setDate(first);
        renderPreviewWhenShown(QStringLiteral("report-client"));
        d->SpeedButton1Click();
    }
    frmMain.N30->trigger();
    if (auto *d = frmMain.findChildren<TfrmRepSotru *>().value(0)) {
        d->form()->sotrBox->setCurrentIndex(1);
        emit d->form()->sotrBox->activated(1);
        save(*d, QStringLiteral("report-employee-dialog"));
        d->form()->DateT1->setDate(first);
        renderPreviewWhenShown(QStringLiteral("report-employee"));
        d->SpeedButton1Click();
    }
    // The register printout comes from the main window's print button, not from a report dialog.
    renderPreviewWhenShown(QStringLiteral("report-register"));
    frmMain.btnPrintClick();
}

void renderClient(const QString &clientFolder)
{
    ui::setApplicationTitle(TfrmMain::applicationTitle);
    TfrmMain frmMain;
    TDM dm(frmMain);
    frmMain.setDataModule(&dm);
    frmMain.resize(1100, 600);
    save(frmMain, QStringLiteral("main-start"));
    {
        const data::RowConflictError clash(
            data::RowConflictError::Kind::Changed,
            QStringLiteral("Запись изменена другим пользователем, ваши изменения не сохранены.\n"
                           "«Заявка»: сейчас «заменить кран», у вас «починить кран»"));
        // A made-up conflict between two edits of one request feeds the conflict question box.
        auto box = ui::makeMessageBox(ui::conflictQuestion(clash));
        saveBox(*box, QStringLiteral("conflict-question"));
        saveBox(*ui::makeMessageBox(ui::unsavedQuestion(QStringLiteral("заявка"))), QStringLiteral("unsaved-question"));
    }
    {
        // The box "Обновить" shows when it cannot read the register.
        ui::MessageRequest asked;
        // The handler is swapped out temporarily so the error box is captured instead of printed,
        // then restored, and the captured request is drawn like any other box.
        const auto previous = ui::setMessageHandler([&](const ui::MessageRequest &r) {
            asked = r;
            return QMessageBox::Ok;
        });
        data::showDefaultError(data::ServerError(
            QStringLiteral("Не удалось обновить заявки: Can't connect to server on '192.168.0.10' (111)")));
        ui::setMessageHandler(previous);
        saveBox(*ui::makeMessageBox(asked), QStringLiteral("refresh-failed"));
    }
    // A short message under the program's title.
    saveBox(*ui::makeMessageBox({QMessageBox::Information, ui::applicationTitle(), QStringLiteral("Готово."),
                                 QMessageBox::Ok, QMessageBox::Ok}),
            QStringLiteral("short-message"));
    {
        TfrmUslov range(frmMain);
        range.form()->startDT->setDate(QDate(2026, 11, 13));
        // The range dialog is saved with the calendar of its start date dropped down.
        saveWithCalendar(range, range.form()->startDT, QStringLiteral("range-calendar"));
    }
    TfrmAbout aboutAtStart(dm.UniMySql, &frmMain);
    save(aboutAtStart, QStringLiteral("about-start"));
    TfrmPay donate(&frmMain);
    donate.form()->RB1->setChecked(true);
    save(donate, QStringLiteral("donate"));
    // Without a client folder, only the screens that need no database are rendered.
    if (clientFolder.isEmpty())
        return;
    frmMain.setProgramFolder(QDir(clientFolder).absolutePath() + QDir::separator());
    TfrmParamtr parameters(frmMain.programFolder(), &frmMain);
    save(parameters, QStringLiteral("connection-parameters"));
    // Armed before ToolButton8Click so the login dialog it brings up is filled in and confirmed.
    signInWhenAsked();
    frmMain.ToolButton8Click();
    save(frmMain, QStringLiteral("main-signed-in"));
    {
        // The status bar as a long read of the register shows it.
        QWidget *panel = frmMain.loadPanel();
        if (auto *label = panel->findChild<QLabel *>())
            label->setText(QStringLiteral("Чтение заявок: %L1…").arg(412000));
        panel->show();
        save(frmMain, QStringLiteral("main-long-open"));
        panel->hide();
    }
    // The status bar while the server does not answer.
    dm.UniMySql.setServerAnswering(false);
    save(frmMain, QStringLiteral("main-server-silent"));
    dm.UniMySql.setServerAnswering(true);
    TfrmAbout about(dm.UniMySql, &frmMain);
    save(about, QStringLiteral("about-signed-in"));

    const int menuBarHeight = frmMain.menuBar()->height();
    auto menuAt = [&](QMenu *m) {
        // Menu-bar menus are drawn at the bottom-left of their title in the bar; the popup and
        // reports menus use fixed points below the bar instead.
        return frmMain.menuBar()->actionGeometry(m->menuAction()).bottomLeft();
    };
    saveWithMenu(frmMain, frmMain.menuZayv, menuAt(frmMain.menuZayv), QStringLiteral("main-menu-request"));
    saveWithMenu(frmMain, frmMain.N1, menuAt(frmMain.N1), QStringLiteral("main-menu-base"));
    saveWithMenu(frmMain, frmMain.workMenu, QPoint(300, menuBarHeight + 160), QStringLiteral("main-popup"));
    saveWithMenu(frmMain, frmMain.ReportMenu, QPoint(440, menuBarHeight + 60), QStringLiteral("main-reports"));
    {
        ui::ToolBarCustomizer customizer(frmMain.ToolBar1);
        save(customizer, QStringLiteral("toolbar-customize"));
    }

    frmMain.EditZayavka();
    if (auto *card = frmMain.findChild<TfrmZayavka *>()) {
        save(*card, QStringLiteral("card-task"));
        card->form()->PageControl1->setCurrentIndex(1);
        save(*card, QStringLiteral("card-result"));
        card->SpeedButton2Click();
        // Deferred deletions queued while the card was closing are carried out now, so the next
        // findChild calls do not pick up a card that is on its way out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    frmMain.AddWork();
    if (auto *form = frmMain.findChild<TfrmAddWork *>()) {
        save(*form, QStringLiteral("short-form"));
        form->btnnoClick();
    }
    renderRangeWhenAsked();
    frmMain.btnDiaClick();

    TfrmKlients clients(dm, &frmMain);
    save(clients, QStringLiteral("clients"));
    // The current client row is put into edit mode for the card's shot and cancelled afterwards,
    // so nothing is written back.
    dm.TableKlients.edit();
    TfrmEdklient client(dm, &frmMain);
    save(client, QStringLiteral("client-card"));
    dm.TableKlients.cancel();
    TfrmUsers users(dm, &frmMain);
    save(users, QStringLiteral("employees"));
    dm.TableSotrud.edit();
    TfrmEdWork employee(dm, &frmMain);
    save(employee, QStringLiteral("employee-card"));
    dm.TableSotrud.cancel();
    TfrmInfo info(dm, &frmMain);
    save(info, QStringLiteral("organization"));
    // The reports come last, because renderReports changes the program folder to the one holding
    // the templates.
    renderReports(frmMain);
}

} // namespace

int main(int argc, char *argv[])
{
    ui::Application app(argc, argv);
    app.loadRussianTranslations();
    // Nobody is there to close a box: print it instead.
    ui::setMessageHandler([](const ui::MessageRequest &r) {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return r.defaultButton == QMessageBox::NoButton ? QMessageBox::Ok : r.defaultButton;
    });
    // The output folder defaults to the current directory; mkpath also creates any missing parent
    // folders.
    outputFolder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(outputFolder);
    renderInstaller();
    renderClient(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
    return 0;
}
