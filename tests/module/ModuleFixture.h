#pragma once

#include "GuiTestFixture.h"
#include "LoadedModule.h"

// Each test starts with the package initialized and an MDI area, and ends with it finalized, so
// that no screen of one test reaches the next.
class ModuleFixture : public GuiTestFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    LoadedModule &module() { return LoadedModule::instance(); }
    QList<QWidget *> releaseScreensInMdi();
};
