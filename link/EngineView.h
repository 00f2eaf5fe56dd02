#pragma once

#include <QString>

// What the transfer engine needs of the main window. Message boxes are modal:
// the calls return once the user has closed the box, and ticks run nested
// meanwhile.
class EngineView
{
public:
    virtual ~EngineView() = default;

    virtual void setProgressPosition(int percent) = 0;
    virtual void setProgressVisible(bool visible) = 0;
    virtual bool progressVisible() const = 0;
    virtual void setBarLabelVisible(bool visible) = 0;

    virtual void setVersionCaption(const QString &caption) = 0;
    virtual void configToControls() = 0;

    virtual void showInformation(const QString &text) = 0;
    virtual void showWarning(const QString &text) = 0;
};
