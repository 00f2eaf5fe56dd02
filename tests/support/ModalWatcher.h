#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>

#include <functional>

// A message box as it was when it came up.
struct SeenBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool mainWindowVisible = false;
    QRect frame;
};

// Answers modal windows from inside their own event loops, where the test's
// code cannot run while the window is open, and records every message box.
// A window that finds no answer waiting is counted and closed with Escape.
class ModalWatcher : public QObject
{
public:
    // Ends (or leaves open) the modal window; false keeps it open for now,
    // and the answer is asked again at the next look.
    using Answer = std::function<bool(QWidget *modal)>;
    // An answer that always ends the window.
    using Action = std::function<void(QWidget *modal)>;

    explicit ModalWatcher(const QList<Action> &actions = {});
    void expect(Answer answer) { m_answers.append(std::move(answer)); }
    void expectAction(const Action &action);

    QList<SeenBox> boxes;
    int modalsSeen = 0;
    int unexpected = 0;

private:
    void look();

    QTimer m_timer;
    QList<Answer> m_answers;
    Answer m_pending;
    QPointer<QWidget> m_current;
};

namespace Answers {

extern const ModalWatcher::Action PressEnter;
extern const ModalWatcher::Action PressEscape;
extern const ModalWatcher::Action CloseBox;
ModalWatcher::Action pressKey(Qt::Key key);
// Clicks a message box's standard button, or the push button of that name.
ModalWatcher::Action click(QMessageBox::StandardButton button);
ModalWatcher::Action clickButton(const char *objectName);
// Accepts a file dialog with this file chosen.
ModalWatcher::Action chooseFile(const QString &path);

} // namespace Answers
