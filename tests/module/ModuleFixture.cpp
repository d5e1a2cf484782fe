#include "ModuleFixture.h"

#include <QMdiSubWindow>

void ModuleFixture::SetUp()
{
    GuiTestFixture::SetUp();
    ASSERT_TRUE(module().isLoaded()) << module().loadError().toStdString();
    mdiArea();
    module().Initialize()();
}

void ModuleFixture::TearDown()
{
    if (module().isLoaded()) {
        module().setCreationRefusal(QString());
        module().setCreationFailure(QString());
        module().Finalize()();
    }
    GuiTestFixture::TearDown();
}

QList<QWidget *> ModuleFixture::releaseScreensInMdi()
{
    QList<QWidget *> screens;
    const QList<QMdiSubWindow *> windows = mdiArea()->subWindowList();
    for (QMdiSubWindow *window : windows) {
        if (window->widget() && window->widget()->inherits("TfrmLiberaCardProd"))
            screens << window->widget();
    }
    return screens;
}
