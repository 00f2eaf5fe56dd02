#include "ClientArea.h"

#include "ConfigPanel.h"
#include "JobTexts.h"
#include "Texts.h"
#include "WidgetPlacing.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace WidgetPlacing;

ClientArea::ClientArea(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ClientArea"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    // The panel spans the client area, so its controls stand at their design
    // places; the window's own controls lie above it.
    m_panel = new ConfigPanel(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
    // Everything below the panel's rows moves down when it has more of them.
    const int below = m_panel->extraHeight();

    m_barLabel = placeFitted(new QLabel(tr("přenos dat"), this), "LBbar1", 304, 104 + below, 51, 13);
    m_barLabel->hide();

    m_versionLabel = place(new QLabel(Texts::versionUnknown(), this), "LBverze1", 112, 116 + below, 18, 20);
    m_versionLabel->setFont(QFont(QStringLiteral("MS Sans Serif"), 12));
    m_versionLabel->setProperty(DesignSizeProperty, QSize(18, 20));
    fitToText(m_versionLabel);

    m_lengthLabel = placeFitted(new QLabel(QStringLiteral("-"), this), "LBdelka", 248, 64, 3, 13);

    m_versionButton = place(new QPushButton(tr("Test comm."), this), "BTtest1", 16, 112 + below, 89, 25);

    m_progressBar = place(new QProgressBar(this), "PBar1", 272, 120 + below, 145, 17);
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(45);
    m_progressBar->setTextVisible(false);
    m_progressBar->hide();

    // Beside the bar: the share done and the time left, and the way to stop.
    // After "přenos dat" as wide as its font makes it.
    m_progressLabel =
        placeFitted(new QLabel(this), "LBprogress", m_barLabel->geometry().right() + 7, 104 + below, 40, 13);
    m_progressLabel->hide();
    m_cancelButton = place(new QPushButton(Texts::cancelButton(), this), "BTcancel1", 190, 114 + below, 75, 25);
    m_cancelButton->hide();

    // As wide as its caption needs in the font in use.
    m_programButton = place(new QPushButton(JobTexts::programButton(), this), "BTprogram1", 16, 146 + below, 150, 25);
    m_programButton->resize(std::max(m_programButton->width(), m_programButton->sizeHint().width()), 25);

    setTabOrder(m_panel->lastInTabOrder(), m_versionButton);
    setTabOrder(m_versionButton, m_cancelButton);
    setTabOrder(m_cancelButton, m_programButton);
    m_versionButton->setFocus();
}

void ClientArea::setVersionCaption(const QString &text)
{
    setCaption(m_versionLabel, text);
    updateMinimumSize();
}

void ClientArea::setLengthCaption(const QString &text, const QString &toolTip)
{
    setCaption(m_lengthLabel, text);
    m_lengthLabel->setToolTip(toolTip);
    updateMinimumSize();
}

void ClientArea::setProgress(int percent)
{
    m_progressBar->setValue(percent);
}

void ClientArea::setProgressCaption(const QString &text)
{
    setCaption(m_progressLabel, text);
    m_progressLabel->show();
    updateMinimumSize();
}

void ClientArea::setProgressVisible(bool visible)
{
    m_progressBar->setVisible(visible);
    if (!visible)
        m_progressLabel->hide();
}

void ClientArea::hideProgressCaption()
{
    m_progressLabel->hide();
}

void ClientArea::followBar()
{
    m_barLabel->setVisible(!m_progressBar->isHidden());
}

void ClientArea::updateMinimumSize()
{
    constexpr int Margin = 4;
    QRect used;
    for (QWidget *w : findChildren<QWidget *>()) {
        if (w != m_panel && w->parentWidget() != nullptr && !w->isWindow())
            used |= QRect(w->mapTo(this, QPoint(0, 0)), w->size());
    }
    setMinimumSize(used.right() + 1 + Margin, used.bottom() + 1 + Margin);
}
