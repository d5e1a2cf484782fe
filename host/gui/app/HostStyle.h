#pragma once

#include "host_export.h"

#include <QProxyStyle>

// The host's style: the platform's, with group boxes drawn as the screens' layouts expect them,
// the caption on the frame line. The layouts place a group's first items just below the caption;
// a frame drawn under a caption that sits above it would run through them.
class HOST_EXPORT HostStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // Over the style named by key (the platform's default when empty).
    explicit HostStyle(const QString &key = QString());

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                         SubControl subControl, const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;
    // Disabled texts stay greyer than enabled ones but readable against their backgrounds.
    void polish(QPalette &palette) override;
    using QProxyStyle::polish;
};
