/*
 * Polls for the active modal window on a 10 ms timer, which keeps firing inside the window's own
 * event loop. Each newly seen window takes the next answer from a queue, in the order they were
 * added, and that answer is called at every look until it returns true. The Answers functions
 * build the usual actions for that queue.
 */
#include "ModalWatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

bool mainWindowVisible()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("MainForm1") && w->isVisible())
            return true;
    }
    return false;
}

} // namespace

ModalWatcher::ModalWatcher(const QList<Action> &actions)
{
    for (const Action &action : actions)
        expectAction(action);
    connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
    m_timer.start(10);
}

void ModalWatcher::expectAction(const Action &action)
{
    // An action has no result, so it is wrapped to report true and runs once per window.
    m_answers.append([action](QWidget *modal) {
        action(modal);
        return true;
    });
}

void ModalWatcher::look()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
        // Forgetting the window makes the same widget count as new when it is shown again.
        m_current = nullptr;
        return;
    }
    // m_current is a QPointer and becomes null when its window is deleted, so a new window at the
    // same address is still noticed.
    if (modal != m_current) {
        m_current = modal;
        ++modalsSeen;
        // Recorded before any answer runs, because the answer may close the box.
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            boxes.append({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                          mainWindowVisible(), box->frameGeometry()});
        }
        if (m_answers.isEmpty()) {
            ++unexpected;
            QTest::keyClick(modal, Qt::Key_Escape);
            return;
        }
        m_pending = m_answers.takeFirst();
    }
    // Once an answer has returned true, later looks leave the window alone even if it is still
    // open.
    if (m_pending && m_pending(modal))
        m_pending = nullptr;
}

namespace Answers {

ModalWatcher::Action pressKey(Qt::Key key)
{
    return [key](QWidget *modal) { QTest::keyClick(modal, key); };
}

const ModalWatcher::Action PressEnter = pressKey(Qt::Key_Return);
const ModalWatcher::Action PressEscape = pressKey(Qt::Key_Escape);
const ModalWatcher::Action CloseBox = [](QWidget *modal) { modal->close(); };

ModalWatcher::Action click(QMessageBox::StandardButton button)
{
    // Without the wanted button, Escape is sent instead, so that a wrong window does not simply
    // stay open.
    return [button](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (QAbstractButton *b = box ? box->button(button) : nullptr)
            b->click();
        else
            QTest::keyClick(modal, Qt::Key_Escape);
    };
}

ModalWatcher::Action clickButton(const char *objectName)
{
    return [name = QString::fromLatin1(objectName)](QWidget *modal) {
        if (auto *b = modal->findChild<QPushButton *>(name))
            b->click();
        else
            QTest::keyClick(modal, Qt::Key_Escape);
    };
}

ModalWatcher::Action chooseFile(const QString &path)
{
    return [path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog) {
            QTest::keyClick(modal, Qt::Key_Escape);
            return;
        }
        const QFileInfo file(path);
        dialog->setDirectory(file.absolutePath());
        dialog->selectFile(file.fileName());
        // selectFile() leaves the name field alone while it has the focus,
        // as it may once the dialog is active: the name is then typed in.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (name && name->text() != file.fileName())
            name->setText(file.fileName());
        // accept() is protected in QFileDialog but public in QDialog; being virtual, the call
        // still runs the file dialog's version.
        static_cast<QDialog *>(dialog)->accept();
    };
}

} // namespace Answers
