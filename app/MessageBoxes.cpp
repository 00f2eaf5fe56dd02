#include "MessageBoxes.h"

#include "Texts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

namespace MessageBoxes {

namespace {

class MessageBox : public QMessageBox
{
public:
    MessageBox(QMessageBox::Icon icon, const QString &title, const QString &text,
               QMessageBox::StandardButtons buttons)
        : QMessageBox(icon, title, text, buttons, QApplication::activeWindow())
    {
        // Paths and messages are shown as they are, never as markup.
        setTextFormat(Qt::PlainText);
    }

    bool closedByCloseBox() const { return m_closedByCloseBox; }

protected:
    void showEvent(QShowEvent *event) override
    {
        keepTitleWhole();
        QMessageBox::showEvent(event);
        centreOnScreen(this);
    }

    void closeEvent(QCloseEvent *event) override
    {
        // A button that was pressed closes the box too; only a close with no
        // button pressed comes from the title bar.
        if (!clickedButton())
            m_closedByCloseBox = true;
        QMessageBox::closeEvent(event);
    }

private:
    // A box sized to a short text would have its title cut ("Inf…ion"): it is
    // made at least as wide as the title needs beside the title bar's buttons.
    void keepTitleWhole()
    {
        auto *grid = qobject_cast<QGridLayout *>(layout());
        if (!grid || m_titleKept)
            return;
        m_titleKept = true;
        grid->addItem(new QSpacerItem(minimumWidthForTitle(windowTitle()), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }

    bool m_closedByCloseBox = false;
    bool m_titleKept = false;
};

Answer run(QMessageBox::Icon icon, const QString &title, const QString &text,
           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton enterButton,
           QMessageBox::StandardButton escapeButton)
{
    MessageBox box(icon, title, text, buttons);
    box.setDefaultButton(enterButton);
    box.setEscapeButton(escapeButton);
    box.exec();
    if (box.closedByCloseBox())
        return Answer::Cancel;
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Ok:
        return Answer::Ok;
    default:
        return Answer::Cancel;
    }
}

Answer runOk(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    return run(icon, title, text, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok);
}

const QScreen *screenOf(const QWidget *window)
{
    const QScreen *screen = window->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

// The window with its frame in the middle of the screen's free area.
void moveToCentre(QWidget *window, const QScreen &screen, const QMargins &frame)
{
    const QSize outer = window->size().grownBy(frame);
    const QRect area = screen.availableGeometry();
    window->move(area.x() + (area.width() - outer.width()) / 2,
                 area.y() + (area.height() - outer.height()) / 2);
}

} // namespace

int minimumWidthForTitle(const QString &title)
{
    // Title bars write in a bold face of about the application font, beside
    // an icon and up to three buttons.
    QFont font = QApplication::font();
    font.setBold(true);
    constexpr int TitleBarChrome = 160;
    return QFontMetrics(font).horizontalAdvance(title) + TitleBarChrome;
}

QString applicationTitle()
{
    return QGuiApplication::applicationDisplayName();
}

Answer showWarning(const QString &text)
{
    return runOk(QMessageBox::Warning, Texts::warningTitle(), text);
}

Answer showInformation(const QString &text)
{
    return runOk(QMessageBox::Information, Texts::informationTitle(), text);
}

Answer showConfirmation(const QString &text, Answer enter)
{
    return run(QMessageBox::Question, Texts::confirmationTitle(), text, QMessageBox::Yes | QMessageBox::No,
               enter == Answer::No ? QMessageBox::No : QMessageBox::Yes, QMessageBox::No);
}

Answer showPlain(const QString &text)
{
    return runOk(QMessageBox::NoIcon, applicationTitle(), text);
}

void showError(const QString &message)
{
    runOk(QMessageBox::Critical, applicationTitle(), withFullStop(message));
}

QString withFullStop(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void centreOnScreen(QWidget *window)
{
    const QScreen *screen = screenOf(window);
    if (!screen)
        return;
    QMargins frame;
    if (const QWindow *handle = window->windowHandle())
        frame = handle->frameMargins();
    moveToCentre(window, *screen, frame);
}

void fitOnScreen(QWidget *dialog)
{
    const QScreen *screen = screenOf(dialog);
    if (!screen)
        return;
    // Not shown yet: the frame is taken as the parent window's.
    QMargins frame;
    const QWidget *parent = dialog->parentWidget();
    if (const QWindow *handle = parent ? parent->window()->windowHandle() : dialog->windowHandle())
        frame = handle->frameMargins();
    dialog->ensurePolished();
    const QSize room = screen->availableGeometry().size().shrunkBy(frame);
    dialog->resize(dialog->sizeHint().expandedTo(dialog->minimumSizeHint()).boundedTo(room));
    moveToCentre(dialog, *screen, frame);
}

} // namespace MessageBoxes
