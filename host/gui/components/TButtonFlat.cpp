/*
 * Runs OnClick under the event guard, looking it up at each click so it may be set later.
 */
#include "components/TButtonFlat.h"

#include "errors/EventGuard.h"

TButtonFlat::TButtonFlat(QWidget *parent)
    : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, [this] {
        if (OnClick)
            runGuarded([this] { OnClick(this); });
    });
}
