/*
 * Passes the engine's calls on in a fixed order, the headless view first and the window's signal
 * second, so a slot finds the headless view already updated. The two progress signals are sent
 * unconditionally; the other four are held back while m_jobRunning is set.
 */
#include "WindowView.h"

void WindowView::setProgress(int percent)
{
    m_headless.setProgress(percent);
    emit progressChanged(percent);
}

void WindowView::setProgressVisible(bool visible)
{
    m_headless.setProgressVisible(visible);
    emit progressVisibilityChanged(visible);
}

void WindowView::versionQueryStarted()
{
    m_headless.versionQueryStarted();
    if (!m_jobRunning)
        emit versionQueryBegun();
}

void WindowView::versionReceived(std::uint8_t version)
{
    m_headless.versionReceived(version);
    if (!m_jobRunning)
        emit versionArrived(version);
}

void WindowView::configurationReceived()
{
    m_headless.configurationReceived();
    if (!m_jobRunning)
        emit configurationArrived();
}

void WindowView::operationEnded(TransferOutcome outcome)
{
    // Told before the signal, which may return only after the user has closed a box.
    m_headless.operationEnded(outcome);
    if (!m_jobRunning)
        emit operationFinished(outcome);
}
