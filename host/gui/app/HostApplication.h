#pragma once

#include "host_export.h"

#include <QApplication>

// The QApplication of every host program: the last resort of the event guard. Whatever escapes an
// event handler is reported like runGuarded does and never crosses Qt's event loop.
class HOST_EXPORT HostApplication : public QApplication
{
    Q_OBJECT

public:
    HostApplication(int &argc, char **argv);
    ~HostApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;
};
