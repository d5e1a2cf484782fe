#pragma once

#include "AppServerProcess.h"
#include "GuiTestFixture.h"
#include "LoadedModule.h"

#include <memory>

// Each test starts with the package initialized, an MDI area, the demo application server (one
// per suite, whose database file is also the local database) and ADMIN logged in at the central;
// it ends with the package finalized, so that no screen of one test reaches the next.
class ModuleFixture : public GuiTestFixture
{
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;
    void TearDown() override;

    LoadedModule &module() { return LoadedModule::instance(); }
    QList<QWidget *> releaseScreensInMdi();

    // The general parameter "0001" that decides whether the release screen may open; the
    // demo's "S" is put back after each test.
    static void setGeneralParameter(const QString &value);
    // Points the local database at a file that does not exist.
    static void loseLocalDatabase();

private:
    static std::unique_ptr<AppServerProcess> s_server;
};
