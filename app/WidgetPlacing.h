#pragma once

#include <QLabel>
#include <QSize>
#include <QVariant>
#include <QWidget>

// Placing the windows' controls as designed, in pixels at 96 dpi.
namespace WidgetPlacing {

inline const char *const DesignSizeProperty = "designSize";

// Labels and check boxes size themselves to their text, never below their
// design size, so that a wider substitute of the design font does not cut it.
inline void fitToText(QWidget *widget)
{
    const QSize design = widget->property(DesignSizeProperty).toSize();
    widget->resize(design.expandedTo(widget->sizeHint()));
}

template <typename Widget>
Widget *place(Widget *widget, const char *name, int left, int top, int width, int height)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

template <typename Widget>
Widget *placeFitted(Widget *widget, const char *name, int left, int top, int width, int height)
{
    place(widget, name, left, top, width, height);
    widget->setProperty(DesignSizeProperty, QSize(width, height));
    fitToText(widget);
    return widget;
}

inline void setCaption(QLabel *label, const QString &text)
{
    label->setText(text);
    fitToText(label);
}

} // namespace WidgetPlacing
