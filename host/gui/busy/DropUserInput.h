#pragma once

#include <QObject>

// While alive, what the user types or clicks in any window of the application is thrown away,
// not kept for later: input given during a server call must not act once the call is over.
// Painting, timers and programmatic events go on. Does nothing outside the thread of the
// application object.
class DropUserInput : public QObject
{
public:
    DropUserInput();
    ~DropUserInput() override;

    DropUserInput(const DropUserInput &) = delete;
    DropUserInput &operator=(const DropUserInput &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_installed = false;
};
