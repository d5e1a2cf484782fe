#pragma once

#include "host_export.h"

#include <QToolButton>

#include <functional>

class QObject;

// Flat button outside the keyboard order. OnClick runs through the event guard, so a failure
// in it is reported and ends there.
class HOST_EXPORT TButtonFlat : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)

public:
    explicit TButtonFlat(QWidget *parent = nullptr);

    bool Enabled() const { return isEnabled(); }

    std::function<void(QObject *sender)> OnClick;
};
